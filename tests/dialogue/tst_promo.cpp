/*
 * Drives the dialogue module on a DialogueBench through its promotion behaviour. It covers what
 * the promo timer does in each scene and which replica addresses are shown while the private
 * microphone is muted. It also covers what the host's end-of-show call restores, how battery
 * reports switch the low-battery timer and promotion, the low-battery phrase and the weak-network
 * phrase pool. One OwnMicrophone lives for the whole run, and init unmutes it before every test so
 * any mute seen comes from that test alone. Tests stop the module timers they inspect and call the
 * timers' slots by name, so nothing waits for a real interval except the delayed host signals.
 */
#include "dialoguebench.h"
#include "locations.h"
#include "soundserver.h"
#include "warningfreetest.h"

#include <QDir>
#include <QSet>
#include <QtTest>

#include <memory>

using velkaron::test::DialogueBench;
using velkaron::test::OwnMicrophone;

namespace {

// Promo timeout in seconds as setTimeoutPromo takes it; the timers are checked in milliseconds, so
// 2 is expected back as an interval of 2000.
constexpr int promoSeconds = 2;
// Exact text expected inside the signalTTSStart request in lowBatteryPhrase.
const QString batteryPhrase = QStringLiteral("Низкий заряд батареи!");

// The condition set up before the promo slot fires in promoTimer. Idle changes nothing, and
// NoReplica empties the answer base's promo slot.
enum class PromoScene { Idle, Interaction, Paused, RemoteSpeech, TimeoutZero, Stopped, NoReplica };

// Creates or truncates the file and writes five bytes. It returns false when the file cannot be
// opened or the write comes up short, so the QVERIFY calls in initTestCase stop the run on an
// unwritable folder.
bool touch(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("media") == 5;
}

// A promo replica as the answer base has it.
ReplicaPtr promo(const QString &text, const QString &url = QString())
{
    ReplicaPtr replica = DialogueBench::replica(text);
    replica->setType(Replica::Promo);
    // An empty url leaves the replica without an address, which the "no address" row expects not
    // to be shown.
    replica->setUrl(url);
    return replica;
}

// Runs slotTimerPromoText as the timer's timeout would, through the meta-object by slot name. A
// changed slot name makes invokeMethod call nothing, and its result is not checked here.
void firePromoTimer(VelkaronDialogModule &module)
{
    QMetaObject::invokeMethod(&module, "slotTimerPromoText");
}

} // namespace

// QTest data columns hold values as QVariant, so the enum must be a registered metatype.
Q_DECLARE_METATYPE(PromoScene)

/*
 * Promotion while nobody talks to the robot, its addresses shown with the microphone muted
 * (the mute switch of a null source of the program's own on the private sound server), the
 * low-battery phrase and the weak-network phrases.
 */
class tst_Promo : public velkaron::test::WarningFreeTest
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void promoTimer_data();
    void promoTimer();
    void addresses_data();
    void addresses();
    void promoFinished_data();
    void promoFinished();
    void batteryStates_data();
    void batteryStates();
    void lowBatteryPhrase();
    void weakNetworkPhrases();

private:
    // Created once in initTestCase and shared by every test; its mute state is the thing the
    // address and end-of-show tests compare.
    std::unique_ptr<OwnMicrophone> m_microphone;
};

void tst_Promo::initTestCase()
{
    WarningFreeTest::initTestCase();
    // The null source is made once for the run; without it the QVERIFY2 below aborts every test.
    m_microphone = std::make_unique<OwnMicrophone>(QStringLiteral("promo"));
    QVERIFY2(m_microphone->isValid(), "no null source of its own on the sound server");
    const QString pictures = Locations::path(Locations::Pictures);
    // Pictures/sub is needed by the "a folder" row and by the rows that pass through sub/.. before
    // cleaning.
    QVERIFY(QDir(pictures).mkpath(QStringLiteral("sub")));
    QVERIFY(touch(pictures + QStringLiteral("/promo.png")));
    QVERIFY(touch(Locations::path(Locations::Movies) + QStringLiteral("/clip.ogv")));
    // Written under Home, not under Pictures or Movies, for the rows that name outside.png.
    QVERIFY(touch(Locations::path(Locations::Home) + QStringLiteral("/outside.png")));
}

void tst_Promo::cleanupTestCase()
{
    // The microphone goes before the base class's cleanup runs.
    m_microphone.reset();
    WarningFreeTest::cleanupTestCase();
}

void tst_Promo::init()
{
    WarningFreeTest::init();
    // A test that compares isMuted must start unmuted; a refusal from the sound server fails the
    // test here.
    QVERIFY(m_microphone->setMuted(false));
}

// asked is whether the slot requested a replica, spoken is whether the promo text was spoken, and
// timerRuns is whether promo_text_timer is active at the end. NoReplica is the one row that asks
// but neither speaks nor restarts.
void tst_Promo::promoTimer_data()
{
    QTest::addColumn<PromoScene>("scene");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("spoken");
    QTest::addColumn<bool>("timerRuns");

    QTest::newRow("nobody there: spoken, the timer again at its end")
        << PromoScene::Idle << true << true << true;
    QTest::newRow("during an interaction: looks again later")
        << PromoScene::Interaction << false << false << true;
    QTest::newRow("paused: looks again later") << PromoScene::Paused << false << false << true;
    QTest::newRow("remote speech: stays stopped")
        << PromoScene::RemoteSpeech << false << false << false;
    QTest::newRow("a timeout of 0: stays stopped")
        << PromoScene::TimeoutZero << false << false << false;
    QTest::newRow("stopped: stays stopped") << PromoScene::Stopped << false << false << false;
    QTest::newRow("no promo replica: stays stopped")
        << PromoScene::NoReplica << true << false << false;
}

void tst_Promo::promoTimer()
{
    QFETCH(PromoScene, scene);
    QFETCH(bool, asked);
    QFETCH(bool, spoken);
    QFETCH(bool, timerRuns);

    DialogueBench bench;
    // The module is started before the scene is applied, so the Stopped scene really is a stop
    // after a start.
    bench.module->start();
    bench.module->setTimeoutPromo(promoSeconds);
    bench.host.answers().setReplica(Replica::Promo, promo(QStringLiteral("Скидки!")));
    switch (scene) {
    case PromoScene::Interaction:
        bench.host.interaction().update();
        break;
    case PromoScene::Paused:
        bench.module->setPromoPaused(true);
        break;
    case PromoScene::RemoteSpeech:
        bench.module->setRemoteSpeech(true);
        break;
    case PromoScene::TimeoutZero:
        bench.module->setTimeoutPromo(0);
        break;
    case PromoScene::Stopped:
        bench.module->stop();
        break;
    case PromoScene::NoReplica:
        // A null ReplicaPtr takes the place of the promo, so the request in the slot gets nothing
        // to speak.
        bench.host.answers().setReplica(Replica::Promo, ReplicaPtr());
        break;
    case PromoScene::Idle:
        break;
    }
    QTimer *timer = bench.timer("promo_text_timer");
    // With the real timer stopped first, its state afterwards shows only whether the slot or the
    // end of speech started it again.
    timer->stop();
    // Emissions from start and from the scene setup are dropped, so only what the fired slot does
    // is compared.
    bench.host.emissions().clear();

    firePromoTimer(*bench.module);
    // The exact request is compared as text; every row that asks issues the same single request.
    QCOMPARE(bench.requests({"signalGetReplica"}),
        asked ? QStringList {QStringLiteral("signalGetReplica(3, 0, true, false, FaceInfo)")}
              : QStringList());
    QCOMPARE(bench.spoken(), spoken ? QStringList {QStringLiteral("Скидки!")} : QStringList());
    if (spoken) {
        // The fifth argument of the speech request carries the replica type, here Promo.
        QCOMPARE(bench.speechRequests().first().value(4).toInt(), int(Replica::Promo));
        // While the promo is being spoken the timer stays off. finishSpeech then restarts it with
        // the 2000 ms interval checked below.
        QVERIFY(!timer->isActive());
        bench.host.speech().finishSpeech();
    }
    QCOMPARE(timer->isActive(), timerRuns);
    if (timerRuns)
        QCOMPARE(timer->interval(), promoSeconds * 1000);
}

// Rows name addresses relative to the pictures or movies folders created in initTestCase, apart
// from the web addresses and the absolute path.
void tst_Promo::addresses_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("shown");

    QTest::newRow("a web page") << "https://127.0.0.1:9/promo" << true;
    QTest::newRow("a plain web page") << "http://127.0.0.1:9/promo" << true;
    // An address keeps its scheme in lower case: capitals name the same web page.
    QTest::newRow("a scheme in capitals") << "HTTP://127.0.0.1:9/promo" << true;
    QTest::newRow("another scheme is a file name") << "ftp://127.0.0.1:9/promo.png" << false;
    QTest::newRow("a picture") << "promo.png" << true;
    QTest::newRow("a film") << "clip.ogv" << true;
    // Cleaning removes "sub/..", leaving promo.png inside Pictures, so it is shown.
    QTest::newRow("a name cleaned into the folder") << "sub/../promo.png" << true;
    QTest::newRow("leaving the folder") << "../outside.png" << false;
    // Cleaning gives ../outside.png, the same escape as the row above, reached through the
    // subfolder.
    QTest::newRow("leaving it through a subfolder") << "sub/../../outside.png" << false;
    // The absolute path is refused even though it names the existing Pictures/promo.png.
    QTest::newRow("an absolute path, even into the folder")
        << Locations::path(Locations::Pictures) + QStringLiteral("/promo.png") << false;
    // sub exists but is a folder, so nothing is shown.
    QTest::newRow("a folder") << "sub" << false;
    QTest::newRow("no such file") << "missing.png" << false;
    QTest::newRow("no address") << "" << false;
}

// A replica's address is shown when it is a web page or a file of the pictures or the movies
// folder; the microphone stays muted meanwhile. Anything else leaves the microphone alone.
void tst_Promo::addresses()
{
    QFETCH(QString, address);
    QFETCH(bool, shown);

    DialogueBench bench;
    const ReplicaPtr replica = promo(QStringLiteral("Смотрите"), address);
    // The module is never started here; processReplica alone decides on the address.
    bench.module->processReplica(replica);
    // The state flag, the microphone mute and the count of signalPromo must all follow the shown
    // column together.
    QCOMPARE(bench.state().promo_media_showing, shown);
    QCOMPARE(m_microphone->isMuted(), shown);
    QCOMPARE(bench.count("signalPromo"), shown ? 1 : 0);
    if (shown)
        QCOMPARE(bench.host.emissions().last(QStringLiteral("signalPromo")).value(0).toUrl(),
            replica->url());
}

// shown is whether a promo was shown before the end, stopped is whether the module is stopped
// first, and destroyed is whether the module is deleted before the delayed signal.
void tst_Promo::promoFinished_data()
{
    QTest::addColumn<bool>("shown");
    QTest::addColumn<bool>("stopped");
    QTest::addColumn<bool>("destroyed");
    QTest::newRow("after a promo shown") << true << false << false;
    QTest::newRow("without a promo shown") << false << false << false;
    QTest::newRow("after stop") << true << true << false;
    QTest::newRow("the module destroyed meanwhile") << true << false << true;
}

// The host has finished showing: the microphone comes back, the next promo is due and the
// host hears that a shown promo ended 100 ms later.
void tst_Promo::promoFinished()
{
    QFETCH(bool, shown);
    QFETCH(bool, stopped);
    QFETCH(bool, destroyed);

    DialogueBench bench;
    bench.module->start();
    bench.module->setTimeoutPromo(promoSeconds);
    // Shown rows mute through the module's own processing of a picture. The other rows mute the
    // source directly, so setPromoFinished must unmute however the mute came about.
    if (shown)
        bench.module->processReplica(promo(QString(), QStringLiteral("promo.png")));
    else
        QVERIFY(m_microphone->setMuted(true));
    QVERIFY(m_microphone->isMuted());
    // Stopping after the show keeps the promo timer off below even though the show ended.
    if (stopped)
        bench.module->stop();

    bench.module->setPromoFinished();
    QVERIFY(!m_microphone->isMuted());
    QVERIFY(!bench.state().promo_media_showing);
    // The next promo is scheduled unless the module was stopped.
    QCOMPARE(bench.timer("promo_text_timer")->isActive(), !stopped);
    // signalPromoStart is never emitted inside setPromoFinished itself; it comes from the 100 ms
    // delay.
    QCOMPARE(bench.count("signalPromoStart"), 0);
    if (destroyed) {
        // Deleting the module before the delay runs out must leave no emission; 300 ms is well
        // past the 100 ms.
        bench.module.reset();
        QTest::qWait(300);
        QCOMPARE(bench.count("signalPromoStart"), 0);
        return;
    }
    if (shown) {
        // QTRY_COMPARE polls until the one delayed emission arrives or the default timeout fails
        // the test.
        QTRY_COMPARE(bench.count("signalPromoStart"), 1);
    } else {
        QTest::qWait(300);
        QCOMPARE(bench.count("signalPromoStart"), 0);
    }
}

// timeout goes to setTimeoutPromo, states are reported in order, and the other three columns are
// the expected low-battery timer, promo_enabled flag and promo timer. CRITICAL starts the 15 s
// timer, stops the promo timer and disables promotion. Going back to NORMAL enables promotion only
// with a nonzero timeout and does not restart the promo timer, and LOW changes none of them.
void tst_Promo::batteryStates_data()
{
    QTest::addColumn<int>("timeout");
    QTest::addColumn<QList<int>>("states");
    QTest::addColumn<bool>("lowBatteryTimer");
    QTest::addColumn<bool>("promoEnabled");
    QTest::addColumn<bool>("promoTimer");

    const int critical = int(BatteryState::CRITICAL);
    const int normal = int(BatteryState::NORMAL);
    QTest::newRow("critical") << 5 << QList<int> {critical} << true << false << false;
    QTest::newRow("normal again") << 5 << QList<int> {critical, normal} << false << true << false;
    QTest::newRow("normal again, promotion off")
        << 0 << QList<int> {critical, normal} << false << false << false;
    QTest::newRow("low: nothing") << 5 << QList<int> {int(BatteryState::LOW)} << false << true
                                  << true;
}

void tst_Promo::batteryStates()
{
    QFETCH(int, timeout);
    QFETCH(QList<int>, states);
    QFETCH(bool, lowBatteryTimer);
    QFETCH(bool, promoEnabled);
    QFETCH(bool, promoTimer);

    DialogueBench bench;
    bench.module->setTimeoutPromo(timeout);
    // The promo timer is started by hand so each row can show whether a report stops it; with a
    // timeout of 0 it starts with interval 0.
    bench.timer("promo_text_timer")->start(timeout * 1000);
    for (const int state : states)
        bench.host.navigation().reportBattery(BatteryState(state));
    QCOMPARE(bench.timer("low_battery_timer")->isActive(), lowBatteryTimer);
    if (lowBatteryTimer)
        QCOMPARE(bench.timer("low_battery_timer")->interval(), 15000);
    QCOMPARE(bench.state().promo_enabled, promoEnabled);
    QCOMPARE(bench.timer("promo_text_timer")->isActive(), promoTimer);
}

// The phrase with its eyes, and again 15 s after each time it was said.
void tst_Promo::lowBatteryPhrase()
{
    DialogueBench bench;
    bench.host.navigation().reportBattery(BatteryState::CRITICAL);
    // Called by slot name, as the low-battery timer's timeout would call it.
    QMetaObject::invokeMethod(bench.module.get(), "slotTimerLowBattery");
    // The eyes request must come before the speech request, and both are compared in order.
    const QStringList phrase {QStringLiteral("signalEyes(10)"),
        QStringLiteral("signalTTSStart(%1, false, true, 0, 0, false)").arg(batteryPhrase)};
    QCOMPARE(bench.requests({"signalEyes", "signalTTSStart"}), phrase);
    QTimer *timer = bench.timer("low_battery_timer");
    // Stopped by hand, so its running again below comes from finishSpeech alone.
    timer->stop();
    bench.host.speech().finishSpeech();
    QVERIFY(timer->isActive());
    QCOMPARE(timer->interval(), 15000);
}

// The host asks for a phrase; each is one of the nine, and the module says none by itself.
void tst_Promo::weakNetworkPhrases()
{
    // The whole pool that speechLowWiFi may return, written out so each returned text is checked
    // exactly.
    const QSet<QString> phrases {
        "Я бы с удовольствием с Вами поболтал, но из-за медленного интернета, я не могу думать.",
        "Как прикольно, жаль что при отсутствии вай фай сигнала я не могу общаться.",
        "Здорово, здорово, но лучше пока не торопись. Плохой сигнал, я не смогу с тобой "
        "поболтать.",
        "Для ответа на этот вопрос мне необходим вай фай.",
        "Дорогой друг, приходи попозже, я не могу говорить пока не будет хорошего интернета",
        "Фая нет вай фая. Пока не появится быстрый интернет, я не смогу тебе ответить",
        "Ты дружище мой не ржи, здесь не ловит и три джи. Не могу ответить я, ля ля ля. Приходи "
        "позже.",
        "Аппарат вызываемого робота не доступен, потому что нет вай фая.",
        "Эх, плохой вай фай не позволяет мне ответить на этот вопрос",
    };
    DialogueBench bench;
    bench.module->start();
    // The module measures no network: a ping, however slow, changes nothing.
    bench.module->setNetworkPing(60000.0);
    // After start, no weak-network timer is running.
    QVERIFY(!bench.timer("low_wifi_timer")->isActive());
    QSet<QString> said;
    // Each of the 300 calls must give a text from the pool.
    for (int ask = 0; ask < 300; ++ask) {
        const QString phrase = bench.module->speechLowWiFi();
        QVERIFY2(phrases.contains(phrase), qPrintable(phrase));
        said.insert(phrase);
    }
    // Equality with the pool means all nine were returned at least once over the 300 calls.
    QCOMPARE(said, phrases);
    // The module says none of them itself.
    QCOMPARE(bench.count("signalTTSStart"), 0);
}

// Generates main, which creates the application object and runs every private slot in order.
QTEST_MAIN(tst_Promo)
#include "tst_promo.moc"
