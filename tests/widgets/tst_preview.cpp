/*
 * Tests the preview dialog and its viewers against real media and served pages. initTestCase makes
 * every file once with ffmpeg in a temporary folder, starts a local HTTP server and shows the
 * shared parent window. init clears the video-site environment variables that some tests set.
 * cleanup flushes deferred deletions, so the viewers of one test are gone before the next one
 * starts. Most tests go through openPreview and viewerOf: they open a preview, find the viewer
 * inside the frame named player, and then check its class, size, flags, timers or media players.
 * The video-site tests drive the duration lookup through those variables and through routes they
 * add to the server.
 */
#include "animationviewer.h"
#include "audioviewer.h"
#include "errorviewer.h"
#include "imageprobe.h"
#include "localhttpserver.h"
#include "locations.h"
#include "mediafiles.h"
#include "outoftime.h"
#include "pictureviewer.h"
#include "preview.h"
#include "promoitem.h"
#include "videoviewer.h"
#include "webbrowsermodule.h"
#include "webenginetestmain.h"
#include "webviewer.h"

#include <QFrame>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QLabel>
#include <QMediaPlayer>
#include <QMovie>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QQuickItem>
#include <QQuickWidget>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <climits>

using velkaron::test::HttpResponse;
using velkaron::test::LocalHttpServer;

class TestPreview : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void viewerChoice_data();
    void viewerChoice();
    void showingLeavesFilePermissions();
    void hidingDiscardsTheViewer();
    void endOfContent_data();
    void endOfContent();
    void videoViewerReportsTheEndOnce();
    void autohideSettingsTakeEffectAtOnce();
    void volumeReachesThePlayers_data();
    void volumeReachesThePlayers();
    void webViewerFlags_data();
    void webViewerFlags();
    void hiddenDuringDurationLookup();
    void deletedDuringDurationLookup_data();
    void deletedDuringDurationLookup();
    void previewWithoutParent();
    void destroyingAPlayingPreview();
    void promoItemFitsAndCentres_data();
    void promoItemFitsAndCentres();
    void viewersStopWhatTheyShow();

private:
    // Gives the path of a name inside the temporary folder; the file need not exist yet.
    QString file(const QString &name) const;
    // Writes the named file into the temporary folder through the shared media helper, using the
    // ffmpeg input and codec arguments given.
    bool makeMedia(const QStringList &ffmpegArguments, const QString &name);
    // The defaults, auto-hide off and 20 s, suit tests that only look at which viewer was chosen.
    Preview *openPreview(const QUrl &url, bool autohide = false, quint64 timeout = 20000);
    PromoViewerBase *viewerOf(Preview *preview) const;

    // Holds every generated file for the run; QTemporaryDir removes the folder when the test
    // object is destroyed.
    QTemporaryDir m_folder;
    // Serves /page and /picture.png for the whole run; tests that need a video-site answer add
    // their own API route.
    LocalHttpServer m_server;
    // Parent of every preview made by openPreview; it is created at 1280 x 800 and exposed before
    // any test runs.
    QWidget *m_window = nullptr;
};

QString TestPreview::file(const QString &name) const
{
    return m_folder.filePath(name);
}

bool TestPreview::makeMedia(const QStringList &ffmpegArguments, const QString &name)
{
    return velkaron::test::makeMedia(ffmpegArguments, file(name));
}

// Builds the media once for all tests: a 0.6 s sine tone and a 1 s, 160 x 120 test pattern at 10
// frames per second, each encoded into the formats that viewerChoice maps to different viewers.
// Every step is a QVERIFY, so a missing encoder fails the whole case here rather than some later
// test.
void TestPreview::initTestCase()
{
    QVERIFY(m_folder.isValid());
    const QStringList sine = {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
        QStringLiteral("sine=frequency=440:duration=0.6")};
    const QStringList clip = {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
        QStringLiteral("testsrc=duration=1:size=160x120:rate=10")};
    QVERIFY(makeMedia(sine, QStringLiteral("tone.wav")));
    QVERIFY(makeMedia(sine + QStringList {QStringLiteral("-c:a"), QStringLiteral("libmp3lame")},
        QStringLiteral("tone.mp3")));
    QVERIFY(makeMedia(clip + QStringList {QStringLiteral("-c:v"), QStringLiteral("libtheora")},
        QStringLiteral("clip.ogv")));
    QVERIFY(makeMedia(clip
            + QStringList {QStringLiteral("-c:v"), QStringLiteral("libx264"),
                QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p")},
        QStringLiteral("clip.mp4")));
    QVERIFY(makeMedia(clip, QStringLiteral("anim.gif")));

    // A solid 320 x 200 picture; later tests open it as picture content and copy it for the
    // permission check.
    QImage picture(320, 200, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    QVERIFY(picture.save(file(QStringLiteral("picture.png"))));
    // A minimal SVG written by hand, since it needs no ffmpeg.
    QFile svg(file(QStringLiteral("picture.svg")));
    QVERIFY(svg.open(QIODevice::WriteOnly));
    svg.write("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" height=\"20\">"
              "<rect width=\"40\" height=\"20\" fill=\"teal\"/></svg>");
    svg.close();
    // Text in no picture format, used both as content no viewer can show and as a PromoItem file
    // that fails to load.
    QFile text(file(QStringLiteral("notes.txt")));
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("plain words, not a picture\n");
    text.close();
    // An existing directory, which the preview must turn down just like a missing file.
    QVERIFY(QDir(m_folder.path()).mkdir(QStringLiteral("folder")));

    // A one-second clip named relative to the movies folder has a duration of its own.
    QVERIFY(QFile::copy(file(QStringLiteral("clip.ogv")),
        QDir(Locations::path(Locations::Movies)).filePath("promo.ogv")));

    // The _data functions build URLs from m_server.url(), and QtTest calls them after
    // initTestCase, so the server is already listening by then.
    QVERIFY(m_server.listen());
    m_server.route(QStringLiteral("/page"),
        HttpResponse::html("<html><body style=\"background:teal\">page</body></html>"));
    // The body is empty, but the path ends in .png; viewerChoice uses it to show that a web
    // address goes to the web viewer whatever it names.
    m_server.route(QStringLiteral("/picture.png"), HttpResponse::ok("", "image/png"));

    // One shared, exposed parent, so each dialog opens over a window that is already shown.
    m_window = new QWidget;
    m_window->resize(1280, 800);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
}

// The video-site tests set these three variables; clearing them before each test keeps a leftover
// endpoint from changing how another test's web URLs are handled.
void TestPreview::init()
{
    qunsetenv("VELKARON_VIDEO_HOST");
    qunsetenv("VELKARON_VIDEO_API_ENDPOINT");
    qunsetenv("VELKARON_VIDEO_API_KEY");
}

// Runs after each test, including failed ones, so a viewer still waiting for deletion after a
// failed check does not outlive its test.
void TestPreview::cleanup()
{
    // Viewers are deleted once the signal that closed their preview has returned.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Opens a preview over the shared window with 800 x 600 content, which leaves 796 x 596 for the
// viewer. With WA_DeleteOnClose cleared, the caller owns the object, holds it in a unique_ptr or
// deletes it itself. open() comes after every setting, because the tests read the viewer as soon
// as it returns.
Preview *TestPreview::openPreview(const QUrl &url, bool autohide, quint64 timeout)
{
    auto *preview = new Preview(m_window);
    preview->setAttribute(Qt::WA_DeleteOnClose, false);
    preview->setContentSize(800, 600);
    preview->setTitle(QStringLiteral("Promo"));
    preview->setContentUrl(url);
    preview->setAutohideEnabled(autohide);
    preview->setAutohideTimeout(timeout);
    preview->open();
    return preview;
}

// Finds the viewer as the direct PromoViewerBase child of the frame named player, ignoring
// anything nested deeper. It returns nullptr when there is no such frame or no viewer in it.
PromoViewerBase *TestPreview::viewerOf(Preview *preview) const
{
    auto *frame = preview->findChild<QFrame *>(QStringLiteral("player"));
    return frame ? frame->findChild<PromoViewerBase *>(QString(), Qt::FindDirectChildrenOnly)
                 : nullptr;
}

// Maps each kind of URL to the class name the preview must pick. A web address goes to WebViewer
// even when its path names a picture. A qrc resource shows as a picture when it exists and as an
// error when it does not. A text file, a directory and a missing file all end in ErrorViewer.
void TestPreview::viewerChoice_data()
{
    QTest::addColumn<QUrl>("url");
    QTest::addColumn<QByteArray>("viewer");

    // Builds file URLs in the temporary folder; the folder is valid here, since this data function
    // runs after initTestCase.
    const auto local
        = [this](const char *name) { return QUrl::fromLocalFile(file(QString::fromLatin1(name))); };
    QTest::newRow("web address naming a picture")
        << m_server.url(QStringLiteral("/picture.png")) << QByteArray("WebViewer");
    QTest::newRow("resource picture")
        << QUrl(QStringLiteral("qrc:/libvelkaronwidgets/images/wifi/white/1.png"))
        << QByteArray("PictureViewer");
    QTest::newRow("missing resource")
        << QUrl(QStringLiteral("qrc:/libvelkaronwidgets/none.png")) << QByteArray("ErrorViewer");
    // A bare name with no scheme goes to the web viewer, unlike a file URL for the same clip.
    QTest::newRow("name without scheme")
        << QUrl(QStringLiteral("clip.mp4")) << QByteArray("WebViewer");
    QTest::newRow("gif") << local("anim.gif") << QByteArray("AnimationViewer");
    QTest::newRow("png") << local("picture.png") << QByteArray("PictureViewer");
    QTest::newRow("svg") << local("picture.svg") << QByteArray("PictureViewer");
    QTest::newRow("ogv") << local("clip.ogv") << QByteArray("VideoViewer");
    QTest::newRow("mp4") << local("clip.mp4") << QByteArray("VideoViewer");
    QTest::newRow("wav") << local("tone.wav") << QByteArray("AudioViewer");
    QTest::newRow("mp3") << local("tone.mp3") << QByteArray("AudioViewer");
    QTest::newRow("text") << local("notes.txt") << QByteArray("ErrorViewer");
    QTest::newRow("folder") << local("folder") << QByteArray("ErrorViewer");
    QTest::newRow("missing file") << local("missing.png") << QByteArray("ErrorViewer");
}

// Compares the class by its meta-object name, so even a subclass of the expected viewer fails the
// row. The viewer must also keep the exact URL it was given.
void TestPreview::viewerChoice()
{
    QFETCH(QUrl, url);
    QFETCH(QByteArray, viewer);

    std::unique_ptr<Preview> preview(openPreview(url));
    QVERIFY(preview->isVisible());
    PromoViewerBase *shown = viewerOf(preview.get());
    QVERIFY(shown);
    QCOMPARE(QByteArray(shown->metaObject()->className()), viewer);
    QCOMPARE(shown->contentUrl(), url);
    // Content size 800 x 600: the viewer gets 4 pixels less each way.
    QCOMPARE(shown->size(), QSize(796, 596));
    // Closes the preview through accept(), the same path a user's close takes, before the
    // unique_ptr deletes it.
    preview->accept();
}

// Opening a picture must leave its permissions alone. The copy is set to owner-only read and
// write, shown and closed, and its permissions are then read back unchanged.
void TestPreview::showingLeavesFilePermissions()
{
    const QString path = file(QStringLiteral("private.png"));
    QVERIFY(QFile::copy(file(QStringLiteral("picture.png")), path));
    const QFile::Permissions ownerOnly
        = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser;
    QVERIFY(QFile::setPermissions(path, ownerOnly));

    std::unique_ptr<Preview> preview(openPreview(QUrl::fromLocalFile(path)));
    QVERIFY(qobject_cast<PictureViewer *>(viewerOf(preview.get())));
    preview->accept();
    QCOMPARE(QFile::permissions(path), ownerOnly);
}

// Uses the audio viewer because its QMediaPlayer has a state to watch. Hiding must stop playback
// at once, while the viewer itself is deleted later; QTRY_VERIFY spins the event loop until the
// QPointer first turns null. Opening again must build a fresh viewer of the same kind.
void TestPreview::hidingDiscardsTheViewer()
{
    std::unique_ptr<Preview> preview(
        openPreview(QUrl::fromLocalFile(file(QStringLiteral("tone.wav")))));
    QPointer<PromoViewerBase> first = viewerOf(preview.get());
    QVERIFY(first);
    auto *player = first->findChild<QMediaPlayer *>();
    QVERIFY(player);
    // QTRY is needed because playback starts asynchronously.
    QTRY_COMPARE(player->state(), QMediaPlayer::PlayingState);

    preview->hide();
    // Stopped at once, deleted once control is back in the event loop.
    QCOMPARE(player->state(), QMediaPlayer::StoppedState);
    // Until the deferred deletion runs, the viewer may still be found, but it must no longer be
    // shown.
    QVERIFY(!viewerOf(preview.get()) || viewerOf(preview.get())->isHidden());
    QTRY_VERIFY(!first);

    preview->open();
    PromoViewerBase *second = viewerOf(preview.get());
    QVERIFY(second);
    QVERIFY(qobject_cast<AudioViewer *>(second));
    preview->hide();
}

// The columns are whether auto-hide is on, its time in ms, and whether the preview is expected to
// close by itself.
void TestPreview::endOfContent_data()
{
    QTest::addColumn<QUrl>("url");
    QTest::addColumn<bool>("autohide");
    QTest::addColumn<int>("timeout");
    QTest::addColumn<bool>("closes");

    const QUrl audio = QUrl::fromLocalFile(file(QStringLiteral("tone.wav")));
    const QUrl video = QUrl::fromLocalFile(file(QStringLiteral("clip.ogv")));
    const QUrl picture = QUrl::fromLocalFile(file(QStringLiteral("picture.png")));
    // Auto-hide times far beyond the content prove that the content's end closed the preview.
    QTest::newRow("audio, auto-hide on") << audio << true << 600000 << true;
    QTest::newRow("audio, auto-hide off") << audio << false << 300 << false;
    QTest::newRow("video, auto-hide on") << video << true << 600000 << true;
    QTest::newRow("video, auto-hide off") << video << false << 300 << false;
    // Pictures and pages are closed by the auto-hide time; endOfContent then checks that at least
    // 300 ms passed when the viewer does not finish by itself.
    QTest::newRow("picture, auto-hide time") << picture << true << 300 << true;
    QTest::newRow("picture, auto-hide off") << picture << false << 300 << false;
    QTest::newRow("web page without duration, auto-hide time")
        << m_server.url(QStringLiteral("/page")) << true << 300 << true;
    // A bare name found in the movies folder, where initTestCase copied it, so the web viewer has
    // a one-second duration to end on.
    QTest::newRow("web viewer with the duration of a named clip")
        << QUrl(QStringLiteral("promo.ogv")) << true << 600000 << true;
}

// The viewer's FinishesItself flag decides which branch applies to rows that do not close. The
// clock restarts inside each attempt, so time spent on a retried lookup does not count toward the
// auto-hide check.
void TestPreview::endOfContent()
{
    QFETCH(QUrl, url);
    QFETCH(bool, autohide);
    QFETCH(int, timeout);
    QFETCH(bool, closes);

    QElapsedTimer clock;
    // The web viewer looks a named clip's duration up with ffmpeg, which has 5 s to answer:
    // opened again when a busy machine used them up.
    Preview *opened = nullptr;
    // Each retry deletes the preview from the failed attempt before opening a new one; on the
    // first call opened is null, and deleting null does nothing.
    std::unique_ptr<Preview> preview(velkaron::test::askedAgainWhileOutOfTime<Preview *>(5000, [&] {
        delete opened;
        clock.start();
        opened = openPreview(url, autohide, quint64(timeout));
        return opened;
    }));
    // The spies come after opening. That is early enough, because every row's close takes at least
    // 300 ms or the length of its content.
    QSignalSpy accepted(preview.get(), &QDialog::accepted);
    QPointer<PromoViewerBase> viewer = viewerOf(preview.get());
    QVERIFY(viewer);
    QSignalSpy finished(viewer.data(), &PromoViewerBase::finished);
    // The flag is read once, while the viewer is alive; the closing branch later waits for that
    // viewer to be deleted.
    const bool finishesItself = viewer->flags() & PromoViewerBase::FinishesItself;

    // For closing rows, the dialog is accepted once and hidden. If the viewer has no end of its
    // own, the auto-hide time must have passed: at least 300 ms for the picture row.
    if (closes) {
        QTRY_COMPARE_WITH_TIMEOUT(accepted.size(), 1, 20000);
        QVERIFY(!preview->isVisible());
        if (!finishesItself)
            QVERIFY(clock.elapsed() >= timeout);
        // The viewer is discarded after the close, as after any hide.
        QTRY_VERIFY(!viewer);
    } else if (finishesItself) {
        // The content ends, and the preview stays until it is closed.
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 20000);
        // Waits twice the auto-hide time, 600 ms for the 300 ms rows, long enough for a timer that
        // should be off to have fired.
        QTest::qWait(2 * timeout);
        QVERIFY(preview->isVisible());
        QCOMPARE(accepted.size(), 0);
        // Only the close button accepts the dialog here, and exactly once.
        preview->findChild<QPushButton *>(QStringLiteral("btn_close"))->click();
        QCOMPARE(accepted.size(), 1);
        QTRY_VERIFY(!viewer);
    } else {
        // Content with no end and auto-hide turned off must stay open.
        QTest::qWait(2 * timeout);
        QVERIFY(preview->isVisible());
        QCOMPARE(accepted.size(), 0);
    }
    // Nothing closes it a second time.
    QTest::qWait(700);
    // Rows that closed, or whose content finished and was then closed by the button, were accepted
    // exactly once; the rest were never accepted.
    QCOMPARE(accepted.size(), closes ? 1 : (finishesItself ? 1 : 0));
}

// Drives a VideoViewer without a preview. finished must fire once at the end of the one-second
// clip and must not repeat while the player sits there. After stop() and start() replay the clip,
// it must fire a second time.
void TestPreview::videoViewerReportsTheEndOnce()
{
    VideoViewer viewer;
    viewer.setContentUrl(QUrl::fromLocalFile(file(QStringLiteral("clip.ogv"))));
    viewer.setVolume(10);
    viewer.resize(320, 240);
    viewer.show();
    QSignalSpy finished(&viewer, &PromoViewerBase::finished);
    viewer.start();
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 20000);
    // The clip stays at its end; the viewer keeps quiet about it.
    QTest::qWait(1000);
    QCOMPARE(finished.size(), 1);

    // A new start plays the content again, to a new end.
    viewer.stop();
    viewer.start();
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 2, 20000);
    viewer.stop();
}

// Each block opens a picture with auto-hide on and then changes a setting while it is shown. The
// change must reach the timer that is already running, not only the next opening.
void TestPreview::autohideSettingsTakeEffectAtOnce()
{
    const QUrl picture = QUrl::fromLocalFile(file(QStringLiteral("picture.png")));
    {
        std::unique_ptr<Preview> preview(openPreview(picture, true, 600000));
        QSignalSpy accepted(preview.get(), &QDialog::accepted);
        // The 600 s time shortened to 200 ms, so the dialog closes well within the 5 s wait.
        preview->setAutohideTimeout(200);
        QTRY_COMPARE_WITH_TIMEOUT(accepted.size(), 1, 5000);
    }
    {
        std::unique_ptr<Preview> preview(openPreview(picture, true, 300));
        QSignalSpy accepted(preview.get(), &QDialog::accepted);
        // Turned off before the 300 ms run out; 800 ms later the dialog is still open.
        preview->setAutohideEnabled(false);
        QTest::qWait(800);
        QCOMPARE(accepted.size(), 0);
        QVERIFY(preview->isVisible());
        preview->hide();
    }
    {
        // A huge time is the longest a timer can wait, not a wrapped-around short one.
        std::unique_ptr<Preview> preview(openPreview(picture, true, quint64(INT_MAX) * 4 + 100));
        // quint64(INT_MAX) * 4 + 100 is 8589934688 ms. Cut to 32 bits, that would be 96 ms and
        // close the dialog within the 500 ms wait, so no accept shows the time was capped instead.
        QSignalSpy accepted(preview.get(), &QDialog::accepted);
        QTest::qWait(500);
        QCOMPARE(accepted.size(), 0);
        preview->hide();
    }
}

// The expected values are the requested ones clamped to 0..100.
void TestPreview::volumeReachesThePlayers_data()
{
    QTest::addColumn<int>("volume");
    QTest::addColumn<int>("expected");

    QTest::newRow("60") << 60 << 60;
    QTest::newRow("negative") << -5 << 0;
    QTest::newRow("100") << 100 << 100;
    // Values above 100 are expected at 100, not at some smaller value wrapped around.
    QTest::newRow("200, clamped rather than wrapped") << 200 << 100;
    QTest::newRow("300, clamped rather than wrapped") << 300 << 100;
}

// The preview keeps the value it was given, such as 200 or -5, while the viewer and its player get
// the clamped one. A viewer without a QMediaPlayer must carry a QML scene whose root volume is on
// a 0..1 scale, so 60 must read 0.6.
void TestPreview::volumeReachesThePlayers()
{
    QFETCH(int, volume);
    QFETCH(int, expected);

    for (const char *name : {"tone.wav", "clip.ogv"}) {
        std::unique_ptr<Preview> preview(new Preview(m_window));
        preview->setContentSize(400, 300);
        preview->setVolume(volume);
        QCOMPARE(preview->volume(), volume);
        preview->setContentUrl(QUrl::fromLocalFile(file(QString::fromLatin1(name))));
        preview->open();
        PromoViewerBase *viewer = viewerOf(preview.get());
        QVERIFY(viewer);
        QCOMPARE(int(viewer->volume()), expected);
        if (auto *player = viewer->findChild<QMediaPlayer *>()) {
            QCOMPARE(player->volume(), expected);
        } else {
            auto *scene = viewer->findChild<QQuickWidget *>();
            QVERIFY(scene && scene->rootObject());
            QCOMPARE(scene->rootObject()->property("volume").toDouble(), expected / 100.0);
        }
        preview->hide();
    }
}

// flags is the viewer's flag value after setContentUrl, and endAfterMs is the interval expected on
// its single-shot end timer after start().
void TestPreview::webViewerFlags_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QByteArray>("apiAnswer");
    QTest::addColumn<int>("flags");
    QTest::addColumn<int>("endAfterMs"); // -1: no end timer

    QTest::newRow("page") << m_server.url(QStringLiteral("/page")).toString() << QByteArray() << 0
                          << -1;
    QTest::newRow("clip named relative to the movies folder")
        << QStringLiteral("promo.ogv") << QByteArray() << 1 << 1000;
    QTest::newRow("name found nowhere") << QStringLiteral("absent.ogv") << QByteArray() << 0 << -1;
    QTest::newRow("video of the video site")
        << m_server.url(QStringLiteral("/watch?v=clip42")).toString()
        << QByteArray(R"({"items":[{"contentDetails":{"duration":"PT1M30.5S"}}]})") << 1 << 90500;
    QTest::newRow("video longer than a timer can wait")
        << m_server.url(QStringLiteral("/watch?v=clip42")).toString()
        << QByteArray(R"({"items":[{"contentDetails":{"duration":"P1YT1S"}}]})") << 1 << INT_MAX;
}

// For rows with an API answer, a route serves that answer and the three variables point the viewer
// at it. The host variable holds /watch?v=, which the row URLs on the local server contain.
void TestPreview::webViewerFlags()
{
    QFETCH(QString, url);
    QFETCH(QByteArray, apiAnswer);
    QFETCH(int, flags);
    QFETCH(int, endAfterMs);

    if (!apiAnswer.isEmpty()) {
        m_server.route(QStringLiteral("/api/videos"), HttpResponse::json(apiAnswer));
        qputenv("VELKARON_VIDEO_HOST", "/watch?v=");
        qputenv(
            "VELKARON_VIDEO_API_ENDPOINT", m_server.url(QStringLiteral("/api/videos")).toEncoded());
        qputenv("VELKARON_VIDEO_API_KEY", "test-key");
    }
    // The count is taken before any viewer is made, so only requests made by this test are
    // compared.
    const int apiRequests = m_server.requestCount(QStringLiteral("/api/videos"));

    // A named clip's duration comes from ffmpeg, which has 5 s to answer: asked again of a new
    // viewer when a busy machine used them up.
    std::unique_ptr<WebViewer> made;
    int lookups = 0;
    int flagsBefore = -1;
    // Each attempt makes and counts a new viewer, so after retries the API is expected to have
    // been asked once per attempt. flags must be 0 before the URL is set.
    velkaron::test::askedAgainWhileOutOfTime<bool>(5000, [&] {
        made = std::make_unique<WebViewer>();
        flagsBefore = made->flags();
        ++lookups;
        made->setContentUrl(QUrl(url));
        return true;
    });
    // made holds the viewer from the last attempt.
    WebViewer &viewer = *made;
    QCOMPARE(flagsBefore, 0);
    QCOMPARE(viewer.flags(), flags);
    QCOMPARE(m_server.requestCount(QStringLiteral("/api/videos")) - apiRequests,
        apiAnswer.isEmpty() ? 0 : lookups);

    // start() arms the end timer, taken to be the last direct single-shot QTimer child. Rows with
    // -1 still expect that timer to exist, only idle, and stop() must disarm it in every row.
    viewer.resize(400, 300);
    viewer.start();
    QTimer *endTimer = nullptr;
    for (QTimer *timer : viewer.findChildren<QTimer *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (timer->isSingleShot())
            endTimer = timer;
    }
    QVERIFY(endTimer);
    QCOMPARE(endTimer->isActive(), endAfterMs >= 0);
    if (endAfterMs >= 0)
        QCOMPARE(endTimer->interval(), endAfterMs);
    viewer.stop();
    QVERIFY(!endTimer->isActive());
}

// The API answer is held back 600 ms, and a timer hides the preview after 100 ms, in the middle of
// the lookup. The check straight after open() shows that open() returns only after that hide, with
// events processed while it waits.
void TestPreview::hiddenDuringDurationLookup()
{
    // The video site answers slowly; meanwhile the owner hides the preview.
    HttpResponse slow = HttpResponse::json(R"({"items":[{"contentDetails":{"duration":"PT1S"}}]})");
    slow.headerDelayMs = 600;
    m_server.route(QStringLiteral("/api/slow"), slow);
    qputenv("VELKARON_VIDEO_HOST", "/watch?v=");
    qputenv("VELKARON_VIDEO_API_ENDPOINT", m_server.url(QStringLiteral("/api/slow")).toEncoded());
    qputenv("VELKARON_VIDEO_API_KEY", "test-key");
    const QUrl video = m_server.url(QStringLiteral("/watch?v=late"));

    // No WA_DeleteOnClose change here; the unique_ptr still owns the preview.
    std::unique_ptr<Preview> preview(new Preview(m_window));
    preview->setContentSize(400, 300);
    preview->setContentUrl(video);
    preview->setAutohideEnabled(true);
    QSignalSpy accepted(preview.get(), &QDialog::accepted);
    QTimer::singleShot(100, preview.get(), &QWidget::hide);
    preview->open();

    QVERIFY(!preview->isVisible());
    QTRY_VERIFY(!preview->findChild<PromoViewerBase *>());
    // The viewer never started: the page was not asked for, and no end closes the dialog.
    QTest::qWait(1500);
    QCOMPARE(m_server.requestCount(QStringLiteral("/watch")), 0);
    QCOMPARE(accepted.size(), 0);

    // Shown again, it works as always.
    qputenv("VELKARON_VIDEO_HOST", "");
    preview->setContentUrl(m_server.url(QStringLiteral("/page")));
    preview->open();
    QVERIFY(qobject_cast<WebViewer *>(viewerOf(preview.get())));
    preview->hide();
}

void TestPreview::deletedDuringDurationLookup_data()
{
    QTest::addColumn<QString>("how");

    // The main screen closes and deletes the preview it replaces at once; its close button
    // leads to a deletion once the click has been handled.
    QTest::newRow("deleted") << QStringLiteral("delete");
    QTest::newRow("accepted, then deleted") << QStringLiteral("accept and delete");
    QTest::newRow("close button, deleted later") << QStringLiteral("close button");
}

// A header delay of -1 leaves the API request unanswered, so the preview can only leave through
// its owner. The lambda runs when the server sees the request, which happens inside open(), and
// deletes or closes the preview from there. It disconnects itself first, so no later request
// reaches a deleted preview.
void TestPreview::deletedDuringDurationLookup()
{
    QFETCH(QString, how);

    // The video site takes the request and never answers.
    HttpResponse silent = HttpResponse::json("{}");
    silent.headerDelayMs = -1;
    m_server.route(QStringLiteral("/api/silent"), silent);
    qputenv("VELKARON_VIDEO_HOST", "/watch?v=");
    qputenv("VELKARON_VIDEO_API_ENDPOINT", m_server.url(QStringLiteral("/api/silent")).toEncoded());
    qputenv("VELKARON_VIDEO_API_KEY", "test-key");
    m_server.clearRequests();

    auto *preview = new Preview(m_window);
    preview->setContentSize(400, 300);
    preview->setContentUrl(m_server.url(QStringLiteral("/watch?v=never")));
    preview->setAutohideEnabled(true);
    QPointer<Preview> alive(preview);
    QSignalSpy accepted(preview, &QDialog::accepted);
    // In the accept-and-delete row, the direct delete also drops the pending deleteLater, so the
    // preview is deleted only once.
    connect(preview, &QDialog::accepted, preview, &QObject::deleteLater);

    // Once the lookup is waiting for the site, the owner lets the preview go.
    QMetaObject::Connection lookupSeen = connect(&m_server, &LocalHttpServer::requestReceived,
        preview, [&](const velkaron::test::HttpRequest &request) {
            if (request.path() != QStringLiteral("/api/silent"))
                return;
            disconnect(lookupSeen);
            if (how == QStringLiteral("close button")) {
                preview->findChild<QPushButton *>(QStringLiteral("btn_close"))->click();
                return;
            }
            if (how == QStringLiteral("accept and delete"))
                preview->accept();
            delete preview;
        });
    // open() must return once the preview is gone, even though the site never answered.
    preview->open();

    // Gone within the lookup, in every way.
    QVERIFY(!alive);
    // The connection may already be gone along with its context; disconnecting it again only
    // returns false.
    disconnect(lookupSeen);
    QCOMPARE(m_server.requestCount(QStringLiteral("/api/silent")), 1);
    // Only the plain delete row never emits accepted().
    QCOMPARE(accepted.size(), how == QStringLiteral("delete") ? 0 : 1);
    // Nothing of the lookup's viewer is left to start: the page is never asked for.
    QTest::qWait(300);
    QCOMPARE(m_server.requestCount(QStringLiteral("/watch")), 0);
}

void TestPreview::previewWithoutParent()
{
    // With no parent window, the preview must still open and pick a viewer.
    Preview preview(nullptr);
    preview.setContentSize(300, 200);
    preview.setContentUrl(QUrl::fromLocalFile(file(QStringLiteral("picture.png"))));
    preview.open();
    QVERIFY(preview.isVisible());
    QVERIFY(qobject_cast<PictureViewer *>(viewerOf(&preview)));
    // Centred on the screen, as it has no parent to centre on.
    QCOMPARE(preview.geometry().center(), preview.screen()->availableGeometry().center());
    preview.accept();
    QVERIFY(!preview.isVisible());
}

// Deleting a preview while its audio plays must take the viewer with it at once, since the
// QPointer is null straight after the delete. The wait afterwards lets any events still queued run
// before the test ends.
void TestPreview::destroyingAPlayingPreview()
{
    auto *preview = openPreview(QUrl::fromLocalFile(file(QStringLiteral("tone.wav"))), true);
    QPointer<PromoViewerBase> viewer = viewerOf(preview);
    QVERIFY(viewer);
    QTest::qWait(100);
    delete preview;
    QVERIFY(!viewer);
    QTest::qWait(100);
}

void TestPreview::promoItemFitsAndCentres_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QRect>("drawn");

    // Fitted by width, the height cut to an integer; centred in 796 x 596, each half of the
    // picture's size an integer division: 596 / 2 - 447 / 2 = 75.
    QTest::newRow("large") << QSize(1920, 1080) << QRect(0, 75, 796, 447);
    // Small pictures keep their size.
    QTest::newRow("small") << QSize(200, 100) << QRect(298, 248, 200, 100);
    // Fitted by height, 500 x 1000 scaled to 596 high is 298 wide, centred at 796 / 2 - 298 / 2 =
    // 249.
    QTest::newRow("tall") << QSize(500, 1000) << QRect(249, 0, 298, 596);
}

// A PromoItem starts with a 640 x 480 bounding rectangle, and its shape must follow
// setBoundingRect. paint() is called straight onto an image canvas with no scene or view, and the
// helper reports the rectangle of the pixels actually painted.
void TestPreview::promoItemFitsAndCentres()
{
    QFETCH(QSize, picture);
    QFETCH(QRect, drawn);

    QImage source(picture, QImage::Format_RGB32);
    source.fill(Qt::darkBlue);
    // Each size gets its own file name, so rows do not overwrite each other's pictures.
    const QString path
        = file(QStringLiteral("item-%1x%2.png").arg(picture.width()).arg(picture.height()));
    QVERIFY(source.save(path));

    PromoItem item;
    QCOMPARE(item.boundingRect(), QRectF(0, 0, 640, 480));
    item.setBoundingRect(QRectF(0, 0, 796, 596));
    QCOMPARE(item.shape().boundingRect(), QRectF(0, 0, 796, 596));
    item.loadPromo(path);

    QImage canvas(796, 596, QImage::Format_ARGB32);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    item.paint(&painter, nullptr, nullptr);
    painter.end();
    QCOMPARE(velkaron::test::paintedRect(canvas), drawn);

    // A file that does not load draws nothing.
    PromoItem broken;
    broken.loadPromo(file(QStringLiteral("notes.txt")));
    canvas.fill(Qt::transparent);
    painter.begin(&canvas);
    broken.paint(&painter, nullptr, nullptr);
    painter.end();
    QVERIFY(velkaron::test::paintedRect(canvas).isEmpty());
}

// Each viewer shows its content on start() and gives it up on stop().
void TestPreview::viewersStopWhatTheyShow()
{
    {
        // The error viewer shows a glyph and a message on start(), and stop() blanks every label
        // it had.
        ErrorViewer viewer;
        viewer.start();
        auto *glyph = viewer.findChild<QLabel *>(QStringLiteral("lbl_picture"));
        QVERIFY(glyph);
        QCOMPARE(glyph->text(), QString(QChar(0xF071)));
        const QList<QLabel *> labels = viewer.findChildren<QLabel *>();
        QVERIFY(std::any_of(labels.cbegin(), labels.cend(), [](QLabel *label) {
            return label->text() == QStringLiteral("Не удалось отобразить файл");
        }));
        viewer.stop();
        for (QLabel *label : labels)
            QVERIFY(label->text().isEmpty());
    }
    {
        AnimationViewer viewer;
        viewer.setContentUrl(QUrl::fromLocalFile(file(QStringLiteral("anim.gif"))));
        viewer.resize(400, 400);
        viewer.start();
        // 160 x 120 scaled by 400 / 160 = 2.5 gives 400 x 300, which fits the 400 high area.
        auto *label = viewer.findChild<QLabel *>();
        QVERIFY(label && label->movie());
        // 160 x 120 enlarged into 400 x 400 with its aspect ratio.
        QCOMPARE(label->size(), QSize(400, 300));
        QCOMPARE(label->movie()->state(), QMovie::Running);
        // stop() takes the movie off the label rather than only pausing it.
        viewer.stop();
        QVERIFY(!label->movie());
    }
    {
        // The picture viewer's scene is sized to the viewer, 400 x 300, and holds one item while
        // started.
        PictureViewer viewer;
        viewer.setContentUrl(QUrl::fromLocalFile(file(QStringLiteral("picture.png"))));
        viewer.resize(400, 300);
        viewer.start();
        auto *view = viewer.findChild<QGraphicsView *>();
        QVERIFY(view);
        QCOMPARE(view->scene()->items().size(), 1);
        QCOMPARE(view->scene()->sceneRect(), QRectF(0, 0, 400, 300));
        viewer.stop();
        // stop() takes the item out of the scene, and a second start() on the same viewer puts it
        // back.
        QVERIFY(view->scene()->items().isEmpty());
        // Started again, the same item returns.
        viewer.start();
        QCOMPARE(view->scene()->items().size(), 1);
    }
    {
        // The audio viewer shows a glyph and plays through its player; stop() stops the player and
        // blanks the glyph.
        AudioViewer viewer;
        viewer.setContentUrl(QUrl::fromLocalFile(file(QStringLiteral("tone.wav"))));
        viewer.start();
        QCOMPARE(viewer.findChild<QLabel *>(QStringLiteral("lbl_picture"))->text(),
            QString(QChar(0xF001)));
        auto *player = viewer.findChild<QMediaPlayer *>();
        QTRY_COMPARE(player->state(), QMediaPlayer::PlayingState);
        viewer.stop();
        QCOMPARE(player->state(), QMediaPlayer::StoppedState);
        QVERIFY(viewer.findChild<QLabel *>(QStringLiteral("lbl_picture"))->text().isEmpty());
    }
}

// Test entry point that prepares the browser engine and takes the web browser module's
// registration function, which the web viewer rows rely on.
VELKARON_WEBENGINE_TEST_MAIN(TestPreview, velkaron::platform::registerWebBrowserModule)

#include "tst_preview.moc"
