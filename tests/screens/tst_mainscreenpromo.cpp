/*
 * Tests how the main screen shows a promo. Each test builds a MainScreenWindow fixture, calls
 * loadPromo with a URL, and reaches the resulting Preview through the screen's private promo
 * pointer. initTestCase writes pictures and a short clip into the pictures and movies folders
 * once, and starts a local HTTP server that serves one page. Spies and counters on
 * signalPromoFinished count how often the host hears of an ending. A QPointer follows each preview
 * until it is deleted, and cleanup flushes pending deletes so that no preview from one row reaches
 * the next.
 */
#include "gallery.h"
#include "localhttpserver.h"
#include "mainscreenwindow.h"
#include "mediafiles.h"
#include "webbrowsermodule.h"
#include "webenginetestmain.h"

#include <qtvelkaron/locations.h>
#include <qtvelkaronwidgets/preview.h>
#include <qtvelkaronwidgets/promoviewerbase.h>

#include <QDir>
#include <QFrame>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

using velkaron::test::LocalHttpServer;
using velkaron::test::MainScreenWindow;

namespace {

// Only joins the name onto the pictures location and never checks that the file exists, so data
// rows can name the path they expect even for a row that should show nothing.
QString pictures(const QString &name)
{
    return QDir(Locations::path(Locations::Pictures)).filePath(name);
}

QString movies(const QString &name)
{
    return QDir(Locations::path(Locations::Movies)).filePath(name);
}

// Writes a 320x180 single-colour image and creates its folder first. The && skips the save when
// mkpath fails, and either failure returns false so the QVERIFY in initTestCase stops the whole
// case.
bool savePicture(const QString &path, const QColor &colour)
{
    QImage picture(320, 180, QImage::Format_RGB32);
    picture.fill(colour);
    return QDir().mkpath(QFileInfo(path).path()) && picture.save(path);
}

// Reads the screen's current promo from its private part; the tests treat a null result as "no
// preview is current".
Preview *promoOf(const MainScreenWindow &fixture)
{
    return fixture.screen->d()->promo.data();
}

PromoViewerBase *viewerOf(Preview *preview)
{
    // The viewer is a direct child of the frame named "player". It is null until the preview has
    // built it, which is why callers poll this with QTRY_VERIFY rather than checking it once.
    auto *frame = preview->findChild<QFrame *>(QStringLiteral("player"));
    return frame ? frame->findChild<PromoViewerBase *>(QString(), Qt::FindDirectChildrenOnly)
                 : nullptr;
}

void deferredDeletes()
{
    // A null receiver with DeferredDelete dispatches every pending deleteLater at once, instead of
    // waiting for the event loop to get to them.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

/*
 * The main screen's promo previews on media in the test home's pictures and movies folders,
 * web pages of a local server in the browser engine, and video played through GStreamer to the
 * private sound server: which content a promo names, how a preview ends and what the host
 * hears of it, and a host that loads the next promo from that signal.
 */
class TestMainScreenPromo : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void fileLookUp_data();
    void fileLookUp();
    void webPromo_data();
    void webPromo();
    void endings_data();
    void endings();
    void nextPromoFromTheSignal_data();
    void nextPromoFromTheSignal();
    void autohideReachesTheCurrentPreview();
    void gallery();

private:
    // Lives for the whole case; routes are registered in initTestCase and stay for every row.
    LocalHttpServer m_server;
};

void TestMainScreenPromo::initTestCase()
{
    QVERIFY(savePicture(pictures(QStringLiteral("welcome.png")), Qt::darkCyan));
    QVERIFY(savePicture(pictures(QStringLiteral("next.png")), Qt::darkMagenta));
    QVERIFY(savePicture(pictures(QStringLiteral("both.png")), Qt::darkGreen));
    // The same name in both folders lets the "in both folders" row check which folder the lookup
    // tries first.
    QVERIFY(savePicture(movies(QStringLiteral("both.png")), Qt::darkRed));
    QVERIFY(savePicture(movies(QStringLiteral("poster.png")), Qt::darkBlue));
    QVERIFY(savePicture(QDir::home().filePath(QStringLiteral("outside.png")), Qt::red));
    // Folders under names a promo may give.
    QVERIFY(QDir().mkpath(pictures(QStringLiteral("album"))));
    QVERIFY(QDir().mkpath(pictures(QStringLiteral("shelf.png"))));
    // A real file in movies under the name of the pictures folder above, so the lookup must skip a
    // directory rather than stop at the first match.
    QVERIFY(savePicture(movies(QStringLiteral("shelf.png")), Qt::darkYellow));
    // A one-second 160x90 test clip at 10 frames per second, which ends on its own during the "a
    // movie's end" row of endings.
    QVERIFY(velkaron::test::makeMedia(
        {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
            QStringLiteral("testsrc=duration=1:size=160x90:rate=10"), QStringLiteral("-c:v"),
            QStringLiteral("libtheora")},
        movies(QStringLiteral("clip.ogv"))));

    // Must succeed before any data function runs, because webPromo_data reads m_server.url, and
    // QtTest calls each _data function only after initTestCase.
    QVERIFY(m_server.listen());
    m_server.route(QStringLiteral("/promo"),
        velkaron::test::HttpResponse::html(
            "<html><body style=\"background:teal\"><h1>Today: robots</h1></body></html>"));
}

void TestMainScreenPromo::cleanup()
{
    // Previews and viewers go once the signals that ended them have returned.
    deferredDeletes();
}

void TestMainScreenPromo::fileLookUp_data()
{
    QTest::addColumn<QString>("name");
    // Empty: nothing is shown.
    QTest::addColumn<QString>("shown");

    QTest::newRow("picture") << "welcome.png" << pictures("welcome.png");
    QTest::newRow("movie") << "clip.ogv" << movies("clip.ogv");
    QTest::newRow("picture in the movies folder") << "poster.png" << movies("poster.png");
    QTest::newRow("in both folders: the pictures'") << "both.png" << pictures("both.png");
    // An empty "shown" column means the test expects neither a current promo nor any Preview in
    // the window.
    QTest::newRow("missing") << "missing.png"
                             << "";
    // An absolute path is joined onto a folder like any other name, so it never reaches the real
    // file and nothing is shown.
    QTest::newRow("absolute path, joined like a name") << pictures("welcome.png") << "";
    QTest::newRow("file URL, joined like a name")
        << QUrl::fromLocalFile(pictures("welcome.png")).toString() << "";
    // The path is normalised inside the folder, even though "sub" does not exist:
    // "sub/../welcome.png" resolves to pictures/welcome.png.
    QTest::newRow("a way around inside the folder")
        << "sub/../welcome.png" << pictures("welcome.png");
    // "../outside.png" resolves to the home folder, outside both media folders, so it is refused
    // even though the file exists there.
    QTest::newRow("a way out of the folders") << "../outside.png"
                                              << "";
    QTest::newRow("a folder") << "album"
                              << "";
    QTest::newRow("a folder in pictures, a file in movies: the file")
        << "shelf.png" << movies("shelf.png");
}

void TestMainScreenPromo::fileLookUp()
{
    QFETCH(QString, name);
    QFETCH(QString, shown);

    MainScreenWindow fixture;
    QVERIFY(fixture.show());
    // Set before loading, so the new preview must take the media volume at creation; the volume
    // check below depends on this order.
    fixture.screen->setMediaVolume(35);
    QSignalSpy finished(fixture.screen, &VelkaronMainScreen::signalPromoFinished);
    fixture.screen->loadPromo(QUrl(name));
    Preview *preview = promoOf(fixture);
    // Loading by itself never reports an ending, whether or not anything was shown.
    QVERIFY(finished.isEmpty());
    if (shown.isEmpty()) {
        QVERIFY(!preview);
        QVERIFY(fixture.window.findChildren<Preview *>().isEmpty());
        return;
    }
    QVERIFY(preview);
    QVERIFY(preview->isVisible());
    QCOMPARE(preview->contentUrl(), QUrl::fromLocalFile(shown));
    QCOMPARE(preview->volume(), 35);
    QCOMPARE(preview->parentWidget(), &fixture.window);
    // Preview content size is a fixed 1152x640 for local media, independent of the 320x180
    // picture.
    QCOMPARE(preview->contentSize(), QSize(1152, 640));
    QVERIFY(preview->title().isEmpty());
    QVERIFY(preview->isAutohideEnabled());
    // With no autohide settings on the screen, the preview has autohide on with a 15000 ms
    // timeout.
    QCOMPARE(preview->autohideTimeout(), quint64(15000));
    fixture.screen->stop();
}

void TestMainScreenPromo::webPromo_data()
{
    QTest::addColumn<QString>("url");
    QTest::newRow("http") << m_server.url(QStringLiteral("/promo")).toString();
    // Nothing listens on this port, so the row only checks the URL, the volume and the viewer
    // type, never a request.
    QTest::newRow("https")
        << QStringLiteral("https://127.0.0.1:%1/promo").arg(LocalHttpServer::unusedPort());
}

void TestMainScreenPromo::webPromo()
{
    QFETCH(QString, url);

    MainScreenWindow fixture;
    QVERIFY(fixture.show());
    fixture.screen->setMediaVolume(35);
    fixture.screen->loadPromo(QUrl(url));
    Preview *preview = promoOf(fixture);
    QVERIFY(preview);
    QCOMPARE(preview->contentUrl(), QUrl(url));
    // The media volume is for local media only.
    QCOMPARE(preview->volume(), 60);
    QTRY_VERIFY(viewerOf(preview));
    QCOMPARE(viewerOf(preview)->metaObject()->className(), "WebViewer");
    // Only the http row can reach the server. The 20-second limit gives the browser engine time to
    // start and fetch the page.
    if (url.startsWith(QLatin1String("http:")))
        QTRY_VERIFY_WITH_TIMEOUT(m_server.requestCount(QStringLiteral("/promo")) > 0, 20000);
    fixture.screen->stop();
}

void TestMainScreenPromo::endings_data()
{
    QTest::addColumn<QString>("promo");
    QTest::addColumn<QString>("end");
    // How many times signalPromoFinished is expected to fire. An empty end means nothing is done
    // and the clip runs out by itself; rows expecting 0 end the preview with result 2, which the
    // host never hears of.
    QTest::addColumn<int>("reported");

    QTest::newRow("close button") << "welcome.png"
                                  << "close" << 1;
    QTest::newRow("a picture's time") << "welcome.png"
                                      << "autohide" << 1;
    QTest::newRow("a movie's end") << "clip.ogv"
                                   << "" << 1;
    QTest::newRow("stop while shown") << "welcome.png"
                                      << "stop" << 1;
    QTest::newRow("restart while shown") << "welcome.png"
                                         << "restart" << 1;
    QTest::newRow("accepted twice") << "welcome.png"
                                    << "accept twice" << 1;
    QTest::newRow("a second promo over it: ended with 2") << "welcome.png"
                                                          << "second" << 0;
    QTest::newRow("the host ends it with 2") << "welcome.png"
                                             << "done 2" << 0;
}

void TestMainScreenPromo::endings()
{
    QFETCH(QString, promo);
    QFETCH(QString, end);
    QFETCH(int, reported);

    MainScreenWindow fixture;
    QVERIFY(fixture.show());
    if (end == QLatin1String("autohide"))
        fixture.screen->setAutohideTimeout(200);
    QSignalSpy finished(fixture.screen, &VelkaronMainScreen::signalPromoFinished);
    fixture.screen->loadPromo(QUrl(promo));
    // A QPointer turns null when the preview is deleted. The test then polls for this instead of
    // touching a dangling pointer.
    const QPointer<Preview> preview = promoOf(fixture);
    QVERIFY(preview);
    QTRY_VERIFY(viewerOf(preview));
    // Records the result code the preview's dialog finishes with, for the check after it ends.
    QSignalSpy results(preview, &QDialog::finished);

    if (end == QLatin1String("close"))
        QTest::mouseClick(
            preview->findChild<QPushButton *>(QStringLiteral("btn_close")), Qt::LeftButton);
    else if (end == QLatin1String("stop"))
        fixture.screen->stop();
    else if (end == QLatin1String("restart"))
        fixture.screen->restart();
    else if (end == QLatin1String("accept twice")) {
        preview->accept();
        // A second accept on an ended preview must not report again; the row still expects exactly
        // 1.
        preview->accept();
    } else if (end == QLatin1String("second"))
        fixture.screen->loadPromo(QUrl(QStringLiteral("next.png")));
    else if (end == QLatin1String("done 2"))
        preview->done(2);

    // Depending on the ending, the preview is either already deleted or only hidden.
    QTRY_VERIFY_WITH_TIMEOUT(!preview || !preview->isVisible(), 10000);
    QCOMPARE(finished.count(), reported);
    // Reported endings finish with Accepted. The unreported ones finish with 2; for example,
    // "second" ends the old preview with 2 while the count stays at 0.
    if (preview && !results.isEmpty())
        QCOMPARE(results.first().first().toInt(), reported ? int(QDialog::Accepted) : 2);
    // Ended from outside, it waits hidden for the next promo or the stop.
    if (end == QLatin1String("done 2")) {
        QVERIFY(preview && promoOf(fixture) == preview);
        // Stopping is what deletes a preview that was ended from outside.
        fixture.screen->stop();
    }
    // Gone once its own signals are over, and no longer the screen's.
    QTRY_VERIFY(!preview);
    if (end == QLatin1String("second")) {
        QVERIFY(promoOf(fixture));
        QCOMPARE(promoOf(fixture)->contentUrl(),
            QUrl::fromLocalFile(pictures(QStringLiteral("next.png"))));
        QVERIFY(promoOf(fixture)->isVisible());
    } else {
        QVERIFY(!promoOf(fixture));
    }
    // Checked again after deletion, so deleting the preview must not report a second time.
    QCOMPARE(finished.count(), reported);
    fixture.screen->stop();
}

void TestMainScreenPromo::nextPromoFromTheSignal_data()
{
    QTest::addColumn<QString>("end");
    QTest::newRow("close button") << "close";
    QTest::newRow("stop") << "stop";
    QTest::newRow("restart") << "restart";
    QTest::newRow("a new promo over another dialog") << "new promo";
}

// A host that plays its promos one after another loads the next from the signal of the last:
// the next one stays, whatever ended the last.
void TestMainScreenPromo::nextPromoFromTheSignal()
{
    QFETCH(QString, end);

    MainScreenWindow fixture;
    QVERIFY(fixture.show());
    // Counts every report. The handler loads next.png only on the first one, so the final accept
    // does not chain yet another promo.
    int finished = 0;
    connect(fixture.screen, &VelkaronMainScreen::signalPromoFinished, this, [&] {
        if (++finished == 1)
            fixture.screen->loadPromo(QUrl(QStringLiteral("next.png")));
    });
    fixture.screen->loadPromo(QUrl(QStringLiteral("welcome.png")));
    // The promo ended by the first report; the test later waits for it to be deleted.
    const QPointer<Preview> first = promoOf(fixture);
    QVERIFY(first);

    if (end == QLatin1String("close")) {
        QTest::mouseClick(
            first->findChild<QPushButton *>(QStringLiteral("btn_close")), Qt::LeftButton);
    } else if (end == QLatin1String("stop")) {
        fixture.screen->stop();
    } else if (end == QLatin1String("restart")) {
        fixture.screen->restart();
    } else {
        // A dialog over the promo: the new promo ends that one, closes the promo, and the
        // host's own next promo is the one that stays.
        QDialog question(&fixture.window);
        question.open();
        QVERIFY(QTest::qWaitForWindowExposed(&question));
        fixture.screen->loadPromo(QUrl(QStringLiteral("poster.png")));
        // The open dialog was itself ended with result 2 when the new promo arrived.
        QCOMPARE(question.result(), 2);
    }

    // However the first promo ended, the host heard of it exactly once, even when poster.png took
    // its place.
    QCOMPARE(finished, 1);
    const QPointer<Preview> next = promoOf(fixture);
    QVERIFY(next);
    // The promo loaded from inside the signal is a new preview, not the first one reused.
    QVERIFY(next != first);
    QCOMPARE(next->contentUrl(), QUrl::fromLocalFile(pictures(QStringLiteral("next.png"))));
    QVERIFY(next->isVisible());
    // The first preview is deleted only after its signal has returned. The checks that follow
    // confirm that this deletion left the new preview alive and visible, and that no other Preview
    // remains.
    QTRY_VERIFY(!first);
    QCOMPARE(fixture.window.findChildren<Preview *>().size(), 1);
    QVERIFY(next);
    QVERIFY(next->isVisible());

    next->accept();
    // accept reports straight away, so the count is 2 before any event is processed; deletion
    // follows later.
    QCOMPARE(finished, 2);
    QTRY_VERIFY(!next);
}

void TestMainScreenPromo::autohideReachesTheCurrentPreview()
{
    MainScreenWindow fixture;
    QVERIFY(fixture.show());
    // Turned off before loading, so the preview starts without autohide.
    fixture.screen->setAutohideEnabled(false);
    fixture.screen->loadPromo(QUrl(QStringLiteral("welcome.png")));
    Preview *preview = promoOf(fixture);
    QVERIFY(!preview->isAutohideEnabled());
    // Settings changed while a promo is shown must reach that preview too, not only the next one.
    fixture.screen->setAutohideEnabled(true);
    fixture.screen->setAutohideTimeout(1234);
    QVERIFY(preview->isAutohideEnabled());
    QCOMPARE(preview->autohideTimeout(), quint64(1234));
    QCOMPARE(fixture.screen->autohideTimeout(), qulonglong(1234));
    fixture.screen->stop();
}

// The screen with a promo over it, as the visitor sees both windows.
void TestMainScreenPromo::gallery()
{
    MainScreenWindow fixture;
    QVERIFY(fixture.show());
    fixture.screen->loadPromo(QUrl(QStringLiteral("welcome.png")));
    Preview *preview = promoOf(fixture);
    QTRY_VERIFY(viewerOf(preview));
    QVERIFY(QTest::qWaitForWindowExposed(preview));
    // The preview is a dialog window of its own, so grabbing the main window leaves it out. Its
    // own grab is painted at its global position mapped into the window.
    QImage picture = fixture.window.grab().toImage();
    QPainter painter(&picture);
    painter.drawImage(
        fixture.window.mapFromGlobal(preview->mapToGlobal(QPoint())), preview->grab().toImage());
    painter.end();
    // The folder is there only when another test wrote into it first.
    const QDir folder(
        QString::fromLocal8Bit(qgetenv("VELKARON_TEST_BINARY_DIR")) + QStringLiteral("/gallery"));
    // mkpath of "." creates the gallery folder itself when no earlier test has made it.
    QVERIFY(folder.mkpath(QStringLiteral(".")));
    QVERIFY(picture.save(folder.filePath(QStringLiteral("main-promo.png"))));
    fixture.screen->stop();
}

VELKARON_WEBENGINE_TEST_MAIN(TestMainScreenPromo, velkaron::platform::registerWebBrowserModule)

#include "tst_mainscreenpromo.moc"
