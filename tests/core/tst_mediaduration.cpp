/*
 * Tests velkaron::getDuration and velkaron::mediaPath. Local names resolve inside the Music,
 * Movies and Pictures folders and are measured with ffmpeg. URLs on the video host lead to one GET
 * to a local HTTP server, which the code reaches through the VELKARON_VIDEO_API_ENDPOINT variable.
 * initTestCase writes every media file and sets the host and endpoint once. init resets the key,
 * the recorded requests and the route before each row, so each test installs its own answer.
 * Expected values follow one convention: -1 means refused or failed, and 0 means no duration was
 * found.
 */
#include "localhttpserver.h"
#include "locations.h"
#include "mediaduration.h"
#include "messagecapture.h"
#include "outoftime.h"
#include "soundserver.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QUrlQuery>
#include <QtTest>

using velkaron::test::HttpRequest;
using velkaron::test::HttpResponse;
using velkaron::test::LocalHttpServer;
using velkaron::test::makeTone;

namespace {

const QString apiPath = QStringLiteral("/youtube/v3/videos");
const QString videoHost = QStringLiteral("video.test");
// Made up for the tests; as long as a real key.
const QString apiKey = QStringLiteral("test-key-0123456789abcdefghijklmnopqrst");

// How long the helper waits for ffmpeg to describe a file.
constexpr int ffmpegLimitMs = 5000;

// The name holds a quote, a semicolon, $() and &. If it ever reached a shell, a file named canary
// would appear in the working folder, and localNames checks that it never does.
const char shellCharactersName[] = "it's; touch canary $(touch canary) & x.wav";

// Builds the smallest API answer that has one item; for example, "PT1M" becomes
// items[0].contentDetails.duration "PT1M".
QByteArray apiAnswer(const QString &duration)
{
    return QStringLiteral("{\"items\":[{\"id\":\"x\",\"contentDetails\":{\"duration\":\"%1\"}}]}")
        .arg(duration)
        .toUtf8();
}

} // namespace

class TestMediaDuration : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void localNames_data();
    void localNames();
    void pathsStayInTheirFolder_data();
    void pathsStayInTheirFolder();
    void missingFfmpegGivesZero();

    void isoDurations_data();
    void isoDurations();
    void requestNamesTheVideo_data();
    void requestNamesTheVideo();
    void failedAndLateAnswers_data();
    void failedAndLateAnswers();
    void noRequestWithoutVideoOrKey_data();
    void noRequestWithoutVideoOrKey();

private:
    // Lives for the whole test case, so its listening port and the endpoint variable built from it
    // stay valid across rows.
    LocalHttpServer m_server;
    QString m_home;
};

void TestMediaDuration::initTestCase()
{
    const QString music = Locations::path(Locations::Music);
    const QString movies = Locations::path(Locations::Movies);
    const QString pictures = Locations::path(Locations::Pictures);
    m_home = Locations::path(Locations::Home);
    // The media files below are written straight into these folders, so each folder must already
    // exist.
    QVERIFY(QDir(music).exists() && QDir(movies).exists() && QDir(pictures).exists());

    QVERIFY(makeTone(music + QStringLiteral("/tone.wav"), 2.5));
    // both.wav in Music (2.0 s) and Movies (1.0 s) has a different length in each, so the measured
    // value shows which folder is searched first.
    QVERIFY(makeTone(music + QStringLiteral("/both.wav"), 2.0));
    QVERIFY(makeTone(movies + QStringLiteral("/both.wav"), 1.0));
    // shared.wav sits in Movies and Pictures; an expected 0.0 rather than 1.0 shows that the
    // Pictures copy is found first.
    QVERIFY(makeTone(movies + QStringLiteral("/shared.wav"), 1.0));
    QVERIFY(makeTone(pictures + QStringLiteral("/shared.wav"), 1.0));
    QVERIFY(makeTone(music + QLatin1Char('/') + QString::fromUtf8(shellCharactersName), 1.5));
    // outside.wav lies beside the media folders, not in them, so any name that reaches it must
    // give -1.
    QVERIFY(makeTone(m_home + QStringLiteral("/outside.wav"), 3.0));
    // Generates a 1.2 s test-pattern video with ffmpeg's lavfi source; a zero exit code means the
    // file was written.
    QVERIFY(QProcess::execute(QStringLiteral("ffmpeg"),
                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
                    QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                    QStringLiteral("testsrc=duration=1.2:size=160x120"), QStringLiteral("-pix_fmt"),
                    QStringLiteral("yuv420p"), movies + QStringLiteral("/clip.ogv")})
        == 0);
    // A still image whose ffmpeg description carries no duration, which the localNames row expects
    // to measure as 0.
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QVERIFY(picture.save(movies + QStringLiteral("/picture.png")));

    QVERIFY(m_server.listen());
    // Only URLs on this host, or its www form, are sent to the API; other hosts give 0 without a
    // request.
    qputenv("VELKARON_VIDEO_HOST", videoHost.toUtf8());
    qputenv("VELKARON_VIDEO_API_ENDPOINT", m_server.url(apiPath).toEncoded());
}

void TestMediaDuration::init()
{
    // Set before every row because noRequestWithoutVideoOrKey unsets it for one row.
    qputenv("VELKARON_VIDEO_API_KEY", apiKey.toUtf8());
    m_server.clearRequests();
    // Removing the route means a test sees only the answer it installs itself.
    m_server.removeRoute(apiPath);
}

void TestMediaDuration::localNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<double>("seconds");

    QTest::newRow("music file") << "tone.wav" << 2.5;
    QTest::newRow("movie file") << "clip.ogv" << 1.2;
    QTest::newRow("movies before music") << "both.wav" << 1.0;
    QTest::newRow("pictures before movies") << "shared.wav" << 0.0;
    QTest::newRow("no duration in the description") << "picture.png" << 0.0;
    QTest::newRow("shell characters are one argument") << shellCharactersName << 1.5;
    QTest::newRow("not found") << "missing.wav" << -1.0;
    // An empty name resolves to the folder itself (see pathsStayInTheirFolder), and a folder
    // measures as 0.
    QTest::newRow("empty names the pictures folder") << "" << 0.0;
    // The leading slash is joined under the folder, giving <folder>/etc/hostname, which does not
    // exist, so the result is -1.
    QTest::newRow("absolute path is joined") << "/etc/hostname" << -1.0;
    QTest::newRow("file URL is joined") << "file:///etc/hostname" << -1.0;
    QTest::newRow("back into the same folder") << "../Music/tone.wav" << 2.5;
    // The file exists next to the media folders; names may not leave their folder.
    QTest::newRow("leaving the folder") << "../outside.wav" << -1.0;
    QTest::newRow("leaving through a subfolder") << "Photo/../../outside.wav" << -1.0;
    // A remote URL on a host other than the video host gives 0 and sends no request.
    QTest::newRow("ordinary web page") << "http://example.com/tone.wav" << 0.0;
    QTest::newRow("remote in capitals") << "HTTPS://example.com/page" << 0.0;
}

void TestMediaDuration::localNames()
{
    QFETCH(QString, name);
    QFETCH(double, seconds);

    // Relative names must not resolve against the working folder, and a canary would be created
    // here.
    QVERIFY(QDir::setCurrent(m_home));
    const double measured = velkaron::test::askedAgainWhileOutOfTime<double>(
        ffmpegLimitMs, [&] { return velkaron::getDuration(QUrl(name)); });
    // Allows 0.05 s of slack; for example, clip.ogv at 1.2 passes for any measurement between 1.15
    // and 1.25.
    QVERIFY2(qAbs(measured - seconds) < 0.05,
        qPrintable(QStringLiteral("%1 instead of %2").arg(measured).arg(seconds)));
    QVERIFY(!QFile::exists(m_home + QStringLiteral("/canary")));
    // Local names never reach the API server.
    QCOMPARE(m_server.requests().size(), 0);
}

void TestMediaDuration::pathsStayInTheirFolder_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("inside"); // relative to the music folder; null: refused

    QTest::newRow("plain name") << "tone.wav"
                                << "tone.wav";
    QTest::newRow("missing files are not checked") << "missing.wav"
                                                   << "missing.wav";
    QTest::newRow("subfolder, cleaned") << "a/./b/../c.wav"
                                        << "a/c.wav";
    QTest::newRow("empty names the folder") << ""
                                            << "";
    QTest::newRow("absolute path is joined") << "/etc/hostname"
                                             << "etc/hostname";
    QTest::newRow("back into the same folder") << "../Music/tone.wav"
                                               << "tone.wav";
    QTest::newRow("leaving the folder") << "../outside.wav" << QString();
    QTest::newRow("leaving through a subfolder") << "a/../../outside.wav" << QString();
    // "../Musical" begins with the same characters as "Music", so a check that only compares text
    // prefixes would accept it; the path must be refused.
    QTest::newRow("a sibling sharing the prefix") << "../Musical/tone.wav" << QString();
}

void TestMediaDuration::pathsStayInTheirFolder()
{
    QFETCH(QString, name);
    QFETCH(QString, inside);
    const QString music = Locations::path(Locations::Music);
    // A null inside means refused and expects a null string, an empty one expects the folder
    // itself, and otherwise the folder plus the cleaned path; for example, "a/./b/../c.wav"
    // expects music + "/a/c.wav".
    const QString expected = inside.isNull() ? QString()
        : inside.isEmpty()                   ? music
                                             : music + QLatin1Char('/') + inside;
    QCOMPARE(velkaron::mediaPath(Locations::Music, name), expected);
}

void TestMediaDuration::missingFfmpegGivesZero()
{
    const QByteArray path = qgetenv("PATH");
    // Points PATH at a folder that does not exist, so ffmpeg cannot be started.
    qputenv("PATH", m_home.toUtf8() + "/no-programs-here");
    const double measured = velkaron::getDuration(QUrl(QStringLiteral("tone.wav")));
    // Restored before QCOMPARE, because a failed comparison returns at once and would leave PATH
    // broken for later tests.
    qputenv("PATH", path);
    QCOMPARE(measured, 0.0);
}

void TestMediaDuration::isoDurations_data()
{
    QTest::addColumn<QString>("duration");
    QTest::addColumn<double>("seconds");

    QTest::newRow("hours, minutes, seconds") << "PT1H2M3S" << 3723.0;
    QTest::newRow("fractional seconds") << "PT45.5S" << 45.5;
    // 1 day plus 2 hours: 86400 + 7200 = 93600.
    QTest::newRow("days and hours") << "P1DT2H" << 93600.0;
    // Durations with no T part give 0, as do P1D and P0D below.
    QTest::newRow("month without time part") << "P1M" << 0.0;
    // A month counts as a twelfth of a 31556926-second year: 31556926 / 12 ≈ 2629743.83.
    QTest::newRow("month with time part") << "P1MT0S" << 2629743.83;
    QTest::newRow("year and minutes") << "P1YT4M" << 31556926.0 + 240.0;
    QTest::newRow("whole day") << "P1D" << 0.0;
    QTest::newRow("live stream") << "P0D" << 0.0;
    QTest::newRow("not a duration") << "4:13" << 0.0;
}

void TestMediaDuration::isoDurations()
{
    QFETCH(QString, duration);
    QFETCH(double, seconds);

    m_server.route(apiPath, HttpResponse::json(apiAnswer(duration)));
    // Collects every message logged while the capture is alive, so the key check below covers the
    // whole call.
    velkaron::test::MessageCapture capture;
    const double result
        = velkaron::getDuration(QUrl(QStringLiteral("https://www.video.test/watch?v=abc123")));
    QVERIFY2(qAbs(result - seconds) < 1e-6, qPrintable(QString::number(result, 'f', 6)));
    QCOMPARE(m_server.requestCount(apiPath), 1);
    // The request URL carries the key: nothing may log it.
    for (const auto &message : capture.messages())
        QVERIFY2(!message.text.contains(apiKey), qPrintable(message.text));
}

void TestMediaDuration::requestNamesTheVideo_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("id");

    QTest::newRow("query item v") << "https://www.video.test/watch?list=7&v=abc123&t=5"
                                  << "abc123";
    QTest::newRow("short link") << "https://video.test/xyz789"
                                << "xyz789";
    QTest::newRow("last path part, query dropped") << "http://video.test/embed/e1?list=7"
                                                   << "e1";
    // %26 and %3D are decoded only after the query is split, so the id keeps "&key=x" and adds no
    // second key item.
    QTest::newRow("encoded delimiters stay in the id") << "https://video.test/watch?v=a%26key%3Dx"
                                                       << "a&key=x";
}

void TestMediaDuration::requestNamesTheVideo()
{
    QFETCH(QString, url);
    QFETCH(QString, id);

    m_server.route(apiPath, HttpResponse::json(apiAnswer(QStringLiteral("PT4M13S"))));
    // PT4M13S is 4 × 60 + 13 = 253 seconds.
    QCOMPARE(velkaron::getDuration(QUrl(url)), 253.0);

    const QList<HttpRequest> requests = m_server.requests();
    QCOMPARE(requests.size(), 1);
    const HttpRequest &request = requests.first();
    QCOMPARE(request.method, QByteArray("GET"));
    QCOMPARE(request.path(), apiPath);
    const QUrlQuery query(QUrl::fromEncoded(request.target));
    // Items must arrive in exactly this order (id, key, part) with these decoded values.
    const QList<QPair<QString, QString>> expected {{QStringLiteral("id"), id},
        {QStringLiteral("key"), apiKey},
        {QStringLiteral("part"), QStringLiteral("contentDetails")}};
    QCOMPARE(query.queryItems(QUrl::FullyDecoded), expected);
    // The API request must carry exactly this browser User-Agent string.
    QCOMPARE(request.header("User-Agent"),
        QByteArray("Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) "
                   "Chrome/49.0.2623.110 Safari/537.36"));
}

void TestMediaDuration::failedAndLateAnswers_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("headerDelayMs");
    QTest::addColumn<int>("stallAfter");
    QTest::addColumn<double>("seconds");

    const QByteArray minute = apiAnswer(QStringLiteral("PT1M"));
    // A non-200 status gives -1, while a 200 answer whose content gives no duration gives 0.
    QTest::newRow("forbidden") << 403 << QByteArray("{\"error\":{}}") << 0 << -1 << -1.0;
    QTest::newRow("server error") << 500 << QByteArray() << 0 << -1 << -1.0;
    QTest::newRow("unknown video") << 200 << QByteArray("{\"items\":[]}") << 0 << -1 << 0.0;
    QTest::newRow("not JSON") << 200 << QByteArray("<html>busy</html>") << 0 << -1 << 0.0;
    // The headers arrive only after 3000 ms, well past the one-second limit, so the call gives up
    // with 0.
    QTest::newRow("answer after the time limit") << 200 << minute << 3000 << -1 << 0.0;
    // The server stalls partway through the body, after the point set by stallAfter; the call must
    // still return 0 within the limit.
    QTest::newRow("body stalls") << 200 << minute << 0 << 20 << 0.0;
}

void TestMediaDuration::failedAndLateAnswers()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(int, headerDelayMs);
    QFETCH(int, stallAfter);
    QFETCH(double, seconds);

    HttpResponse response = HttpResponse::json(body);
    response.status = status;
    response.headerDelayMs = headerDelayMs;
    response.stallAfter = stallAfter;
    m_server.route(apiPath, response);
    QElapsedTimer elapsed;
    elapsed.start();
    QCOMPARE(
        velkaron::getDuration(QUrl(QStringLiteral("https://video.test/watch?v=late"))), seconds);
    // A call never waits for an answer much past its one second.
    QVERIFY2(elapsed.elapsed() < 2900, qPrintable(QString::number(elapsed.elapsed())));
    QCOMPARE(m_server.requestCount(apiPath), 1);
}

void TestMediaDuration::noRequestWithoutVideoOrKey_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("withKey");
    QTest::addColumn<double>("seconds");

    // With no key there is nothing to send, so the call gives -1 and makes no request.
    QTest::newRow("no key set") << "https://video.test/watch?v=abc" << false << -1.0;
    // An empty path and an empty or missing v leave no id, which also gives -1.
    QTest::newRow("no id after the slash") << "https://video.test/" << true << -1.0;
    QTest::newRow("empty v and no path") << "https://video.test/?v=" << true << -1.0;
    // A watch URL on another host gives 0, not -1, since it is not a video-host URL at all.
    QTest::newRow("other site") << "https://example.com/watch?v=abc" << true << 0.0;
}

void TestMediaDuration::noRequestWithoutVideoOrKey()
{
    QFETCH(QString, url);
    QFETCH(bool, withKey);
    QFETCH(double, seconds);

    if (!withKey)
        qunsetenv("VELKARON_VIDEO_API_KEY");
    m_server.route(apiPath, HttpResponse::json(apiAnswer(QStringLiteral("PT1M"))));
    QCOMPARE(velkaron::getDuration(QUrl(url)), seconds);
    // The installed route is never hit in any of these rows.
    QCOMPARE(m_server.requests().size(), 0);
}

// Runs without a GUI application object; the QImage saved in initTestCase needs none.
QTEST_GUILESS_MAIN(TestMediaDuration)
#include "tst_mediaduration.moc"
