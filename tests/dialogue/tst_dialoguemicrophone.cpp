#include "dialoguebench.h"
#include "warningfreetest.h"

#include <QProcess>
#include <QtTest>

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
    static bool pactl(const QStringList &arguments, QByteArray *output = nullptr);

    QString m_source;
    QByteArray m_sourceModule;
};

bool tst_DialogueMicrophone::pactl(const QStringList &arguments, QByteArray *output)
{
    QProcess process;
    process.start(QStringLiteral("pactl"), arguments);
    if (!process.waitForFinished(10000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0)
        return false;
    if (output)
        *output = process.readAllStandardOutput().trimmed();
    return true;
}

void tst_DialogueMicrophone::initTestCase()
{
    WarningFreeTest::initTestCase();
    m_source = QStringLiteral("dialoguemic%1").arg(QCoreApplication::applicationPid());
    QVERIFY2(pactl({QStringLiteral("load-module"), QStringLiteral("module-null-source"),
                       QStringLiteral("source_name=") + m_source},
                 &m_sourceModule),
        "no null source of its own on the sound server");
    qputenv("VELKARON_SOURCE_DEFAULT", m_source.toUtf8());
}

void tst_DialogueMicrophone::cleanupTestCase()
{
    if (!m_sourceModule.isEmpty())
        pactl({QStringLiteral("unload-module"), QString::fromLatin1(m_sourceModule)});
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
    QVERIFY(
        pactl({QStringLiteral("set-source-volume"), m_source, QStringLiteral("%1%").arg(percent)}));
    InspectableModule module;
    QCOMPARE(module.state().mic_volume, percent);
    QCOMPARE(module.micMute(), mute);
}

void tst_DialogueMicrophone::withoutServerTheLevelIsUnknown()
{
    const QByteArray server = qgetenv("PULSE_SERVER");
    qputenv("PULSE_SERVER", "unix:/nonexistent/velkaron/native");
    {
        InspectableModule module;
        QCOMPARE(module.state().mic_volume, -1);
        QVERIFY(!module.micMute());
    }
    qputenv("PULSE_SERVER", server);
}

QTEST_MAIN(tst_DialogueMicrophone)

#include "tst_dialoguemicrophone.moc"
