/*
 * Tests PlayExternalHandler by sending PLAY_EXTERNAL requests through a HandlerBench broker and
 * reading back the PLAY_STATUS events it publishes. InspectablePlayer reaches into the handler's
 * private data for its QMediaPlayer, so volume, state and media can be checked directly. PlayBench
 * registers the handler and starts recording statuses before any request is sent. tone() makes WAV
 * files in a temporary folder under the home and reuses them. Some statuses are published before a
 * request returns, and others arrive through the event loop, so tests either compare at once or
 * poll with qWaitFor for up to 20 s.
 */
#include "handlerbench.h"
#include "kandrilconstants.h"
#include "mediahome.h"
#include "messagecapture.h"
#include "playexternalhandler.h"
#include "playexternalhandler_p.h"
#include "soundserver.h"
#include "warningfreetest.h"

#include <QTemporaryDir>
#include <QtTest>

namespace constants = kandril::constants;
using kandril::PlayExternalHandler;
using velkaron::test::HandlerBench;
using velkaron::test::MessageCapture;
namespace mediahome = velkaron::test::mediahome;

namespace {

class InspectablePlayer : public PlayExternalHandler
{
public:
    using PlayExternalHandler::PlayExternalHandler;
    // Exposes the handler's own player so tests can see what it was given without going through
    // events.
    QMediaPlayer *player() const { return d_ptr->player; }
};

struct PlayBench : HandlerBench
{
    // The handler is built on the broker's object and registered with broker.add, which returns
    // it.
    PlayBench()
        : handler(broker.add(new InspectablePlayer(broker.get())))
    {
        // Recording starts before any request, so statuses published during the first request are
        // kept.
        broker.record(constants::PLAY_STATUS);
    }

    QStringList statuses() const
    {
        QStringList texts;
        // Keeps only the status field of each event, in the order the events were published.
        for (const QVariantMap &event : broker.on(constants::PLAY_STATUS))
            texts << event.value("status").toString();
        return texts;
    }

    InspectablePlayer *handler;
};

// A medium played through gives three statuses: playing, end of media reached, then stopped.
const QStringList playedToItsEnd {"PlayingState", "EndOfMedia", "StoppedState"};

} // namespace

/*
 * The playback handler with QtMultimedia's GStreamer back end on the private sound server,
 * playing WAV files made by ffmpeg in the robot's home: the volume asked for or 60, held to
 * 0..100; the player's progress and errors as events; a stop; nothing once the handler is
 * gone. Any other medium the page names is refused before the player sees it (streams over
 * HTTP play in tst_mediasettingspage, whose browser engine keeps leak detection off).
 */
class tst_PlayExternalHandler : public velkaron::test::WarningFreeTest
{
    Q_OBJECT

private slots:
    void initTestCase();

    void playsToItsEndAtTheVolumeAsked_data();
    void playsToItsEndAtTheVolumeAsked();
    void aVolumeAlonePlaysNothing();
    void aFileThatIsNoMediumIsAnError();
    void mediaOutsideTheHomeAreRefused_data();
    void mediaOutsideTheHomeAreRefused();
    void stopEndsThePlaying();
    void aStartAndAStopInOneMessage();
    void nothingIsPublishedOnceTheHandlerIsGone();

private:
    QUrl tone(const QString &name, double seconds);

    // In the robot's home: the page plays files of it only.
    QTemporaryDir m_media {QDir::home().filePath(QStringLiteral("media-XXXXXX"))};
};

void tst_PlayExternalHandler::initTestCase()
{
    WarningFreeTest::initTestCase();
    // The test media folder must exist in the home before any test asks for a medium.
    QVERIFY(m_media.isValid());
    QVERIFY(mediahome::create());
}

QUrl tst_PlayExternalHandler::tone(const QString &name, double seconds)
{
    const QString path = m_media.filePath(name);
    // A file of that name that already exists is reused, so long.wav is made once for the three
    // tests that play it. If makeTone fails the result is an empty URL, which
    // playsToItsEndAtTheVolumeAsked and stopEndsThePlaying check with isValid.
    if (!QFile::exists(path) && !velkaron::test::makeTone(path, seconds))
        return QUrl();
    return QUrl::fromLocalFile(path);
}

void tst_PlayExternalHandler::playsToItsEndAtTheVolumeAsked_data()
{
    QTest::addColumn<QVariantMap>("volume");
    QTest::addColumn<int>("played");

    // The volume is given as a double: 30 plays at 30, a missing volume at 60, 150 is held to 100
    // and -5 to 0.
    QTest::newRow("30") << QVariantMap {{"volume", 30.0}} << 30;
    QTest::newRow("none: 60") << QVariantMap {} << 60;
    QTest::newRow("150: 100") << QVariantMap {{"volume", 150.0}} << 100;
    QTest::newRow("-5: 0") << QVariantMap {{"volume", -5.0}} << 0;
}

void tst_PlayExternalHandler::playsToItsEndAtTheVolumeAsked()
{
    QFETCH(QVariantMap, volume);
    QFETCH(int, played);
    const QUrl url = tone(QStringLiteral("half-second.wav"), 0.5);
    QVERIFY(url.isValid());

    PlayBench bench;
    QVariantMap request = volume;
    request.insert("url", url.toString());
    bench.broker.request(constants::PLAY_EXTERNAL, request);
    // The volume is already set on the player when the request returns, before any playback event.
    QCOMPARE(bench.handler->player()->volume(), played);
    // Waits up to 20 s for three statuses; on a timeout the message lists the statuses that did
    // come.
    QVERIFY2(QTest::qWaitFor([&] { return bench.statuses().size() >= 3; }, 20000),
        qPrintable(bench.statuses().join(' ')));
    QCOMPARE(bench.statuses(), playedToItsEnd);
    // Playback events carry the status key and nothing else; only error events add more.
    for (const QVariantMap &event : bench.broker.on(constants::PLAY_STATUS))
        QCOMPARE(event.keys(), QStringList {"status"});
}

void tst_PlayExternalHandler::aVolumeAlonePlaysNothing()
{
    PlayBench bench;
    bench.broker.request(constants::PLAY_EXTERNAL, {{"volume", 30.0}});
    QCOMPARE(bench.handler->player()->state(), QMediaPlayer::StoppedState);
    // 100 is the player's own starting volume, so a request with a volume but no url leaves the
    // player untouched.
    QCOMPARE(bench.handler->player()->volume(), 100);
    // Whatever the player reports comes through the event loop.
    QCoreApplication::processEvents();
    QVERIFY(bench.broker.published().isEmpty());
}

void tst_PlayExternalHandler::aFileThatIsNoMediumIsAnError()
{
    QFile notes(m_media.filePath("notes.wav"));
    QVERIFY(notes.open(QIODevice::WriteOnly));
    notes.write("no sound in here\n");
    notes.close();

    PlayBench bench;
    // The back end's own warnings.
    MessageCapture log;
    bench.broker.request(
        constants::PLAY_EXTERNAL, {{"url", QUrl::fromLocalFile(notes.fileName()).toString()}});
    // Polls until an error status arrives, because the back end finds out only after trying to
    // read the file.
    QVERIFY(QTest::qWaitFor([&] { return bench.statuses().contains("error"); }, 20000));
    const QList<QVariantMap> events = bench.broker.on(constants::PLAY_STATUS);
    // The events and the statuses come from the same recorded list, so the position of "error" in
    // one finds its event in the other.
    const QVariantMap error = events.at(bench.statuses().indexOf("error"));
    QVERIFY(error.value("error").toInt() != int(QMediaPlayer::NoError));
    QVERIFY(!error.value("error_description").toString().isEmpty());
    // Three keys: status, error and error_description.
    QCOMPARE(error.size(), 3);
    QVERIFY(!bench.statuses().contains("EndOfMedia"));
    // Requires a back-end warning that starts with "QMediaPlayer::Error" followed by a word ending
    // in "Error"; on failure every captured line is printed.
    QVERIFY2(!log.texts().filter(QRegularExpression("^QMediaPlayer::Error \\w+Error ")).isEmpty(),
        qPrintable(log.texts().join('\n')));
}

void tst_PlayExternalHandler::mediaOutsideTheHomeAreRefused_data()
{
    QTest::addColumn<QString>("url");

    const auto file = [](const QString &path) { return QUrl::fromLocalFile(path).toString(); };
    const QString sip = mediahome::sipFolder();
    QTest::newRow("a file outside the home") << file(mediahome::outsideFile());
    QTest::newRow("the system's passwords") << "file:///etc/shadow";
    QTest::newRow("a hidden file") << file(mediahome::home() + "/.velkaron/secret.wav");
    // Each %2e%2e is an encoded "..", climbing from the sip folder back up to the home's hidden
    // folder.
    QTest::newRow("parent folders, encoded")
        << "file://" + sip + "/%2e%2e/%2e%2e/.velkaron/secret.wav";
    QTest::newRow("a link leading out") << file(sip + "/outside.wav");
    QTest::newRow("a FIFO") << file(sip + "/fifo.wav");
    QTest::newRow("a folder") << file(sip + "/folder.wav");
    QTest::newRow("a missing file") << file(sip + "/missing.wav");
    // A file URL with a host, naming a path on another machine.
    QTest::newRow("a file of another computer") << "file://elsewhere" + sip + "/hello.wav";
    QTest::newRow("a path without a scheme") << sip + "/hello.wav";
    QTest::newRow("a relative path") << "Music/sip/hello.wav";
    QTest::newRow("http without a host") << "http:hello.wav";
    QTest::newRow("ftp") << "ftp://127.0.0.1/hello.wav";
    QTest::newRow("a resource") << "qrc:/qtwebchannel/qwebchannel.js";
    QTest::newRow("data") << "data:audio/wav;base64,UklGRiQAAABXQVZF";
    // A GStreamer pipeline that would write a file into the home if it ran; the test checks that
    // written.wav does not appear.
    QTest::newRow("a pipeline writing a file")
        << "gst-pipeline: audiotestsrc num-buffers=20 ! wavenc ! filesink location="
            + mediahome::home() + "/written.wav";
    QTest::newRow("empty") << "";
}

// At once, with the error event of a medium that cannot be resolved; the player is untouched
// and nothing is opened.
void tst_PlayExternalHandler::mediaOutsideTheHomeAreRefused()
{
    QFETCH(QString, url);
    // Counts the readers of the FIFO row's file, so the test can see that it was never opened.
    mediahome::FifoWatch fifo;
    PlayBench bench;
    MessageCapture log("kandril");
    bench.broker.request(constants::PLAY_EXTERNAL, {{"url", url}, {"volume", 30.0}});

    // The error is published before the request returns, and it is the only status.
    QCOMPARE(bench.statuses(), QStringList {"error"});
    const QVariantMap error = bench.broker.on(constants::PLAY_STATUS).first();
    QCOMPARE(error.value("error").toInt(), int(QMediaPlayer::ResourceError));
    QVERIFY(!error.value("error_description").toString().isEmpty());
    QCOMPARE(error.size(), 3);
    // Each refusal writes exactly one kandril warning.
    QCOMPARE(log.warnings().size(), 1);
    // No media was set and the volume is still 100, so the requested 30 was not applied either.
    QVERIFY(bench.handler->player()->media().isNull());
    QCOMPARE(bench.handler->player()->volume(), 100);
    // Waits 200 ms so that any late status from the player would show up in the check below.
    QTest::qWait(200);
    QCOMPARE(bench.statuses(), QStringList {"error"});
    QCOMPARE(fifo.readers(), 0);
    QVERIFY(!QFile::exists(mediahome::home() + "/written.wav"));
}

void tst_PlayExternalHandler::stopEndsThePlaying()
{
    const QUrl url = tone(QStringLiteral("long.wav"), 30);
    QVERIFY(url.isValid());
    PlayBench bench;
    bench.broker.request(constants::PLAY_EXTERNAL, {{"url", url.toString()}});
    QVERIFY(QTest::qWaitFor([&] { return bench.statuses().contains("PlayingState"); }, 20000));
    // A request holding only stop, sent while the 30 s tone is playing.
    bench.broker.request(constants::PLAY_EXTERNAL, {{"stop", true}});
    QVERIFY(QTest::qWaitFor([&] { return bench.statuses().contains("StoppedState"); }, 20000));
    // No EndOfMedia comes between the two, so the stop cut the tone short.
    QCOMPARE(bench.statuses(), (QStringList {"PlayingState", "StoppedState"}));
}

void tst_PlayExternalHandler::aStartAndAStopInOneMessage()
{
    const QUrl url = tone(QStringLiteral("long.wav"), 30);
    PlayBench bench;
    // With url and stop in one message, the start is handled first and then the stop: both
    // statuses are published before the request returns.
    bench.broker.request(constants::PLAY_EXTERNAL, {{"url", url.toString()}, {"stop", true}});
    QCOMPARE(bench.handler->player()->state(), QMediaPlayer::StoppedState);
    QCOMPARE(bench.statuses(), (QStringList {"PlayingState", "StoppedState"}));
    QCoreApplication::processEvents();
    // The event loop brings no further status after the stop.
    QCOMPARE(bench.statuses(), (QStringList {"PlayingState", "StoppedState"}));
}

void tst_PlayExternalHandler::nothingIsPublishedOnceTheHandlerIsGone()
{
    const QUrl url = tone(QStringLiteral("long.wav"), 30);
    PlayBench bench;
    bench.broker.request(constants::PLAY_EXTERNAL, {{"url", url.toString()}});
    QVERIFY(QTest::qWaitFor([&] { return bench.statuses().contains("PlayingState"); }, 20000));
    // Removes the handler while it plays; the status recorded so far stays with the broker.
    bench.broker.remove(bench.handler);
    QCoreApplication::processEvents();
    // No status is published after the removal, not even a stop.
    QCOMPARE(bench.statuses(), QStringList {"PlayingState"});
}

QTEST_MAIN(tst_PlayExternalHandler)

#include "tst_playexternalhandler.moc"
