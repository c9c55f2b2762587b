#include "dialoguebench.h"
#include "entryswapper.h"
#include "eventloopwatch.h"
#include "locations.h"
#include "lyingflac.h"
#include "mediaduration.h"
#include "messagecapture.h"
#include "musicfile.h"
#include "outoftime.h"
#include "soundserver.h"
#include "testfiles.h"
#include "warningfreetest.h"

#include <QDir>
#include <QElapsedTimer>
#include <QMediaPlayer>
#include <QtTest>

#include <memory>

#include <sys/stat.h>

using velkaron::test::DialogueBench;
using velkaron::test::InspectableModule;
using velkaron::test::MessageCapture;
using velkaron::test::OwnMicrophone;

namespace {

constexpr double toneSeconds = 0.6;
constexpr double longSeconds = 3.0;
constexpr double endlessSeconds = 12.0;
constexpr double okSeconds = 1.5;
// A whole day of silence, which plays as long.
constexpr int daySeconds = 24 * 60 * 60;
// The limit of a sound's wait and mute beyond the length its header claims.
constexpr int endMargin = 1000;

QMediaPlayer *playerOf(const VelkaronDialogModule &module)
{
    return module.findChild<QMediaPlayer *>();
}

} // namespace

/*
 * Actions on the robot's sound: the microphone mute of an action and the host's, and sounds
 * of the music folder played by GStreamer on the private sound server, each test program on
 * a null source of its own. Names that are not plain files of the music folder are skipped;
 * a sound waited for ends early when the module is stopped or destroyed meanwhile.
 */
class tst_ActionSound : public velkaron::test::WarningFreeTest
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void actionMuteEndsAtItsTime();
    void hostMuteKeepsTheLevel();
    void unknownLevelIsNeverSetBack();
    void playOnlyFilesOfTheMusicFolder_data();
    void playOnlyFilesOfTheMusicFolder();
    void detachedSoundDoesNotWait();
    void stopOrDestructionDuringTheSound_data();
    void stopOrDestructionDuringTheSound();
    void theSoundsEndEndsTheWaitAndTheMute_data();
    void theSoundsEndEndsTheWaitAndTheMute();
    void onlyThePlayedFileCounts_data();
    void onlyThePlayedFileCounts();
    void eachReportOfTheEndCounts_data();
    void eachReportOfTheEndCounts();
    void aLaterMuteOutlastsTheSound();
    void theNextSoundReplacesTheOneBefore();
    void aPipeSwappedInIsNeverOpened();

private:
    std::unique_ptr<OwnMicrophone> m_microphone;
};

void tst_ActionSound::initTestCase()
{
    WarningFreeTest::initTestCase();
    m_microphone = std::make_unique<OwnMicrophone>(QStringLiteral("actionsound"));
    QVERIFY2(m_microphone->isValid(), "no null source of its own on the sound server");
    const QString music = Locations::path(Locations::Music);
    QVERIFY(QDir(music).mkpath(QStringLiteral("sub")));
    QVERIFY(velkaron::test::makeTone(music + QStringLiteral("/tone.wav"), toneSeconds));
    QVERIFY(velkaron::test::makeTone(music + QStringLiteral("/long.wav"), longSeconds));
    QVERIFY(velkaron::test::makeTone(music + QStringLiteral("/endless.wav"), endlessSeconds));
    QFile lying(music + QStringLiteral("/lying.flac"));
    QVERIFY(lying.open(QIODevice::WriteOnly));
    QVERIFY(lying.write(velkaron::test::lyingFlac()) == 42);
    lying.close();
    // The header claims hours.
    QCOMPARE(qRound(velkaron::test::askedAgainWhileOutOfTime<double>(
                 5000, [] { return velkaron::getDuration(QUrl(QStringLiteral("lying.flac"))); })),
        qRound(velkaron::test::lyingFlacSeconds));
    QVERIFY(velkaron::test::makeTone(
        Locations::path(Locations::Home) + QStringLiteral("/outside.wav"), toneSeconds));
    // A picture of the same name as a sound, and a list that keeps ffmpeg reading.
    QVERIFY(velkaron::test::makeTone(music + QStringLiteral("/ok.wav"), okSeconds));
    QVERIFY(velkaron::test::writeFile(
        Locations::path(Locations::Pictures) + QStringLiteral("/ok.wav"), "not a picture"));
    QVERIFY(velkaron::test::writeFile(
        music + QStringLiteral("/self.wav"), velkaron::test::selfConcat("self.wav")));
    QVERIFY(velkaron::test::writeFile(
        music + QStringLiteral("/day.flac"), velkaron::test::silentFlac(daySeconds)));
}

void tst_ActionSound::cleanupTestCase()
{
    m_microphone.reset();
    WarningFreeTest::cleanupTestCase();
}

void tst_ActionSound::init()
{
    WarningFreeTest::init();
    QVERIFY(m_microphone->setLevel(50));
    QVERIFY(m_microphone->setMuted(false));
}

void tst_ActionSound::actionMuteEndsAtItsTime()
{
    DialogueBench bench;
    QTimer *mute = bench.timer("mic_mute_timer");
    bench.module->processReplica(DialogueBench::replica(QString(), QStringLiteral("mute:0")));
    QVERIFY(!m_microphone->isMuted());
    QVERIFY(!mute->isActive());

    bench.module->processReplica(DialogueBench::replica(QString(), QStringLiteral("mute:5")));
    QVERIFY(m_microphone->isMuted());
    QCOMPARE(mute->interval(), 5000);
    // A second mute starts the time again.
    bench.module->processReplica(DialogueBench::replica(QString(), QStringLiteral("mute:1")));
    QCOMPARE(mute->interval(), 1000);
    QVERIFY(mute->isActive());
    // The level is the host's: the mute switch alone changes.
    QCOMPARE(m_microphone->level(), 50);
    QTRY_VERIFY_WITH_TIMEOUT(!m_microphone->isMuted(), 3000);
}

void tst_ActionSound::hostMuteKeepsTheLevel()
{
    QVERIFY(m_microphone->setLevel(40));
    InspectableModule module;
    module.setMicMute(true);
    QCOMPARE(m_microphone->level(), 0);
    QVERIFY(module.micMute());
    module.setMicMute(true);
    QCOMPARE(module.state().mic_volume, 40);
    module.setMicMute(false);
    QCOMPARE(m_microphone->level(), 40);

    // Unmuting without a mute before restores the level read at construction.
    QVERIFY(m_microphone->setLevel(70));
    InspectableModule fresh;
    QVERIFY(m_microphone->setLevel(20));
    fresh.setMicMute(false);
    QCOMPARE(m_microphone->level(), 70);
}

void tst_ActionSound::unknownLevelIsNeverSetBack()
{
    const QByteArray server = qgetenv("PULSE_SERVER");
    qputenv("PULSE_SERVER", "unix:/nonexistent/velkaron/native");
    InspectableModule module;
    module.setMicMute(true);
    qputenv("PULSE_SERVER", server);
    QCOMPARE(module.state().mic_volume, -1);
    QVERIFY(m_microphone->setLevel(30));
    module.setMicMute(false);
    QCOMPARE(m_microphone->level(), 30);
}

void tst_ActionSound::playOnlyFilesOfTheMusicFolder_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("played");
    QTest::newRow("a file of the music folder") << "tone.wav" << true;
    QTest::newRow("a name cleaned into the folder") << "sub/../tone.wav" << true;
    QTest::newRow("leaving the folder") << "../outside.wav" << false;
    QTest::newRow("leaving it through a subfolder") << "sub/../../outside.wav" << false;
    QTest::newRow("an absolute path, even into the folder")
        << Locations::path(Locations::Music) + QStringLiteral("/tone.wav") << false;
    QTest::newRow("a web address") << "http://127.0.0.1:9/tone.wav" << false;
    QTest::newRow("a file address") << "file:tone.wav" << false;
    QTest::newRow("no such file") << "missing.wav" << false;
    QTest::newRow("the folder itself") << "sub" << false;
}

void tst_ActionSound::playOnlyFilesOfTheMusicFolder()
{
    QFETCH(QString, name);
    QFETCH(bool, played);
    DialogueBench bench;
    bool mutedMeanwhile = false;
    QTimer::singleShot(300, bench.module.get(), [&] { mutedMeanwhile = m_microphone->isMuted(); });
    MessageCapture messages;
    QElapsedTimer clock;
    clock.start();
    bench.module->processReplica(
        DialogueBench::replica(QStringLiteral("Послушайте"), QStringLiteral("play:") + name));
    const qint64 waited = clock.elapsed();
    QCOMPARE(bench.spoken(), QStringList {QStringLiteral("Послушайте")});

    if (played) {
        // The speech followed the sound, which really played, the microphone muted.
        QVERIFY2(waited >= 550, qPrintable(QString::number(waited)));
        QVERIFY(mutedMeanwhile);
        QCOMPARE(bench.timer("mic_mute_timer")->interval(), 600 + endMargin);
        QTRY_COMPARE_WITH_TIMEOUT(
            playerOf(*bench.module)->mediaStatus(), QMediaPlayer::EndOfMedia, 5000);
        QVERIFY(messages.texts().filter(QStringLiteral("skipped")).isEmpty());
        return;
    }
    QVERIFY(!bench.timer("mic_mute_timer")->isActive());
    QVERIFY(!m_microphone->isMuted());
    QCOMPARE(playerOf(*bench.module)->state(), QMediaPlayer::StoppedState);
    QStringList warnings;
    for (const auto &message : messages.messages()) {
        if (message.type == QtWarningMsg)
            warnings << message.text;
    }
    QCOMPARE(warnings.size(), 1);
    QVERIFY2(warnings.first().contains(QLatin1Char('"') + name + QLatin1Char('"')),
        qPrintable(warnings.first()));
}

void tst_ActionSound::detachedSoundDoesNotWait()
{
    DialogueBench bench;
    bench.module->processReplica(
        DialogueBench::replica(QStringLiteral("Слушайте"), QStringLiteral("play:long.wav&nowait")));
    // The speech was asked for while the sound of three seconds still plays.
    QVERIFY(bench.module->isAudioPlaying());
    QVERIFY(m_microphone->isMuted());
    QCOMPARE(bench.spoken(), QStringList {QStringLiteral("Слушайте")});
    // Once the player has read the sound's length.
    QTRY_COMPARE(bench.timer("mic_mute_timer")->interval(), 3000 + endMargin);
    QTRY_VERIFY(playerOf(*bench.module)->position() > 0);
}

void tst_ActionSound::stopOrDestructionDuringTheSound_data()
{
    QTest::addColumn<bool>("destroy");
    QTest::addColumn<QString>("road");
    for (const char *road : {"replica", "queue", "answer"}) {
        QTest::addRow("stopped, %s", road) << false << QString::fromLatin1(road);
        QTest::addRow("destroyed, %s", road) << true << QString::fromLatin1(road);
    }
}

// What waited for the sound is dropped; nothing of a destroyed module is touched (run under
// AddressSanitizer).
void tst_ActionSound::stopOrDestructionDuringTheSound()
{
    QFETCH(bool, destroy);
    QFETCH(QString, road);
    DialogueBench bench;
    bench.module->start();
    const QString after = QStringLiteral("После звука");
    // Runs while the module waits for the sound; not once the test is over.
    QElapsedTimer sinceStop;
    QObject context;
    QTimer::singleShot(300, &context, [&] {
        sinceStop.start();
        if (destroy)
            bench.module.reset();
        else
            bench.module->stop();
    });

    if (road == QLatin1String("replica")) {
        bench.module->processReplica(
            DialogueBench::replica(after, QStringLiteral("play:long.wav")));
    } else if (road == QLatin1String("queue")) {
        bench.state().actions = {Action(QStringLiteral("play:long.wav")),
            Action(QStringLiteral("replica:text&") + after)};
        bench.module->processActions();
    } else {
        const AnswerPtr answer = DialogueBench::answer(after, 1);
        answer->replica()->setActions(QStringLiteral("play:long.wav"));
        bench.module->setAnswerResult(answer, true);
    }
    // At once, not when the sound of three seconds is over.
    QVERIFY(sinceStop.isValid());
    QVERIFY2(sinceStop.elapsed() < 1000, qPrintable(QString::number(sinceStop.elapsed())));
    QVERIFY(!bench.spoken().contains(after));

    if (destroy) {
        QVERIFY(!bench.module);
        // The mute of its sound ended with it.
        QVERIFY(!m_microphone->isMuted());
        return;
    }
    VelkaronDialogModulePrivate &d = bench.state();
    QVERIFY(d.actions.isEmpty());
    QVERIFY(d.replica_queue.isEmpty());
    QVERIFY(!d.replica_busy);
    // The sound stopped, and its mute with it.
    QCOMPARE(playerOf(*bench.module)->state(), QMediaPlayer::StoppedState);
    QVERIFY(!m_microphone->isMuted());
    QVERIFY(!bench.timer("mic_mute_timer")->isActive());
    bench.module->start();
    bench.module->processReplica(DialogueBench::replica(QStringLiteral("Снова здесь")));
    QVERIFY(bench.spoken().contains(QStringLiteral("Снова здесь")));
}

void tst_ActionSound::theSoundsEndEndsTheWaitAndTheMute_data()
{
    QTest::addColumn<QString>("sound");
    QTest::addColumn<bool>("detach");
    // The player's error or a stop of the player.
    QTest::addColumn<bool>("error");
    // The header claims hours; the player gives up at once: "No valid frames decoded".
    QTest::newRow("a header's lie, waited for") << "lying.flac" << false << true;
    QTest::newRow("a header's lie, not waited for") << "lying.flac&nowait" << true << true;
    QTest::newRow("a stop, waited for") << "endless.wav" << false << false;
    QTest::newRow("a stop, not waited for") << "endless.wav&nowait" << true << false;
}

// Not the length the file claims: the speech and a replica that came meanwhile follow the
// sound's end, and the microphone hears again.
void tst_ActionSound::theSoundsEndEndsTheWaitAndTheMute()
{
    QFETCH(QString, sound);
    QFETCH(bool, detach);
    QFETCH(bool, error);
    DialogueBench bench;
    bench.module->start();
    QMediaPlayer *player = playerOf(*bench.module);
    MessageCapture messages;
    QElapsedTimer clock;
    clock.start();
    qint64 endedAt = -1;
    QObject listener;
    if (error) {
        connect(player, QOverload<QMediaPlayer::Error>::of(&QMediaPlayer::error), &listener, [&] {
            if (endedAt < 0)
                endedAt = clock.elapsed();
        });
    } else {
        QTimer::singleShot(300, player, [&] {
            endedAt = clock.elapsed();
            player->stop();
        });
    }
    // Queued behind the sound's replica, when it comes while the module waits.
    QTimer::singleShot(0, bench.module.get(),
        [&] { bench.module->processReplica(DialogueBench::replica(QStringLiteral("Дальше"))); });
    // A wait that the end did not end fails here, rather than lasting the header's hours.
    QTimer::singleShot(30000, bench.module.get(), [&] { bench.module->stop(); });

    bench.module->processReplica(
        DialogueBench::replica(QStringLiteral("Послушайте"), QStringLiteral("play:") + sound));
    const qint64 returnedAt = clock.elapsed();
    if (!detach) {
        QVERIFY2(endedAt >= 0, qPrintable(messages.texts().join('\n')));
        QVERIFY2(returnedAt - endedAt < 5000,
            qPrintable(
                QStringLiteral("ended at %1 ms, returned at %2 ms").arg(endedAt).arg(returnedAt)));
    }
    QTRY_VERIFY_WITH_TIMEOUT(endedAt >= 0, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(bench.spoken(),
        (QStringList {QStringLiteral("Послушайте"), QStringLiteral("Дальше")}), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(!m_microphone->isMuted(), 5000);
    QVERIFY2(
        clock.elapsed() - endedAt < 8000, qPrintable(QString::number(clock.elapsed() - endedAt)));
    QVERIFY(!bench.timer("mic_mute_timer")->isActive());
    QVERIFY(bench.state().audio_waits.isEmpty());
    QCOMPARE(player->state(), QMediaPlayer::StoppedState);
}

void tst_ActionSound::onlyThePlayedFileCounts_data()
{
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QString>("sound");
    QTest::addColumn<int>("shortest");
    for (const bool answer : {false, true}) {
        const char *road = answer ? "an answer's" : "a replica's";
        // It plays, and the speech waits for it.
        QTest::addRow("%s sound named like a picture", road)
            << answer << "ok.wav" << int(okSeconds * 1000) - 200;
        // ffmpeg would read it for seconds; the player gives up on it.
        QTest::addRow("%s list of itself", road) << answer << "self.wav" << 0;
    }
}

// What the speech waits for is the file of the music folder that the player plays, as the
// player reads it: no other folder's file of that name, and no other program's measure,
// which would hold the event loop meanwhile.
void tst_ActionSound::onlyThePlayedFileCounts()
{
    QFETCH(bool, answer);
    QFETCH(QString, sound);
    QFETCH(int, shortest);
    DialogueBench bench;
    bench.module->start();
    MessageCapture messages;
    const QString actions = QStringLiteral("play:") + sound;
    const AnswerPtr reply = DialogueBench::answer(QStringLiteral("Послушайте"), 1);
    reply->replica()->setActions(actions);
    velkaron::test::EventLoopWatch watch;
    QElapsedTimer clock;
    clock.start();
    if (answer)
        bench.module->setAnswerResult(reply, true);
    else
        bench.module->processReplica(DialogueBench::replica(QStringLiteral("Послушайте"), actions));
    const qint64 waited = clock.elapsed();

    QVERIFY2(watch.longestHold() < 1000,
        qPrintable(QStringLiteral("the event loop was held %1 ms").arg(watch.longestHold())));
    QVERIFY2(waited >= shortest, qPrintable(QString::number(waited)));
    QCOMPARE(bench.spoken(), QStringList {QStringLiteral("Послушайте")});
    QCOMPARE(velkaron::test::openedFilePath(playerOf(*bench.module)->mediaStream()),
        QFileInfo(Locations::path(Locations::Music) + QLatin1Char('/') + sound)
            .canonicalFilePath());
    QTRY_VERIFY_WITH_TIMEOUT(!m_microphone->isMuted(), 15000);
}

void tst_ActionSound::eachReportOfTheEndCounts_data()
{
    QTest::addColumn<QString>("report");
    QTest::addColumn<bool>("detach");
    for (const char *report : {"end of media", "invalid media", "error", "stop"}) {
        QTest::addRow("%s, waited for", report) << QString::fromLatin1(report) << false;
        QTest::addRow("%s, not waited for", report) << QString::fromLatin1(report) << true;
    }
}

// The player reports the end while the day's sound still plays: each report on its own ends
// the wait and the mute. (A real player that gives up also stops, which would hide a report
// that ends nothing.)
void tst_ActionSound::eachReportOfTheEndCounts()
{
    QFETCH(QString, report);
    QFETCH(bool, detach);
    DialogueBench bench;
    bench.module->start();
    QMediaPlayer *player = playerOf(*bench.module);
    bool reported = false;
    QTimer playing;
    connect(&playing, &QTimer::timeout, &playing, [&] {
        if (player->position() <= 0)
            return;
        playing.stop();
        reported = true;
        if (report == QLatin1String("end of media"))
            emit player->mediaStatusChanged(QMediaPlayer::EndOfMedia);
        else if (report == QLatin1String("invalid media"))
            emit player->mediaStatusChanged(QMediaPlayer::InvalidMedia);
        else if (report == QLatin1String("error"))
            emit player->error(QMediaPlayer::ResourceError);
        else
            emit player->stateChanged(QMediaPlayer::StoppedState);
    });
    playing.start(20);
    // A wait the report did not end fails here, not after the day.
    QTimer::singleShot(60000, bench.module.get(), [&] { bench.module->stop(); });

    bench.module->processReplica(DialogueBench::replica(
        QStringLiteral("Послушайте"), QStringLiteral("play:day.flac") + (detach ? "&nowait" : "")));
    QTRY_VERIFY_WITH_TIMEOUT(reported, 30000);
    QCOMPARE(bench.spoken(), QStringList {QStringLiteral("Послушайте")});
    // The report alone ended them: the sound plays on.
    QCOMPARE(player->state(), QMediaPlayer::PlayingState);
    QVERIFY(!m_microphone->isMuted());
    QVERIFY(!bench.timer("mic_mute_timer")->isActive());
    QVERIFY(bench.state().audio_waits.isEmpty());
}

// A mute action after a sound of the same replica keeps the microphone muted for its own
// time, whenever the player reports the sound's length: the sound's end does not end it.
void tst_ActionSound::aLaterMuteOutlastsTheSound()
{
    DialogueBench bench;
    bench.module->start();
    QMediaPlayer *player = playerOf(*bench.module);
    QTimer *mute = bench.timer("mic_mute_timer");
    bench.state().actions
        = DialogueBench::replica(QString(), QStringLiteral("[play:tone.wav&nowait][mute:60]"))
              ->actions();
    bench.module->processActions();
    QCOMPARE(mute->interval(), 60000);
    // The player may have reported the length before the mute or not yet: now it comes after.
    emit player->durationChanged(qint64(toneSeconds * 1000));
    QCOMPARE(mute->interval(), 60000);

    QTRY_COMPARE_WITH_TIMEOUT(player->mediaStatus(), QMediaPlayer::EndOfMedia, 10000);
    QVERIFY(m_microphone->isMuted());
    QVERIFY(mute->isActive());
    QCOMPARE(mute->interval(), 60000);
}

// A robot playing sound after sound keeps no file of the earlier ones open; the earlier one's
// stop, as the next takes its place, is not the end of the next.
void tst_ActionSound::theNextSoundReplacesTheOneBefore()
{
    DialogueBench bench;
    bench.module->start();
    const QString music = Locations::path(Locations::Music) + QLatin1Char('/');
    bench.module->processReplica(
        DialogueBench::replica(QString(), QStringLiteral("play:long.wav&nowait")));
    QCOMPARE(velkaron::test::openCount(music + QStringLiteral("long.wav")), 1);
    QTRY_VERIFY(playerOf(*bench.module)->position() > 0);

    bench.module->processReplica(
        DialogueBench::replica(QString(), QStringLiteral("play:endless.wav&nowait")));
    QCOMPARE(velkaron::test::openCount(music + QStringLiteral("long.wav")), 0);
    QCOMPARE(velkaron::test::openCount(music + QStringLiteral("endless.wav")), 1);
    QVERIFY(m_microphone->isMuted());
    QVERIFY(bench.timer("mic_mute_timer")->isActive());
    QVERIFY(bench.timer("sound_limit_timer")->isActive());
}

// A local process swaps a sound's name with a FIFO's without a writer, round after round,
// while the sound is opened again and again: what is opened is the sound, or nothing.
void tst_ActionSound::aPipeSwappedInIsNeverOpened()
{
    const QString music = Locations::path(Locations::Music) + QLatin1Char('/');
    QVERIFY(velkaron::test::makeTone(music + QStringLiteral("swapped.wav"), toneSeconds));
    QCOMPARE(
        ::mkfifo(QFile::encodeName(music + QStringLiteral("swapped-fifo")).constData(), 0600), 0);
    velkaron::test::EntrySwapper swapper(
        {{music + QStringLiteral("swapped.wav"), music + QStringLiteral("swapped-fifo")}},
        std::numeric_limits<int>::max());
    swapper.start();
    int opened = 0;
    QStringList others;
    for (int attempt = 0; attempt < 20000 && others.isEmpty(); ++attempt) {
        const std::unique_ptr<QFile> file = velkaron::openMusicFile(QStringLiteral("swapped.wav"));
        if (!file)
            continue;
        struct stat status
        {
        };
        if (::fstat(file->handle(), &status) != 0 || !S_ISREG(status.st_mode))
            others << QStringLiteral("attempt %1: mode %2").arg(attempt).arg(status.st_mode, 0, 8);
        ++opened;
    }
    swapper.stop();
    QCOMPARE(swapper.failures(), 0);
    QVERIFY2(others.isEmpty(), qPrintable(others.join('\n')));
    QVERIFY(opened > 0);
}

QTEST_MAIN(tst_ActionSound)

#include "tst_actionsound.moc"
