/*
 * Tests the sound event handler through a handler bench. Each case builds a bench whose broker
 * holds a new handler and records what the handler sends on the sound-load topic. The case then
 * sends sound-property requests and checks two things: the replies, and the device levels read
 * back through the test's own sink and source. The devices are created once for the whole run.
 * Before every case they are set to 35 and 55, so each expected level starts from those values.
 */
#include "handlerbench.h"
#include "kandrilconstants.h"
#include "sounddevices.h"
#include "soundeventhandler.h"
#include "warningfreetest.h"

#include <QtTest>

#include <memory>

namespace constants = kandril::constants;
using velkaron::test::HandlerBench;
using velkaron::test::NoSoundServer;
using velkaron::test::SoundDevices;

namespace {

// Records SOUND_LOAD right after the handler is added and before any case sends a request, so the
// cases can read the handler's replies on it.
struct SoundBench : HandlerBench
{
    SoundBench()
    {
        broker.add(new kandril::SoundEventHandler(broker.get()));
        broker.record(constants::SOUND_LOAD);
    }
};

} // namespace

/*
 * The sound handler on the private sound server, its levels read and set with pactl on a sink
 * and a source of the test's own: what is asked is answered in one reply, a get before the set
 * of the same device, levels held to 0..100, and the server's -1 passed on.
 */
class tst_SoundEventHandler : public velkaron::test::WarningFreeTest
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void bothLevelsInOneReply();
    void settingAloneIsNotAnswered();
    void aGetReportsTheLevelBeforeTheSet();
    void levelsAreHeldToAHundred_data();
    void levelsAreHeldToAHundred();
    void anUnknownLevelIsPassedOn();

private:
    // Created in initTestCase and reset in cleanupTestCase, so one pair of devices serves every
    // case, while init restores their levels.
    std::unique_ptr<SoundDevices> m_devices;
};

void tst_SoundEventHandler::initTestCase()
{
    WarningFreeTest::initTestCase();
    m_devices = std::make_unique<SoundDevices>(QStringLiteral("soundhandler"));
    // If the devices cannot be made ready, initTestCase fails and QtTest then runs none of the
    // cases.
    QVERIFY(m_devices->isReady());
}

void tst_SoundEventHandler::cleanupTestCase()
{
    // Released before the base class cleans up.
    m_devices.reset();
    WarningFreeTest::cleanupTestCase();
}

void tst_SoundEventHandler::init()
{
    WarningFreeTest::init();
    // 35 and 55 are the levels the get cases expect; without this, a set made in an earlier case
    // would carry into the next.
    QVERIFY(m_devices->setSinkVolume(35));
    QVERIFY(m_devices->setSourceVolume(55));
}

void tst_SoundEventHandler::bothLevelsInOneReply()
{
    SoundBench bench;
    // get_mic is false, yet mic 55 is in the reply: the case expects the key's presence, not its
    // value, to ask for a level.
    bench.broker.request(constants::SOUND_PROPERTIES, {{"get_volume", true}, {"get_mic", false}});
    const QList<QVariantMap> replies = bench.broker.on(constants::SOUND_LOAD);
    QCOMPARE(replies.size(), 1);
    QCOMPARE(replies.first(), (QVariantMap {{"sound", QVariantMap {{"volume", 35}, {"mic", 55}}}}));

    // Only mic is asked, so the reply map holds only mic; last() takes the newest of the recorded
    // replies.
    bench.broker.request(constants::SOUND_PROPERTIES, {{"get_mic", true}});
    QCOMPARE(bench.broker.on(constants::SOUND_LOAD).last(),
        (QVariantMap {{"sound", QVariantMap {{"mic", 55}}}}));
}

void tst_SoundEventHandler::settingAloneIsNotAnswered()
{
    SoundBench bench;
    bench.broker.request(constants::SOUND_PROPERTIES, {{"set_mic", 40.0}});
    bench.broker.request(constants::SOUND_PROPERTIES, {{"set_volume", 20.0}});
    // Sets alone publish nothing at all, and the levels reach the devices exactly as sent.
    QVERIFY(bench.broker.published().isEmpty());
    QCOMPARE(m_devices->sourceVolume(), 40);
    QCOMPARE(m_devices->sinkVolume(), 20);
}

void tst_SoundEventHandler::aGetReportsTheLevelBeforeTheSet()
{
    SoundBench bench;
    // The reply holds 35 and 55, the levels from init, not 70 and 10, so each get is read before
    // the set of the same device; QVariantMap sorts keys by name, so the order written here
    // carries no meaning.
    bench.broker.request(constants::SOUND_PROPERTIES,
        {{"set_volume", 70.0}, {"get_volume", true}, {"set_mic", 10.0}, {"get_mic", true}});
    QCOMPARE(bench.broker.on(constants::SOUND_LOAD),
        (QList<QVariantMap> {{{"sound", QVariantMap {{"volume", 35}, {"mic", 55}}}}}));
    QCOMPARE(m_devices->sinkVolume(), 70);
    QCOMPARE(m_devices->sourceVolume(), 10);
}

void tst_SoundEventHandler::levelsAreHeldToAHundred_data()
{
    QTest::addColumn<QVariant>("level");
    QTest::addColumn<int>("set");

    QTest::newRow("150") << QVariant(150.0) << 100;
    QTest::newRow("100") << QVariant(100.0) << 100;
    QTest::newRow("-5") << QVariant(-5.0) << 0;
    // 49.6 becomes 50, so the level is rounded, not truncated.
    QTest::newRow("49.6") << QVariant(49.6) << 50;
    // A numeric string is converted like a number.
    QTest::newRow("digits") << QVariant("64") << 64;
    // 1e300 is far beyond the int range and must still come out as 100.
    QTest::newRow("far too loud") << QVariant(1e300) << 100;
}

void tst_SoundEventHandler::levelsAreHeldToAHundred()
{
    QFETCH(QVariant, level);
    QFETCH(int, set);
    SoundBench bench;
    // The same value goes to both sink and source, so one row checks both limits.
    bench.broker.request(constants::SOUND_PROPERTIES, {{"set_volume", level}, {"set_mic", level}});
    QCOMPARE(m_devices->sinkVolume(), set);
    QCOMPARE(m_devices->sourceVolume(), set);
}

void tst_SoundEventHandler::anUnknownLevelIsPassedOn()
{
    SoundBench bench;
    // While this object lives, the levels cannot be read; the reply still carries both keys, each
    // -1.
    NoSoundServer away;
    bench.broker.request(constants::SOUND_PROPERTIES, {{"get_volume", true}, {"get_mic", true}});
    QCOMPARE(bench.broker.on(constants::SOUND_LOAD),
        (QList<QVariantMap> {{{"sound", QVariantMap {{"volume", -1}, {"mic", -1}}}}}));
}

QTEST_MAIN(tst_SoundEventHandler)

#include "tst_soundeventhandler.moc"
