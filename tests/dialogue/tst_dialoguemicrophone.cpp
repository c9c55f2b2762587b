/*
 * Checks the microphone level a new module reads and the mute flag it derives from it. The test
 * case creates its own null source once, sets that source's level for each row, then builds a
 * fresh module and compares the level in its private state with micMute. A separate test points
 * PULSE_SERVER at a socket path that does not exist, then restores the old value.
 */
#include "dialoguebench.h"
#include "soundserver.h"
#include "warningfreetest.h"

#include <QtTest>

#include <memory>

using velkaron::test::InspectableModule;

/*
 * The microphone level the module reads from the private sound server, on a null source of
 * this program's own (tests run side by side on one server).
 */
class tst_DialogueMicrophone : public velkaron::test::WarningFreeTest
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void muteOnlyAtZero_data();
    void muteOnlyAtZero();
    void withoutServerTheLevelIsUnknown();

private:
    std::unique_ptr<velkaron::test::OwnMicrophone> m_microphone;
};

void tst_DialogueMicrophone::initTestCase()
{
    WarningFreeTest::initTestCase();
    // The source lives for the whole test case. cleanupTestCase removes it before the base class's
    // cleanup runs.
    m_microphone = std::make_unique<velkaron::test::OwnMicrophone>(QStringLiteral("dialoguemic"));
    QVERIFY2(m_microphone->isValid(), "no null source of its own on the sound server");
}

void tst_DialogueMicrophone::cleanupTestCase()
{
    m_microphone.reset();
    WarningFreeTest::cleanupTestCase();
}

void tst_DialogueMicrophone::muteOnlyAtZero_data()
{
    QTest::addColumn<int>("percent");
    QTest::addColumn<bool>("mute");
    QTest::newRow("0") << 0 << true;
    QTest::newRow("50") << 50 << false;
    QTest::newRow("100") << 100 << false;
}

void tst_DialogueMicrophone::muteOnlyAtZero()
{
    QFETCH(int, percent);
    QFETCH(bool, mute);
    QVERIFY(m_microphone->setLevel(percent));
    // The module is built after setLevel and is expected to see the new level, so the level is
    // read when the module is created.
    InspectableModule module;
    QCOMPARE(module.state().mic_volume, percent);
    QCOMPARE(module.micMute(), mute);
}

void tst_DialogueMicrophone::withoutServerTheLevelIsUnknown()
{
    const QByteArray server = qgetenv("PULSE_SERVER");
    // PULSE_SERVER selects the server for new connections. With none reachable, the level stays
    // -1, and -1 does not count as muted; only 0 does.
    qputenv("PULSE_SERVER", "unix:/nonexistent/velkaron/native");
    {
        InspectableModule module;
        QCOMPARE(module.state().mic_volume, -1);
        QVERIFY(!module.micMute());
    }
    // Restored after the inner scope has destroyed the module, so later tests reach the real
    // server again.
    qputenv("PULSE_SERVER", server);
}

QTEST_MAIN(tst_DialogueMicrophone)

#include "tst_dialoguemicrophone.moc"
