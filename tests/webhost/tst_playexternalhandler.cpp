/*
 * Each test builds a PlayBench: a HandlerBench whose broker carries an InspectablePlayer and which
 * records PLAY_STATUS messages. A test sends PLAY_EXTERNAL maps and reads back the statuses
 * published in reply. tone makes each WAV once into a shared temporary directory and reuses it by
 * name. Most player states arrive through the event loop, so the tests wait with QTest::qWaitFor,
 * up to 20 seconds, before comparing.
 */
#include "handlerbench.h"
#include "kandrilconstants.h"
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

namespace {

// Exposes the handler's private QMediaPlayer through d_ptr so tests can read its volume and state
// directly.
class InspectablePlayer : public PlayExternalHandler
{
public:
    using PlayExternalHandler::PlayExternalHandler;
    QMediaPlayer *player() const { return d_ptr->player; }
};

struct PlayBench : HandlerBench
{
    // The handler is made on the bench's broker; listen makes the bench record PLAY_STATUS, which
    // replies then returns.
    PlayBench()
        : handler(add(new InspectablePlayer(&broker)))
    {
        listen(constants::PLAY_STATUS);
    }

    // The status text of each recorded event, in the order they came.
    QStringList statuses() const
    {
        QStringList texts;
        for (const QVariantMap &event : replies(constants::PLAY_STATUS))
            texts << event.value("status").toString();
        return texts;
    }

    // A raw pointer kept for inspection; nothingIsPublishedOnceTheHandlerIsGone deletes the
    // handler itself.
    InspectablePlayer *handler;
};

// A file played to its end reports these three statuses in this order.
const QStringList playedToItsEnd {"PlayingState", "EndOfMedia", "StoppedState"};

} // namespace

/*
 * The playback handler with QtMultimedia's GStreamer back end on the private sound server,
 * playing WAV files made by ffmpeg: the volume asked for or 60, held to 0..100; the player's
 * progress and errors as events; a stop; nothing once the handler is gone.
 */
class tst_PlayExternalHandler : public velkaron::test::WarningFreeTest
{
    Q_OBJECT

private slots:
    void initTestCase();

    void playsToItsEndAtTheVolumeAsked_data();
    void playsToItsEndAtTheVolumeAsked();
    void aVolumeAlonePlaysNothing();
    void aMissingFileIsAnError();
    void stopEndsThePlaying();
    void aStartAndAStopInOneMessage();
    void nothingIsPublishedOnceTheHandlerIsGone();

private:
    QUrl tone(const QString &name, double seconds);

    QTemporaryDir m_media;
};

void tst_PlayExternalHandler::initTestCase()
{
    WarningFreeTest::initTestCase();
    QVERIFY(m_media.isValid());
}

QUrl tst_PlayExternalHandler::tone(const QString &name, double seconds)
{
    // A file that already exists is reused. If it cannot be made, the result is an empty QUrl,
    // which callers reject with isValid.
    const QString path = m_media.filePath(name);
    if (!QFile::exists(path) && !velkaron::test::makeTone(path, seconds))
        return QUrl();
    return QUrl::fromLocalFile(path);
}

void tst_PlayExternalHandler::playsToItsEndAtTheVolumeAsked_data()
{
    QTest::addColumn<QVariantMap>("volume");
    QTest::addColumn<int>("played");

    // 150 is held to 100 and -5 to 0; without a volume key the player plays at 60.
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
    bench.send(constants::PLAY_EXTERNAL, request);
    // The volume is already set when send returns, before any status arrives.
    QCOMPARE(bench.handler->player()->volume(), played);
    // Waits for three statuses and shows those seen so far if it times out.
    QVERIFY2(QTest::qWaitFor([&] { return bench.statuses().size() >= 3; }, 20000),
        qPrintable(bench.statuses().join(' ')));
    QCOMPARE(bench.statuses(), playedToItsEnd);
    // Every status event carries the status key and nothing else.
    for (const QVariantMap &event : bench.replies(constants::PLAY_STATUS))
        QCOMPARE(event.keys(), QStringList {"status"});
}

void tst_PlayExternalHandler::aVolumeAlonePlaysNothing()
{
    PlayBench bench;
    // Without a url nothing plays, and the volume stays at the player's 100; the volume alone is
    // not applied.
    bench.send(constants::PLAY_EXTERNAL, {{"volume", 30.0}});
    QCOMPARE(bench.handler->player()->state(), QMediaPlayer::StoppedState);
    QCOMPARE(bench.handler->player()->volume(), 100);
    // Whatever the player reports comes through the event loop.
    QCoreApplication::processEvents();
    // Nothing at all is published, not even a status.
    QVERIFY(bench.published.isEmpty());
}

void tst_PlayExternalHandler::aMissingFileIsAnError()
{
    PlayBench bench;
    // The back end's own warnings.
    MessageCapture log;
    bench.send(constants::PLAY_EXTERNAL,
        {{"url", QUrl::fromLocalFile(m_media.filePath("missing.wav")).toString()}});
    QVERIFY(QTest::qWaitFor([&] { return bench.statuses().contains("error"); }, 20000));
    const QList<QVariantMap> events = bench.replies(constants::PLAY_STATUS);
    // The event whose status is "error".
    const QVariantMap error = events.at(bench.statuses().indexOf("error"));
    // The error event has three keys: the status, the QMediaPlayer error number and a non-empty
    // description.
    QCOMPARE(error.value("error").toInt(), int(QMediaPlayer::ResourceError));
    QVERIFY(!error.value("error_description").toString().isEmpty());
    QCOMPARE(error.size(), 3);
    QVERIFY(!bench.statuses().contains("EndOfMedia"));
    // The back end's own warning names the resource error.
    QVERIFY(log.texts().contains("QMediaPlayer::Error ResourceError \"Resource not found.\""));
}

void tst_PlayExternalHandler::stopEndsThePlaying()
{
    const QUrl url = tone(QStringLiteral("long.wav"), 30);
    QVERIFY(url.isValid());
    PlayBench bench;
    bench.send(constants::PLAY_EXTERNAL, {{"url", url.toString()}});
    QVERIFY(QTest::qWaitFor([&] { return bench.statuses().contains("PlayingState"); }, 20000));
    // A message holding only stop ends the playing; the statuses go straight from PlayingState to
    // StoppedState with no EndOfMedia.
    bench.send(constants::PLAY_EXTERNAL, {{"stop", true}});
    QVERIFY(QTest::qWaitFor([&] { return bench.statuses().contains("StoppedState"); }, 20000));
    QCOMPARE(bench.statuses(), (QStringList {"PlayingState", "StoppedState"}));
}

void tst_PlayExternalHandler::aStartAndAStopInOneMessage()
{
    const QUrl url = tone(QStringLiteral("long.wav"), 30);
    PlayBench bench;
    // With both keys in one message, the start and then the stop are handled inside send: the
    // player is stopped and both statuses are published before it returns.
    bench.send(constants::PLAY_EXTERNAL, {{"url", url.toString()}, {"stop", true}});
    QCOMPARE(bench.handler->player()->state(), QMediaPlayer::StoppedState);
    QCOMPARE(bench.statuses(), (QStringList {"PlayingState", "StoppedState"}));
    // Events handled later add no further status.
    QCoreApplication::processEvents();
    QCOMPARE(bench.statuses(), (QStringList {"PlayingState", "StoppedState"}));
}

void tst_PlayExternalHandler::nothingIsPublishedOnceTheHandlerIsGone()
{
    const QUrl url = tone(QStringLiteral("long.wav"), 30);
    PlayBench bench;
    bench.send(constants::PLAY_EXTERNAL, {{"url", url.toString()}});
    QVERIFY(QTest::qWaitFor([&] { return bench.statuses().contains("PlayingState"); }, 20000));
    // The handler is unsubscribed and deleted while playing; after that no status comes, not even
    // StoppedState.
    bench.broker.unSubscribe(constants::PLAY_EXTERNAL, bench.handler);
    delete bench.handler;
    QCoreApplication::processEvents();
    QCOMPARE(bench.statuses(), QStringList {"PlayingState"});
}

// A full application, since the handler drives QtMultimedia.
QTEST_MAIN(tst_PlayExternalHandler)

#include "tst_playexternalhandler.moc"
