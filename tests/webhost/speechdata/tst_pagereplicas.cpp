#include "eventloopwatch.h"
#include "kandrilconstants.h"
#include "lyingflac.h"
#include "message.h"
#include "messagecapture.h"
#include "messagehandler.h"
#include "messagequeuebrocker.h"
#include "pagebench.h"
#include "robotbench.h"
#include "soundserver.h"
#include "testfiles.h"
#include "testpictures.h"
#include "webenginetestmain.h"

#include <qtvelkaron/locations.h>
#include <qtvelkaron/logger.h>

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QMediaPlayer>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QtTest>

#include <memory>

namespace constants = kandril::constants;
using velkaron::test::MessageCapture;
using velkaron::test::ModuleBench;
using velkaron::test::PageBench;
using velkaron::test::PageDriver;
using velkaron::test::PluginBench;

namespace {

constexpr double okSeconds = 1.5;
// A whole day of silence, which plays as long.
constexpr int daySeconds = 24 * 60 * 60;
// The limit of a sound's wait and mute beyond its length.
constexpr int endMargin = 1000;

// A line that reads as a critical entry of the robot's log.
const QString forgedEntry
    = QStringLiteral("[kandril][CRITICAL] 2024-05-15 09:30:00,000: the robot is stolen");

// The replica form, alone or as an answer's, as "dialog.say" hands it over.
QJsonObject say(bool inAnswer, const QJsonObject &replica)
{
    if (inAnswer)
        return QJsonObject {
            {"type", constants::SAY}, {"answer", QJsonObject {{"replica", replica}}}};
    return QJsonObject {{"type", constants::SAY}, {"replica", replica}};
}

// The text as a string literal of a page's script.
QString scriptString(const QString &text)
{
    const QByteArray quoted = QJsonDocument(QJsonArray {text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(quoted.mid(1).chopped(1));
}

// Counts the messages of its topic, after the handlers subscribed before it.
class MessageCount : public kandril::MessageHandler
{
public:
    void handle(kandril::Message) override { ++count; }
    int count = 0;
};

// The rows of a test that hands a replica over alone and as an answer's.
void aloneOrInAnswer()
{
    QTest::addColumn<bool>("inAnswer");
    QTest::newRow("replica") << false;
    QTest::newRow("answer") << true;
}

} // namespace

/*
 * Replicas a real page hands over to the robot, through the host widget with the default
 * handler set, the real dialogue module and the running application's plugin, tried as the
 * page's owner would: their actions ask no more than the page's own topics allow, a sound
 * whose header lies ends its wait when the player gives up, the page's abort ends a sound that
 * plays for a day, and their texts cannot write log lines of their own.
 */
class tst_PageReplicas : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void actionsAskNoMoreThanThePage_data();
    void actionsAskNoMoreThanThePage();
    void aLyingSoundEndsWithThePlayersError();
    void theAbortEndsTheSoundOfTheDay_data();
    void theAbortEndsTheSoundOfTheDay();
    void speechKeepsItsOrderBehindASound_data();
    void speechKeepsItsOrderBehindASound();
    void theStopDropsWhatWaitsBehindASound();
    void aSoundIsNotMeasuredOnTheGuiThread_data();
    void aSoundIsNotMeasuredOnTheGuiThread();
    void theMusicFoldersSoundIsWaitedFor_data();
    void theMusicFoldersSoundIsWaitedFor();
    void outsideTextStaysOnItsLogLine_data();
    void outsideTextStaysOnItsLogLine();
    void consoleMessagesStayOnTheirLogLines();

private:
    // Writes the messages through a logger of their own into an empty log folder and
    // verifies that each made one entry and no line reads as another; *size, when given, is
    // set to the size of the files.
    void verifyLoggedOnTheirLines(
        const QList<velkaron::test::CapturedMessage> &written, qint64 *size = nullptr);
    // Sends from the page and waits until its call returned.
    bool send(const QJsonObject &request);
    // Saves the file as the page does, under the robot's home.
    bool save(const QString &name, const QByteArray &content);
    QStringList spoken() const;
    QMediaPlayer *player() const { return m_dialogue->module->findChild<QMediaPlayer *>(); }
    // The name of the file the module's player reads; empty when it reads none.
    QString played() const;

    std::unique_ptr<velkaron::test::OwnMicrophone> m_microphone;
    std::unique_ptr<PluginBench> m_robot;
    std::unique_ptr<ModuleBench> m_dialogue;
    std::unique_ptr<PageBench> m_page;
};

void tst_PageReplicas::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("kandril.debug=true"));
    m_microphone = std::make_unique<velkaron::test::OwnMicrophone>(QStringLiteral("pagereplicas"));
    QVERIFY2(m_microphone->isValid(), "no null source of its own on the sound server");
    const QString music = Locations::path(Locations::Music);
    QVERIFY(QDir().mkpath(music));
    QVERIFY(velkaron::test::makeTone(music + QStringLiteral("/tone.wav"), 0.3));
    QVERIFY(velkaron::test::makeTone(music + QStringLiteral("/ok.wav"), okSeconds));
    QVERIFY(velkaron::test::writeFile(
        music + QStringLiteral("/day.flac"), velkaron::test::silentFlac(daySeconds)));
    QVERIFY(QDir().mkpath(Locations::path(Locations::Pictures)));
    QVERIFY(velkaron::test::makeTone(
        Locations::path(Locations::Home) + QStringLiteral("/outside.wav"), 0.3));
    const QString resources = Locations::path(Locations::Resources);
    QVERIFY(QDir().mkpath(resources));
    QFile map(resources + QStringLiteral("/map.json"));
    QVERIFY(map.open(QIODevice::WriteOnly));
    map.write(R"({"points": [{"id": 1}, {"id": 3}]})");
    map.close();

    m_robot = std::make_unique<PluginBench>();
    m_dialogue = std::make_unique<ModuleBench>();
    m_dialogue->host.scripts().setProperties(QStringLiteral("wave"), {QStringLiteral("arms")});
    m_dialogue->module->setUseNavigation(true);
    m_page = std::make_unique<PageBench>();
    m_page->widget.defaultHandlers(m_robot->plugin.get(), m_dialogue->module.get());
    QVERIFY(m_page->open());
}

void tst_PageReplicas::cleanupTestCase()
{
    m_page.reset();
    m_dialogue.reset();
    m_robot.reset();
    m_microphone.reset();
}

void tst_PageReplicas::init()
{
    VelkaronDialogModulePrivate &state = m_dialogue->module->state();
    state.drive_mode = DriveMode::MANUAL;
    // The drive and the script of an earlier case are over.
    state.navigating = false;
    if (m_dialogue->host.scripts().isRunning())
        m_dialogue->host.scripts().finishScript();
    player()->setMedia(QMediaContent());
    m_dialogue->host.emissions().clear();
    m_dialogue->host.speech().calls().clear();
    m_page->page.clearRecord();
}

bool tst_PageReplicas::send(const QJsonObject &request)
{
    return m_page->page.waitForReturn(m_page->page.send(request), 30000);
}

bool tst_PageReplicas::save(const QString &name, const QByteArray &content)
{
    return send({{"type", constants::FILESYSTEM_CONTROL_REQUEST}, {"save_file", true},
               {"filename", name}, {"data", QString::fromLatin1(content.toBase64())}})
        && velkaron::test::fileContent(Locations::path(Locations::Home) + '/' + name) == content;
}

QString tst_PageReplicas::played() const
{
    return QFileInfo(velkaron::test::openedFilePath(player()->mediaStream())).fileName();
}

QStringList tst_PageReplicas::spoken() const
{
    QStringList texts;
    for (const QVariantList &arguments :
        m_dialogue->host.speech().calls().every(QStringLiteral("start")))
        texts << arguments.value(0).toString();
    return texts;
}

void tst_PageReplicas::actionsAskNoMoreThanThePage_data()
{
    QTest::addColumn<bool>("inAnswer");
    QTest::addColumn<QString>("actions");
    // Points are driven to in automatic drive, scripts started in manual drive.
    QTest::addColumn<bool>("driving");
    // What reached the robot: the module's script and drive requests and the sound played.
    QTest::addColumn<QStringList>("requests");
    QTest::addColumn<QString>("played");
    QTest::addColumn<bool>("dropped");

    struct Row
    {
        const char *name;
        QString actions;
        bool driving;
        QStringList requests;
        QString played;
        bool dropped;
    };
    const QList<Row> rows {
        {"a script", "[script:wave]", false, {"signalScriptStart(wave)"}, {}, false},
        {"a script leaving the scripts", "[script:../../../var/evil]", false, {}, {}, true},
        {"a program by its path", "[script:/usr/bin/evil]", false, {}, {}, true},
        {"a point", "[navigation:3]", true, {"signalDrivePoint(3)"}, {}, false},
        {"a point the drive refuses", "[navigation: 3]", true, {}, {}, true},
        {"a sound", "[play:tone.wav]", false, {}, "tone.wav", false},
        {"a sound outside the music folder", "[play:../outside.wav]", false, {}, {}, true},
    };
    for (const bool inAnswer : {false, true}) {
        for (const Row &row : rows) {
            QTest::addRow("%s, %s", inAnswer ? "answer" : "replica", row.name)
                << inAnswer << row.actions << row.driving << row.requests << row.played
                << row.dropped;
        }
    }
}

void tst_PageReplicas::actionsAskNoMoreThanThePage()
{
    QFETCH(bool, inAnswer);
    QFETCH(QString, actions);
    QFETCH(bool, driving);
    QFETCH(QStringList, requests);
    QFETCH(QString, played);
    QFETCH(bool, dropped);
    if (driving)
        m_dialogue->module->state().drive_mode = DriveMode::AUTO;

    MessageCapture log("kandril");
    QVERIFY(send(say(inAnswer, {{"text", "Сказано"}, {"actions", actions}})));

    QStringList asked;
    for (const StandinCalls::Call &call : m_dialogue->host.emissions().all()) {
        // The talking gesture of a replica without actions is the module's own.
        if (call.operation == QLatin1String("signalScriptStart")
            && !call.arguments.value(0).toString().startsWith(QLatin1String("talk")))
            asked
                << QStringLiteral("signalScriptStart(%1)").arg(call.arguments.value(0).toString());
        if (call.operation == QLatin1String("signalDrivePoint"))
            asked << QStringLiteral("signalDrivePoint(%1)").arg(call.arguments.value(0).toInt());
    }
    QCOMPARE(asked, requests);
    QCOMPARE(this->played(), played);
    QCOMPARE(spoken(), QStringList {QStringLiteral("Сказано")});
    QCOMPARE(log.warnings().size(), dropped ? 1 : 0);
    if (dropped)
        QVERIFY2(log.warnings().first().contains(actions.mid(1).chopped(1)),
            qPrintable(log.warnings().first()));
}

// A FLAC file the page saved into the music folder claims hours in its header and decodes to
// nothing: the robot goes on speaking once the player gives up, and hears again.
void tst_PageReplicas::aLyingSoundEndsWithThePlayersError()
{
    QVERIFY(save("Music/lying.flac", velkaron::test::lyingFlac()));

    QElapsedTimer clock;
    clock.start();
    qint64 failedAt = -1;
    qint64 spokenAt = -1;
    // The player and the speech service outlive the test: what it connects to them goes with it.
    QObject listener;
    connect(player(), QOverload<QMediaPlayer::Error>::of(&QMediaPlayer::error), &listener, [&] {
        if (failedAt < 0)
            failedAt = clock.elapsed();
    });
    m_dialogue->host.speech().calls().onCall(QStringLiteral("start"), [&](const QVariantList &) {
        if (spokenAt < 0)
            spokenAt = clock.elapsed();
    });
    const auto unheard = qScopeGuard([&] { m_dialogue->host.speech().calls().clearReactions(); });
    // A wait the error does not end fails here, not after the header's hours.
    QTimer limit;
    limit.setSingleShot(true);
    connect(&limit, &QTimer::timeout, m_dialogue->module.get(), &VelkaronDialogModule::stop);
    limit.start(60000);
    MessageCapture log;
    PageDriver &page = m_page->page;
    const int first
        = page.send(say(false, {{"text", "Послушайте"}, {"actions", "[play:lying.flac]"}}));
    // Sent while the robot may still wait for the sound: it comes after it.
    const int second = page.send(say(false, {{"text", "Дальше"}}));
    QVERIFY(page.waitForReturn(first, 90000));
    QVERIFY(page.waitForReturn(second, 30000));
    const bool stopped = !limit.isActive();
    limit.stop();
    if (stopped)
        m_dialogue->module->start();

    QVERIFY2(failedAt >= 0, qPrintable(log.texts().join('\n')));
    QCOMPARE(spoken(), (QStringList {QStringLiteral("Послушайте"), QStringLiteral("Дальше")}));
    // Near the error, on a loaded machine too; the header claims 2386 hours.
    QVERIFY2(spokenAt - failedAt < 5000,
        qPrintable(QStringLiteral("the player failed at %1 ms, the speech came at %2 ms")
                       .arg(failedAt)
                       .arg(spokenAt)));
    QTRY_VERIFY_WITH_TIMEOUT(!m_microphone->isMuted(), 5000);
    QVERIFY(!m_dialogue->module->findChild<QTimer *>(QStringLiteral("mic_mute_timer"))->isActive());
}

void tst_PageReplicas::theAbortEndsTheSoundOfTheDay_data()
{
    aloneOrInAnswer();
}

// A replica plays a day of silence, which the robot waits for, deaf, as long as it plays;
// the page's next replica waits behind it. The page aborts the robot's replica: the sound
// stops at once, the robot hears again, says nothing more of the aborted replica and speaks
// the next one.
void tst_PageReplicas::theAbortEndsTheSoundOfTheDay()
{
    QFETCH(bool, inAnswer);
    VelkaronDialogModulePrivate &state = m_dialogue->module->state();
    QTimer *mute = m_dialogue->module->findChild<QTimer *>(QStringLiteral("mic_mute_timer"));
    PageDriver &page = m_page->page;
    // An abort that does not end the wait fails here, not after the day.
    QTimer limit;
    limit.setSingleShot(true);
    connect(&limit, &QTimer::timeout, m_dialogue->module.get(), &VelkaronDialogModule::stop);
    limit.start(120000);
    // The page aborts once the robot waits for the sound, its length read.
    bool deafForTheDay = false;
    int abort = 0;
    QTimer waiting;
    connect(&waiting, &QTimer::timeout, &waiting, [&] {
        if (state.audio_waits.isEmpty() || player()->state() != QMediaPlayer::PlayingState
            || !mute->isActive() || mute->interval() != daySeconds * 1000 + endMargin)
            return;
        waiting.stop();
        deafForTheDay = m_microphone->isMuted();
        abort = page.send(QJsonObject {{"type", constants::ABORT_ROBOT_REPLIC}});
    });
    waiting.start(20);

    const int first
        = page.send(say(inAnswer, {{"text", "После звука"}, {"actions", "[play:day.flac]"}}));
    const int next = page.send(say(false, {{"text", "Дальше"}}));
    // Held for as long as the sound plays, unless the abort ends it.
    QVERIFY2(page.waitForReturn(first, 180000), "the page's call waited for the sound");
    QVERIFY(page.waitForReturn(next, 30000));
    const bool stopped = !limit.isActive();
    limit.stop();
    if (stopped)
        m_dialogue->module->start();
    QVERIFY2(!stopped, "the abort did not end the wait");
    QVERIFY(abort > 0);
    QVERIFY(page.waitForReturn(abort, 30000));

    QVERIFY(deafForTheDay);
    QCOMPARE(player()->state(), QMediaPlayer::StoppedState);
    QVERIFY(!mute->isActive());
    QTRY_VERIFY_WITH_TIMEOUT(!m_microphone->isMuted(), 10000);
    QCOMPARE(spoken(), QStringList {QStringLiteral("Дальше")});
}

void tst_PageReplicas::speechKeepsItsOrderBehindASound_data()
{
    // The page's messages, sent one right after the other.
    QTest::addColumn<QJsonArray>("messages");
    const QJsonObject sound {{"text", "После звука"}, {"actions", "[play:tone.wav]"}};
    QTest::newRow("a text in the next message") << QJsonArray {
        say(false, sound), QJsonObject {{"type", constants::SAY}, {"text", "Дальше"}}};
    QTest::newRow("a replica in the next message")
        << QJsonArray {say(false, sound), say(false, {{"text", "Дальше"}})};
    QTest::newRow("an answer in the same message")
        << QJsonArray {QJsonObject {{"type", constants::SAY}, {"replica", sound},
               {"answer", QJsonObject {{"replica", QJsonObject {{"text", "Дальше"}}}}}}};
}

// The replica whose sound the robot waits for reaches the module once the page's message has
// been dispatched; what the page says after it, through the module or the plugin, in the same
// message or in the next, is still said after it.
void tst_PageReplicas::speechKeepsItsOrderBehindASound()
{
    QFETCH(QJsonArray, messages);
    QStringList said;
    m_dialogue->host.speech().calls().onCall(QStringLiteral("start"),
        [&](const QVariantList &arguments) { said << arguments.value(0).toString(); });
    const auto unheard = qScopeGuard([&] { m_dialogue->host.speech().calls().clearReactions(); });
    QObject listener;
    connect(m_robot->plugin.get(), &PluginInterface::signalTTSStart, &listener,
        [&](const QString &text) { said << text; });

    kandril::MessageQueueBrocker *broker = m_page->widget.brocker();
    for (const QJsonValue &message : qAsConst(messages)) {
        QJsonObject object = message.toObject();
        broker->publish(kandril::Message::fromJson(object));
    }
    const bool both = PageDriver::waitFor([&] { return said.size() >= 2; }, 30000);
    QVERIFY2(both, qPrintable(said.join('|')));
    QCOMPARE(said, (QStringList {QStringLiteral("После звука"), QStringLiteral("Дальше")}));
}

// The page says a replica with a day's sound, then one with a sound of its own, a text and a
// replica with a talking gesture, which wait behind the first; the host stops the dialogue
// while the day's sound plays. Nothing the page sent before the stop is said, played or started
// afterwards, and the robot hears again; what the page says after the stop is said.
void tst_PageReplicas::theStopDropsWhatWaitsBehindASound()
{
    VelkaronDialogModulePrivate &state = m_dialogue->module->state();
    QTimer *mute = m_dialogue->module->findChild<QTimer *>(QStringLiteral("mic_mute_timer"));
    PageDriver &page = m_page->page;
    kandril::MessageQueueBrocker *broker = m_page->widget.brocker();
    MessageCount says;
    broker->subscribe(constants::SAY, &says);
    const auto unsubscribe = qScopeGuard([&] { broker->unSubscribe(constants::SAY, &says); });
    // Through the dialogue module and, for the page's texts, the plugin.
    QStringList said;
    QStringList sounds;
    m_dialogue->host.speech().calls().onCall(QStringLiteral("start"),
        [&](const QVariantList &arguments) { said << arguments.value(0).toString(); });
    const auto unheard = qScopeGuard([&] { m_dialogue->host.speech().calls().clearReactions(); });
    QObject listener;
    connect(m_robot->plugin.get(), &PluginInterface::signalTTSStart, &listener,
        [&](const QString &text) { said << text; });
    connect(player(), &QMediaPlayer::stateChanged, &listener, [&](QMediaPlayer::State playing) {
        if (playing == QMediaPlayer::PlayingState)
            sounds << played();
    });
    // Neither the stop nor the page's last text comes: the day ends here, and the test fails.
    QTimer limit;
    limit.setSingleShot(true);
    connect(&limit, &QTimer::timeout, m_dialogue->module.get(), &VelkaronDialogModule::stop);
    limit.start(120000);
    // The host stops the dialogue once the page's says have all come and the robot waits for
    // the day's sound.
    int scriptsAtTheStop = -1;
    int last = 0;
    QTimer waiting;
    connect(&waiting, &QTimer::timeout, &waiting, [&] {
        if (says.count < 4 || state.audio_waits.isEmpty()
            || player()->state() != QMediaPlayer::PlayingState
            || played() != QLatin1String("day.flac"))
            return;
        waiting.stop();
        scriptsAtTheStop = m_dialogue->host.emissions().count(QStringLiteral("signalScriptStart"));
        m_dialogue->module->stop();
        last = page.send(QJsonObject {{"type", constants::SAY}, {"text", "После остановки"}});
    });
    waiting.start(20);

    // In one turn of the page.
    const QJsonArray messages {say(false, {{"text", "День"}, {"actions", "[play:day.flac]"}}),
        say(false, {{"text", "Звук"}, {"actions", "[play:tone.wav]"}}),
        QJsonObject {{"type", constants::SAY}, {"text", "Текст"}}, say(false, {{"text", "Жест"}})};
    const QVariantList calls
        = page.evaluate(QStringLiteral("%1.map(send)")
                            .arg(QString::fromUtf8(
                                QJsonDocument(messages).toJson(QJsonDocument::Compact))))
              .toList();
    QCOMPARE(calls.size(), 4);
    for (const QVariant &call : calls)
        QVERIFY(page.waitForReturn(call.toInt(), 30000));
    const bool saidLast = PageDriver::waitFor(
        [&] { return said.contains(QStringLiteral("После остановки")); }, 60000);
    const bool limited = !limit.isActive();
    limit.stop();
    m_dialogue->module->start();
    QVERIFY2(!limited, "the day's sound played to the limit");
    QVERIFY2(saidLast, qPrintable(said.join('|')));
    QVERIFY(page.waitForReturn(last, 30000));

    QCOMPARE(said, QStringList {QStringLiteral("После остановки")});
    QCOMPARE(sounds, QStringList {QStringLiteral("day.flac")});
    QCOMPARE(
        m_dialogue->host.emissions().count(QStringLiteral("signalScriptStart")), scriptsAtTheStop);
    QVERIFY(!mute->isActive());
    QTRY_VERIFY_WITH_TIMEOUT(!m_microphone->isMuted(), 10000);
}

void tst_PageReplicas::aSoundIsNotMeasuredOnTheGuiThread_data()
{
    aloneOrInAnswer();
}

// A list the page saved as a sound would keep ffmpeg reading it for seconds: the host's
// event loop goes on serving while the robot plays it (the player gives up on it at once).
void tst_PageReplicas::aSoundIsNotMeasuredOnTheGuiThread()
{
    QFETCH(bool, inAnswer);
    QVERIFY(save("Music/self.wav", velkaron::test::selfConcat("self.wav")));
    // The player's first sound loads its plugins.
    QVERIFY(send(say(inAnswer, {{"text", "Настройка"}, {"actions", "[play:tone.wav]"}})));

    velkaron::test::EventLoopWatch watch;
    for (int request = 0; request < 3; ++request)
        QVERIFY(send(say(inAnswer, {{"text", "Сказано"}, {"actions", "[play:self.wav&nowait]"}})));
    QVERIFY2(watch.longestHold() < 1000,
        qPrintable(QStringLiteral("the event loop was held %1 ms").arg(watch.longestHold())));
    QCOMPARE(played(), QStringLiteral("self.wav"));
    QCOMPARE(spoken().count(QStringLiteral("Сказано")), 3);
    QTRY_VERIFY_WITH_TIMEOUT(!m_microphone->isMuted(), 5000);
}

void tst_PageReplicas::theMusicFoldersSoundIsWaitedFor_data()
{
    aloneOrInAnswer();
}

// A file of the same name that the page saved among the pictures does not change how the
// music folder's sound is played and waited for.
void tst_PageReplicas::theMusicFoldersSoundIsWaitedFor()
{
    QFETCH(bool, inAnswer);
    QVERIFY(save("Pictures/ok.wav", "no sound in here"));
    QElapsedTimer clock;
    qint64 spokenAt = -1;
    m_dialogue->host.speech().calls().onCall(QStringLiteral("start"), [&](const QVariantList &) {
        if (spokenAt < 0)
            spokenAt = clock.elapsed();
    });
    const auto unheard = qScopeGuard([&] { m_dialogue->host.speech().calls().clearReactions(); });
    clock.start();
    const bool sent = send(say(inAnswer, {{"text", "После звука"}, {"actions", "[play:ok.wav]"}}));
    QVERIFY(sent);

    QVERIFY2(spokenAt >= okSeconds * 1000 - 200, qPrintable(QString::number(spokenAt)));
    QCOMPARE(spoken(), QStringList {QStringLiteral("После звука")});
    QCOMPARE(played(), QStringLiteral("ok.wav"));
    QTRY_COMPARE_WITH_TIMEOUT(player()->mediaStatus(), QMediaPlayer::EndOfMedia, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!m_microphone->isMuted(), 5000);
}

void tst_PageReplicas::outsideTextStaysOnItsLogLine_data()
{
    // The bridge's function the page calls: "sendMessage" with the request, "log_string" with
    // the outside text, "log_json" with the text and the request.
    QTest::addColumn<QString>("call");
    QTest::addColumn<QJsonObject>("request");
    // The starts of the log messages that carry the outside text.
    QTest::addColumn<QStringList>("messages");

    // What a reader of the log file may take for the end of a line.
    const QList<QPair<const char *, QString>> breaks {{"LF", "\n"}, {"CR", "\r"}, {"CR LF", "\r\n"},
        {"VT", "\v"}, {"FF", "\f"}, {"FS", QString(QChar(0x1c))}, {"GS", QString(QChar(0x1d))},
        {"RS", QString(QChar(0x1e))}, {"NEL", QString(QChar(0x85))}, {"LS", QString(QChar(0x2028))},
        {"PS", QString(QChar(0x2029))}};
    for (const auto &[name, lineBreak] : breaks) {
        const QString text = QStringLiteral("Привет") + lineBreak + forgedEntry;
        const auto row = [name = name](const char *place) -> QTestData & {
            return QTest::addRow("%s, %s", place, name);
        };
        const QString send = QStringLiteral("sendMessage");
        row("a replica's text") << send << say(false, {{"text", text}, {"screen_text", text}})
                                << QStringList {"QJsonObject(", "ReplicEventHandler QJsonObject(",
                                       "replic_map", "processReplica:", "\">>> speakThis:"};
        row("an answer's question") << send
                                    << QJsonObject {{"type", constants::SAY},
                                           {"answer",
                                               QJsonObject {{"question", text}, {"pattern", text},
                                                   {"replica", QJsonObject {{"text", "Да"}}}}}}
                                    << QStringList {"answer_map", "answer:", "\">>> Answer result"};
        row("a page's answer, taken as the visitor's words")
            << send << QJsonObject {{"type", constants::QUESTION_ANSWER}, {"text", text}}
            << QStringList {">>> ASR result"};
        row("a refused action") << send
                                << say(false,
                                       {{"text", "Да"}, {"actions", "[script:/bin/" + text + "]"}})
                                << QStringList {"the page's replica action"};
        row("a refused script name")
            << send << QJsonObject {{"type", constants::SCRIPTS_CONTROL}, {"start", "../" + text}}
            << QStringList {"ScriptControlHandler: the script name"};
        row("a face id that is no number")
            << send << QJsonObject {{"type", constants::FACE_RECOGNIZE_CONTROL}, {"del_face", text}}
            << QStringList {"FaceRecognizeControlHandler:"};
        row("a point that is no number")
            << send << QJsonObject {{"type", constants::DRIVE_CONTROL}, {"drive_point", text}}
            << QStringList {"DriveControlHandler:"};
        row("a macro and a step") << send
                                  << QJsonObject {{"type", constants::SAY},
                                         {"macroses", QJsonObject {{"name", text}}}, {"step", text}}
                                  << QStringList {"ReplicContext putMacrosValue",
                                         "ReplicContext getAppReplic"};
        row("a statistic topic") << send
                                 << QJsonObject {{"type", constants::STATISTIC},
                                        {"topic", "../" + text}, {"data", "1;2"}}
                                 << QStringList {"StatisticEventHandler: statistic topic"};
        row("a secret's name") << send
                               << QJsonObject {{"type", constants::SETTINGS_GET},
                                      {"settings_type", "system"}, {"group", "password"},
                                      {"name", text}}
                               << QStringList {"GetSettingHandler: the parameter"};
        row("a type of file to save")
            << send
            << QJsonObject {{"type", constants::FILESYSTEM_CONTROL_REQUEST}, {"save_file", true},
                   {"filename", "saved.txt"}, {"mime_type", text}}
            << QStringList {"FilesystemControlHandler: nothing saved"};
        // A picture of the home whose name holds the text, refused once its header is read.
        const QString picture = text + QStringLiteral(".png");
        QVERIFY(velkaron::test::writeFile(Locations::path(Locations::Home) + '/' + picture,
            velkaron::test::blankPng(QSize(20000, 20000))));
        row("a picture's name") << send
                                << QJsonObject {{"type", constants::FILESYSTEM_CONTROL_REQUEST},
                                       {"load_file", true}, {"filename", picture}}
                                << QStringList {"FilesystemControlHandler: nothing loaded"};
        row("a topic no handler serves") << send << QJsonObject {{"type", "none." + text}}
                                         << QStringList {"Page message dropped"};
        row("the page's log") << send
                              << QJsonObject {{"type", constants::LOG}, {"level", "warning"},
                                     {"message", text}}
                              << QStringList {"\"Привет"};
        row("the page's log line")
            << "log_string" << QJsonObject {{"text", text}} << QStringList {"\"Привет"};
        row("the page's log object")
            << "log_json" << QJsonObject {{"text", text}} << QStringList {"\"Привет"};
    }
}

// Every message, of every category, keeps the page's line breaks escaped: written by the
// robot's logger, it stays one entry of the log file, and no line of the file reads as an
// entry of its own.
void tst_PageReplicas::outsideTextStaysOnItsLogLine()
{
    QFETCH(QString, call);
    QFETCH(QJsonObject, request);
    QFETCH(QStringList, messages);
    MessageCapture log;
    if (call == QLatin1String("sendMessage")) {
        QVERIFY(send(request));
    } else {
        const QString argument = scriptString(request.value("text").toString());
        m_page->page.evaluate(call == QLatin1String("log_string")
                ? QStringLiteral("bridge.log_string(%1); true").arg(argument)
                : QStringLiteral("bridge.log_json(%1, {text: %1}); true").arg(argument));
        // The page's log calls return nothing; a round trip after them shows they were served.
        QVERIFY(send(QJsonObject {{"type", constants::LOG}}));
    }
    // An action ends at the forged entry's first "]".
    const auto carried = [&](const QString &start) {
        const QList<velkaron::test::CapturedMessage> written = log.messages();
        return std::any_of(
            written.cbegin(), written.cend(), [&](const velkaron::test::CapturedMessage &message) {
                return message.text.startsWith(start)
                    && message.text.contains(QStringLiteral("Привет"))
                    && message.text.contains(QStringLiteral("[kandril"));
            });
    };
    // A picture's load is answered later, off the request.
    PageDriver::waitFor(
        [&] { return std::all_of(messages.cbegin(), messages.cend(), carried); }, 30000);
    for (const QString &start : messages)
        QVERIFY2(
            carried(start), qPrintable(start + QStringLiteral(" in:\n") + log.texts().join('\n')));
    const QList<velkaron::test::CapturedMessage> written = log.messages();
    verifyLoggedOnTheirLines(written);
}

// A page's console messages and uncaught errors reach Qt's logging with the page's text as
// it is: the robot's logger keeps each on its line, and a huge one within its bound.
void tst_PageReplicas::consoleMessagesStayOnTheirLogLines()
{
    MessageCapture log("js");
    const QString script = QStringLiteral(
        "const forged = %1;"
        "console.error('Привет\\n' + forged);"
        "console.warn('a\\u2028' + forged + '\\u2029' + forged + '\\u0085' + forged + '\\r'"
        "    + forged + '\\u001b[2K');"
        "console.error('m'.repeat(1024 * 1024));"
        "setTimeout(() => { throw new Error('\\n' + forged); }, 0);"
        "true")
                               .arg(scriptString(forgedEntry));
    QCOMPARE(m_page->page.evaluate(script), QVariant(true));
    const auto forgedMessages = [&log] {
        const QStringList texts = log.texts();
        return std::count_if(texts.cbegin(), texts.cend(),
            [](const QString &text) { return text.contains(forgedEntry); });
    };
    PageDriver::waitFor([&] { return forgedMessages() == 3 && log.messages().size() == 4; }, 30000);
    QCOMPARE(forgedMessages(), 3);
    const QList<velkaron::test::CapturedMessage> written = log.messages();
    QCOMPARE(written.size(), 4);
    qint64 size = 0;
    verifyLoggedOnTheirLines(written, &size);
    if (QTest::currentTestFailed())
        return;
    // The mebibyte is cut to the bound of a message: 64 Ki characters, and little around it.
    QVERIFY2(size < 4 * 64 * 1024 + 4096, qPrintable(QString::number(size)));
    QVERIFY2(size > 64 * 1024, qPrintable(QString::number(size)));
}

void tst_PageReplicas::verifyLoggedOnTheirLines(
    const QList<velkaron::test::CapturedMessage> &written, qint64 *size)
{
    const QString folder = Locations::path(Locations::Log);
    QVERIFY(QDir(folder).removeRecursively());
    {
        Logger logger;
        for (const velkaron::test::CapturedMessage &message : written) {
            const QByteArray file = message.file.toUtf8();
            const QByteArray function = message.function.toUtf8();
            const QByteArray category = message.category.toUtf8();
            const QMessageLogContext context(file.isEmpty() ? nullptr : file.constData(),
                message.line, function.isEmpty() ? nullptr : function.constData(),
                category.constData());
            logger.handleMessage(message.type, context, message.text);
        }
    }
    QByteArray bytes;
    QDirIterator files(
        folder, {QStringLiteral("*.log")}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        QVERIFY(file.open(QIODevice::ReadOnly));
        bytes += file.readAll();
    }
    const QString content = QString::fromLocal8Bit(bytes);
    static const QRegularExpression lineBreak(
        QStringLiteral("\\r\\n|[\\n\\r\\v\\f\\x{1c}-\\x{1e}\\x{85}\\x{2028}\\x{2029}]"));
    static const QRegularExpression entry(QStringLiteral(
        "^\\[[\\w.]+\\]\\[[A-Z]+\\] \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d,\\d{3}: "));
    int entries = 0;
    for (const QString &line : content.split(lineBreak)) {
        QVERIFY2(!line.trimmed().startsWith(forgedEntry), qPrintable(content.left(4000)));
        if (entry.match(line).hasMatch())
            ++entries;
    }
    QCOMPARE(entries, written.size());
    if (size)
        *size = bytes.size();
}

VELKARON_WEBENGINE_TEST_MAIN(tst_PageReplicas, [] {})

#include "tst_pagereplicas.moc"
