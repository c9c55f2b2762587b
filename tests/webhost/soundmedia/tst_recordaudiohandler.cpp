/*
 * Tests RecordAudioHandler by sending RECORD_AUDIO_REQUEST messages through a HandlerBench broker
 * and reading the RECORD_AUDIO_RESPONSE replies. InspectableRecorder exposes the handler's private
 * state: the file it records to, the program it runs and the QProcess. Tests read arguments and
 * process state from it, and they can swap the program for a bash script that recorderScript
 * writes. RecordBench polls for replies and for a growing file. Expected sizes are worked out from
 * arecord's default rate plus the WAV header. initTestCase makes the test's own sound devices the
 * server's default source and keeps them until cleanupTestCase; the last test drives a whole
 * InspectableKandril widget instead of a bench.
 */
#include "handlerbench.h"
#include "kandrilconstants.h"
#include "kandrilproxy.h"
#include "messagecapture.h"
#include "pagebench.h"
#include "recordaudiohandler.h"
#include "recordaudiohandler_p.h"
#include "sounddevices.h"
#include "warningfreetest.h"
#include "webenginetestmain.h"

#include <qtvelkaron/locations.h>

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <memory>

using kandril::RecordAudioHandler;
namespace constants = kandril::constants;
using velkaron::test::HandlerBench;
using velkaron::test::MessageCapture;
using velkaron::test::ModuleBench;
using velkaron::test::NoSoundServer;
using velkaron::test::PageBench;
using velkaron::test::PluginBench;

namespace {

// arecord's default: unsigned 8-bit mono at 8000 Hz.
constexpr qint64 bytesASecond = 8000;
// A file of exactly this size holds no samples, so sizes are compared with wavHeader plus a number
// of sound bytes; one second is 44 + 8000 = 8044 bytes.
constexpr qint64 wavHeader = 44;

class InspectableRecorder : public RecordAudioHandler
{
public:
    using RecordAudioHandler::RecordAudioHandler;
    // Returns the private data by reference, so a test can read the file name and replace the
    // program before a start.
    kandril::RecordAudioHandlerPrivate &state() { return *d_ptr; }
    QProcess *process() { return d_ptr->process; }
};

struct RecordBench : HandlerBench
{
    // The handler is built on the broker's object, and replies are recorded from the start so none
    // is missed.
    RecordBench()
        : handler(broker.add(new InspectableRecorder(broker.get())))
    {
        broker.record(constants::RECORD_AUDIO_RESPONSE);
    }

    QList<QVariantMap> responses() const { return broker.on(constants::RECORD_AUDIO_RESPONSE); }
    // Polls for at least count replies, for up to 30 s unless told otherwise.
    bool waitForResponses(int count, int timeoutMs = 30000)
    {
        return QTest::qWaitFor([&] { return responses().size() >= count; }, timeoutMs);
    }
    // The recorder runs and its file holds more than that many bytes of sound.
    bool waitForRecording(qint64 bytes = 0)
    {
        // The process must start within 10 s, and then the file must grow past the header plus
        // bytes within 20 s; with bytesASecond that means more than 8044 bytes, over a second of
        // sound.
        return handler->process()->waitForStarted(10000)
            && QTest::qWaitFor(
                [&] {
                    return QFileInfo(handler->state().file.fileName()).size() > wavHeader + bytes;
                },
                20000);
    }

    InspectableRecorder *handler;
};

QString recordings()
{
    // The handler writes its recordings to the audiomessages folder under the Music location;
    // files made by earlier tests stay there.
    return Locations::path(Locations::Music) + QStringLiteral("/audiomessages");
}

// A recorder standing in for arecord where the real one cannot be made to do it: a script
// that gets arecord's arguments ("-d", the seconds, the file).
QString recorderScript(const QDir &folder, const QString &name, const QString &body)
{
    const QString path = folder.filePath(name);
    QFile script(path);
    // Returns an empty path if the script cannot be written.
    if (!script.open(QIODevice::WriteOnly))
        return QString();
    // The script stores its third argument, the file path, as $file, so a body can write to
    // "$file"; $1 is "-d" and $2 the seconds.
    script.write("#!/bin/bash\nfile=$3\n" + body.toUtf8() + "\n");
    script.close();
    // Owner-only read, write and execute, so the script can run as a program.
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

} // namespace

/*
 * The recording handler with the real arecord on the private sound server (a null source of
 * the test's own as its default): one reply per recording started, naming a WAV file only
 * when it holds sound; stop; each way a recording fails; a second start; the handler and the
 * host widget destroyed during a recording.
 */
class tst_RecordAudioHandler : public velkaron::test::WarningFreeTest
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void aRecordingOfASecond();
    void theTimeLimitPassedToTheRecorder_data();
    void theTimeLimitPassedToTheRecorder();
    void stopEndsARecordingEarly();
    void stopWithoutARecordingDoesNothing();
    void stopWhileTheRecorderStarts_data();
    void stopWhileTheRecorderStarts();
    void aSecondStartIsRefused();
    void aRecorderThatIsNotThere();
    void aSoundServerThatIsNotThere();
    void judgedByTheFile_data();
    void judgedByTheFile();
    void theHandlerDestroyedDuringARecording();
    void theHostRebuiltAndDestroyedDuringRecordings();

private:
    std::unique_ptr<velkaron::test::SoundDevices> m_devices;
};

void tst_RecordAudioHandler::initTestCase()
{
    WarningFreeTest::initTestCase();
    m_devices = std::make_unique<velkaron::test::SoundDevices>(QStringLiteral("recorder"));
    // The devices must be ready before anything is recorded; every test depends on them.
    QVERIFY(m_devices->isReady());
    // arecord takes the server's default source.
    QVERIFY(velkaron::test::pactl({"set-default-source", m_devices->source()}));
}

void tst_RecordAudioHandler::cleanupTestCase()
{
    // The devices are released before the base class finishes its own cleanup.
    m_devices.reset();
    WarningFreeTest::cleanupTestCase();
}

void tst_RecordAudioHandler::aRecordingOfASecond()
{
    RecordBench bench;
    bench.broker.request(constants::RECORD_AUDIO_REQUEST, {{"start", true}, {"timeout", 1.0}});
    // Nothing at the start.
    QVERIFY(bench.responses().isEmpty());
    QVERIFY(bench.waitForResponses(1));
    const QList<QVariantMap> responses = bench.responses();
    QCOMPARE(responses.size(), 1);
    // A reply for a recording that holds sound has only the file key, with no error.
    QCOMPARE(responses.first().keys(), QStringList {"file"});
    const QFileInfo file(responses.first().value("file").toString());
    QCOMPARE(file.absolutePath(), recordings());
    // The name is record_ followed by the date, an underscore, the time with milliseconds, and
    // .wav.
    static const QRegularExpression name(
        QStringLiteral("^record_\\d{4}-\\d\\d-\\d\\d_\\d\\d:\\d\\d:\\d\\d\\.\\d{3}\\.wav$"));
    QVERIFY2(name.match(file.fileName()).hasMatch(), qPrintable(file.fileName()));
    // A second of samples after the header.
    QCOMPARE(file.size(), wavHeader + bytesASecond);
    QFile wav(file.filePath());
    QVERIFY(wav.open(QIODevice::ReadOnly));
    // The file starts with a RIFF header, as a WAV file does.
    QVERIFY(wav.read(4) == "RIFF");
}

void tst_RecordAudioHandler::theTimeLimitPassedToTheRecorder_data()
{
    QTest::addColumn<QVariantMap>("request");
    QTest::addColumn<QString>("seconds");

    // A missing, negative, non-numeric, true or null timeout gives the default of 20 s, and 0
    // passes through as 0.
    QTest::newRow("none: 20") << QVariantMap {{"start", true}} << "20";
    QTest::newRow("3") << QVariantMap {{"start", true}, {"timeout", 3.0}} << "3";
    QTest::newRow("0: until stopped") << QVariantMap {{"start", true}, {"timeout", 0.0}} << "0";
    // A positive limit is never shortened: arecord takes 0 for "no limit".
    QTest::newRow("2.6") << QVariantMap {{"start", true}, {"timeout", 2.6}} << "3";
    QTest::newRow("2.2") << QVariantMap {{"start", true}, {"timeout", 2.2}} << "3";
    QTest::newRow("0.4: a second") << QVariantMap {{"start", true}, {"timeout", 0.4}} << "1";
    QTest::newRow("a trace above 0: a second")
        << QVariantMap {{"start", true}, {"timeout", 1e-9}} << "1";
    // A string of digits is read as a number, so "0.4" goes up to 1 just as 0.4 does.
    QTest::newRow("0.4 in digits") << QVariantMap {{"start", true}, {"timeout", "0.4"}} << "1";
    QTest::newRow("digits") << QVariantMap {{"start", true}, {"timeout", "4"}} << "4";
    QTest::newRow("negative: 20") << QVariantMap {{"start", true}, {"timeout", -5.0}} << "20";
    QTest::newRow("a word: 20") << QVariantMap {{"start", true}, {"timeout", "soon"}} << "20";
    QTest::newRow("true: 20") << QVariantMap {{"start", true}, {"timeout", true}} << "20";
    QTest::newRow("null: 20") << QVariantMap {{"start", true},
        {"timeout", QVariant::fromValue(nullptr)}}
                              << "20";
}

void tst_RecordAudioHandler::theTimeLimitPassedToTheRecorder()
{
    QFETCH(QVariantMap, request);
    QFETCH(QString, seconds);
    RecordBench bench;
    // Stopped that soon, arecord may not have written its file yet.
    MessageCapture log("kandril");
    bench.broker.request(constants::RECORD_AUDIO_REQUEST, request);
    QProcess *process = bench.handler->process();
    // The program and its arguments are set before the request returns: -d, the seconds, then the
    // file path.
    QCOMPARE(process->program(), QStringLiteral("arecord"));
    QCOMPARE(process->arguments(),
        (QStringList {"-d", seconds, bench.handler->state().file.fileName()}));
    QVERIFY(process->waitForStarted(10000));
    // Stops at once so no test row has to wait out its limit, which is 20 s for several rows.
    bench.broker.request(constants::RECORD_AUDIO_REQUEST, {{"stop", true}});
    // The stop makes the one reply, whatever arecord managed to write.
    QCOMPARE(bench.responses().size(), 1);
}

void tst_RecordAudioHandler::stopEndsARecordingEarly()
{
    RecordBench bench;
    bench.broker.request(constants::RECORD_AUDIO_REQUEST, {{"start", true}, {"timeout", 10.0}});
    // Waits until more than a second of sound is in the file before stopping.
    QVERIFY(bench.waitForRecording(bytesASecond));
    QElapsedTimer stopping;
    stopping.start();
    bench.broker.request(constants::RECORD_AUDIO_REQUEST, {{"stop", true}});
    // Answered before the request returned.
    QCOMPARE(bench.responses().size(), 1);
    // The stop took under 5 s.
    QVERIFY(stopping.elapsed() < 5000);
    const QString recorded = bench.responses().first().value("file").toString();
    QCOMPARE(recorded, bench.handler->state().file.fileName());
    // Between one and five seconds of sound, although the limit was 10 s.
    QVERIFY(QFileInfo(recorded).size() > wavHeader + bytesASecond);
    QVERIFY(QFileInfo(recorded).size() < wavHeader + 5 * bytesASecond);
    // A stopped arecord says so with its exit code: the file decides.
    QCOMPARE(bench.handler->process()->exitStatus(), QProcess::NormalExit);
    QCOMPARE(bench.handler->process()->exitCode(), 1);
}

void tst_RecordAudioHandler::stopWithoutARecordingDoesNothing()
{
    RecordBench bench;
    bench.broker.request(constants::RECORD_AUDIO_REQUEST, {{"stop", true}});
    // A stop with no recording starts no process.
    QCOMPARE(bench.handler->process()->state(), QProcess::NotRunning);
    QCoreApplication::processEvents();
    // Nothing is published, not even an empty reply.
    QVERIFY(bench.broker.published().isEmpty());
}

void tst_RecordAudioHandler::stopWhileTheRecorderStarts_data()
{
    QTest::addColumn<bool>("oneMessage");
    QTest::newRow("in the start's message") << true;
    QTest::newRow("right after the start") << false;
}

// A recording without a limit, stopped before arecord runs: it ends once it runs, and its one
// reply comes.
void tst_RecordAudioHandler::stopWhileTheRecorderStarts()
{
    QFETCH(bool, oneMessage);
    RecordBench bench;
    MessageCapture log("kandril");
    // A timeout of 0 passes -d 0, a recording without a limit, so only the stop can end it.
    QVariantMap start {{"start", true}, {"timeout", 0}};
    if (oneMessage)
        start.insert("stop", true);
    bench.broker.request(constants::RECORD_AUDIO_REQUEST, start);
    if (!oneMessage) {
        // Right after the start the process is still Starting, so the stop arrives before arecord
        // runs.
        QCOMPARE(bench.handler->process()->state(), QProcess::Starting);
        bench.broker.request(constants::RECORD_AUDIO_REQUEST, {{"stop", true}});
    }
    // The one reply comes after arecord has run and ended.
    QVERIFY(bench.waitForResponses(1, 10000));
    QCOMPARE(bench.handler->process()->state(), QProcess::NotRunning);
    // A 200 ms wait shows that no second reply follows.
    QTest::qWait(200);
    QCOMPARE(bench.responses().size(), 1);
}

void tst_RecordAudioHandler::aSecondStartIsRefused()
{
    RecordBench bench;
    bench.broker.request(constants::RECORD_AUDIO_REQUEST, {{"start", true}, {"timeout", 2.0}});
    // Keeps the first recording's file name to compare with after the second start.
    const QString first = bench.handler->state().file.fileName();
    QVERIFY(bench.waitForRecording());
    MessageCapture log("kandril");
    // A second start while the first recording runs.
    bench.broker.request(constants::RECORD_AUDIO_REQUEST, {{"start", true}, {"timeout", 1.0}});
    QCOMPARE(log.warnings().size(), 1);
    QVERIFY(log.warnings().first().contains("is refused"));
    // The process still has the first start's arguments: 2 s and the first file.
    QCOMPARE(bench.handler->process()->arguments(), (QStringList {"-d", "2", first}));

    QVERIFY(bench.waitForResponses(1));
    QCOMPARE(bench.handler->process()->state(), QProcess::NotRunning);
    // The only reply names the first file.
    QCOMPARE(bench.responses(), (QList<QVariantMap> {{{"file", first}}}));
    QVERIFY(QFileInfo(first).size() > wavHeader + bytesASecond);
    // The first file is in the recordings folder.
    QCOMPARE(
        QDir(recordings()).entryList({"record_*"}).filter(QFileInfo(first).fileName()).size(), 1);
}

void tst_RecordAudioHandler::aRecorderThatIsNotThere()
{
    QTemporaryDir empty;
    const QByteArray path = qgetenv("PATH");
    // An empty folder as PATH, so arecord cannot be found when the process starts.
    qputenv("PATH", QFile::encodeName(empty.path()));
    RecordBench bench;
    MessageCapture log("kandril");
    bench.broker.request(constants::RECORD_AUDIO_REQUEST, {{"start", true}, {"timeout", 1.0}});
    const bool answered = bench.waitForResponses(1, 5000);
    // PATH is restored before any check that could end the test early, so a failure does not leave
    // it empty for the tests that follow.
    qputenv("PATH", path);
    QVERIFY(answered);
    QCOMPARE(bench.responses().size(), 1);
    const QVariantMap response = bench.responses().first();
    // The file key is present as an empty string, and the error key gives the reason.
    QCOMPARE(response.value("file"), QVariant(QString()));
    QVERIFY2(response.value("error").toString().startsWith(
                 "the recorder \"arecord\" could not be started"),
        qPrintable(response.value("error").toString()));
    // The failed start writes one kandril warning.
    QCOMPARE(log.warnings().size(), 1);
    // No finish follows a start that did not happen.
    bench.broker.request(constants::RECORD_AUDIO_REQUEST, {{"stop", true}});
    QCoreApplication::processEvents();
    QCOMPARE(bench.responses().size(), 1);
}

void tst_RecordAudioHandler::aSoundServerThatIsNotThere()
{
    RecordBench bench;
    MessageCapture log("kandril");
    // `away` lives until the end of the test, across the whole recording attempt.
    NoSoundServer away;
    bench.broker.request(constants::RECORD_AUDIO_REQUEST, {{"start", true}, {"timeout", 1.0}});
    QVERIFY(bench.waitForResponses(1));
    const QVariantMap response = bench.responses().first();
    QCOMPARE(response.value("file"), QVariant(QString()));
    // In arecord's words.
    const QString error = response.value("error").toString();
    // The error quotes arecord's own message after the handler's prefix.
    QVERIFY2(error.startsWith("no recording was written: arecord: "), qPrintable(error));
    // No empty file is left behind in the recordings folder.
    QVERIFY(!QFile::exists(bench.handler->state().file.fileName()));
}

void tst_RecordAudioHandler::judgedByTheFile_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<bool>("named");
    QTest::addColumn<QString>("error");

    // The file decides the reply. Anything longer than the 44-byte header is named, whatever the
    // exit code and even after a crash. A header alone gives "the recording holds no sound", with
    // the recorder's stderr added after a colon. No file at all gives "no recording was written".
    QTest::newRow("a header alone, exit code 0")
        << "head -c 44 /dev/zero > \"$file\"" << false << "the recording holds no sound";
    QTest::newRow("a header alone, a last word")
        << "head -c 44 /dev/zero > \"$file\"; echo 'stopped early' >&2; exit 1" << false
        << "the recording holds no sound: stopped early";
    QTest::newRow("sound, exit code 1")
        << "head -c 100 /dev/zero > \"$file\"; exit 1" << true << "";
    QTest::newRow("sound, then a crash")
        << "head -c 100 /dev/zero > \"$file\"; kill -KILL $$" << true << "";
    QTest::newRow("no file, a crash") << "kill -SEGV $$" << false << "no recording was written";
}

void tst_RecordAudioHandler::judgedByTheFile()
{
    QFETCH(QString, script);
    QFETCH(bool, named);
    QFETCH(QString, error);
    QTemporaryDir programs;
    RecordBench bench;
    // The program is replaced before the start, so the script runs in arecord's place with the
    // same arguments.
    bench.handler->state().program = recorderScript(QDir(programs.path()), "recorder", script);
    MessageCapture log("kandril");
    bench.broker.request(constants::RECORD_AUDIO_REQUEST, {{"start", true}, {"timeout", 1.0}});
    QVERIFY(bench.waitForResponses(1));
    const QVariantMap response = bench.responses().first();
    // A named file gives a reply with the file alone and no warning; otherwise the file is empty,
    // the row's error is given, and one warning is written.
    if (named) {
        QCOMPARE(response, (QVariantMap {{"file", bench.handler->state().file.fileName()}}));
        QVERIFY(log.warnings().isEmpty());
    } else {
        QCOMPARE(response, (QVariantMap {{"file", QString()}, {"error", error}}));
        QCOMPARE(log.warnings().size(), 1);
    }
}

void tst_RecordAudioHandler::theHandlerDestroyedDuringARecording()
{
    RecordBench bench;
    bench.broker.request(constants::RECORD_AUDIO_REQUEST, {{"start", true}, {"timeout", 10.0}});
    QVERIFY(bench.waitForRecording());
    // Keeps the process id before the handler and its process are destroyed.
    const qint64 recorder = bench.handler->process()->processId();
    // Removes the handler while arecord is still recording for up to 10 s.
    bench.broker.remove(bench.handler);
    QCoreApplication::processEvents();
    // The handler's end publishes no reply.
    QVERIFY(bench.broker.published().isEmpty());
    // Ended and reaped.
    QCOMPARE(::kill(pid_t(recorder), 0), -1);
}

// A page's recording when the host rebuilds the handler set, and when it destroys the widget:
// the replies of the ended recordings never reach the page, nor a handler being deleted.
void tst_RecordAudioHandler::theHostRebuiltAndDestroyedDuringRecordings()
{
    PluginBench robot;
    ModuleBench dialogue;
    auto widget = std::make_unique<velkaron::test::InspectableKandril>();
    // Records every message the widget's proxy sends towards the page.
    QSignalSpy toPage(
        widget->findChild<kandril::KandrilProxy *>(), &kandril::KandrilProxy::message);
    // Counts record_*.wav files, because recordings from earlier tests stay in the folder;
    // `before` is the starting count.
    const auto recordingsNow
        = [] { return QDir(recordings()).entryList({"record_*.wav"}, QDir::Files).size(); };
    const int before = recordingsNow();

    // Installs the default handlers with the robot's plugin and the dialogue module; a request
    // published on the widget's broker then starts a recording.
    widget->defaultHandlers(robot.plugin.get(), dialogue.module.get());
    widget->brocker()->publish(
        kandril::Message(constants::RECORD_AUDIO_REQUEST, {{"start", true}, {"timeout", 10.0}}));
    // A new file in the folder shows that the first recording has started.
    QVERIFY(QTest::qWaitFor([&] { return recordingsNow() == before + 1; }, 20000));
    // Rebuilds the handler set while the first recording runs.
    widget->defaultHandlers(robot.plugin.get(), dialogue.module.get());

    widget->brocker()->publish(
        kandril::Message(constants::RECORD_AUDIO_REQUEST, {{"start", true}, {"timeout", 10.0}}));
    // The rebuilt handlers start a second recording.
    QVERIFY(QTest::qWaitFor([&] { return recordingsNow() == before + 2; }, 20000));
    // Destroys the widget during the second recording.
    widget.reset();
    QCoreApplication::processEvents();
    // None of the ended recordings' replies reached the page.
    QVERIFY(toPage.isEmpty());
}

VELKARON_WEBENGINE_TEST_MAIN(tst_RecordAudioHandler, [] {})

#include "tst_recordaudiohandler.moc"
