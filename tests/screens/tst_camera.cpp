/*
 * Tests the Camera widget on frame areas that LocalArea writes inside the test process. Most tests
 * write a frame, open the camera on the area's name, start it and wait for a frame. They then
 * check what is painted, what frame() and resolution() return, and when the error signal fires.
 * OpenCamera exposes the private CameraSurface so tests can read its video rect or call start and
 * present on it directly. Painted pixels are told apart by the window colour for background bands
 * and the writer's four quadrant colours for the picture's place and orientation.
 */
#include "camera.h"
#include "camera_p.h"
#include "camerasurface.h"
#include "gallery.h"
#include "localarea.h"
#include "testpattern.h"
#include "warningfreetest.h"
#include "writerprocess.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTimer>
#include <QVideoSurfaceFormat>
#include <QtTest>

#include <cerrno>
#include <cstring>

using velkaron::test::LocalArea;
using velkaron::test::uniqueAreaName;

namespace {

// Set as the palette's Window colour so that any pixel outside the picture can be told apart from
// the pattern's corner colours.
const QColor windowColour(10, 20, 30);

// A camera whose private part the test may reach.
class OpenCamera : public Camera
{
public:
    using Camera::Camera;
    // The surface belongs to the camera's private part, so this pointer is valid only while the
    // camera lives.
    CameraSurface *surface() const { return d_ptr->surface.get(); }
};

void useWindowColour(QWidget *widget)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, windowColour);
    widget->setPalette(palette);
}

// Returns false if the window is never exposed; processing events afterwards lets the first paint
// run before the caller grabs or counts signals.
bool showAndPaint(QWidget *widget)
{
    widget->show();
    if (!QTest::qWaitForWindowExposed(widget))
        return false;
    QCoreApplication::processEvents();
    return true;
}

// Shows the camera at that size on the area's pictures, once the first has come.
bool showPictures(Camera *camera, LocalArea &area, const QSize &size)
{
    // Written before open, so a frame is already waiting when the poll starts.
    area.writeFrame();
    camera->resize(size);
    if (!showAndPaint(camera) || !camera->open(area.name()))
        return false;
    camera->start();
    // Uses qWaitFor's default timeout; returns false if no frame arrives in time.
    return QTest::qWaitFor([camera] { return !camera->frame().isNull(); });
}

} // namespace

/*
 * The camera widget on areas written in-process: where the picture goes, mirroring, the
 * frames handed out, and when failures are reported.
 */
class TestCamera : public velkaron::test::WarningFreeTest
{
    Q_OBJECT

private slots:
    void fitsThePicture_data();
    void fitsThePicture();
    void mirroring_data();
    void mirroring();
    void framesWhilePicturesComeAndAfter();
    void wrongFormatStopsTheSurface_data();
    void wrongFormatStopsTheSurface();
    void failedOpenReportsAtOnce();
    void stoppedPicturesReportedOnceWhenPainted_data();
    void stoppedPicturesReportedOnceWhenPainted();
    void paintBeforeTheFirstFrameReportsAnEmptyError();
    void destroyingARunningVisibleCamera();
    void gallery();
};

void TestCamera::fitsThePicture_data()
{
    QTest::addColumn<QSize>("widget");
    QTest::addColumn<QRect>("picture");
    QTest::addColumn<QList<QPoint>>("bands");

    // A 640x480 picture (4:3) in a 1000x1000 widget keeps full width: height 750, top (1000 - 750)
    // / 2 = 125; rows 124 and 875 lie just outside it.
    QTest::newRow("letterbox") << QSize(1000, 1000) << QRect(0, 125, 1000, 750)
                               << QList<QPoint> {{500, 60}, {500, 940}, {10, 124}, {990, 875}};
    // At height 500 the width is 500 * 4 / 3 = 666, left (1000 - 666) / 2 = 167; columns 166 and
    // 833 lie just outside.
    QTest::newRow("pillarbox") << QSize(1000, 500) << QRect(167, 0, 666, 500)
                               << QList<QPoint> {{80, 250}, {920, 250}, {166, 10}, {833, 490}};
}

void TestCamera::fitsThePicture()
{
    QFETCH(QSize, widget);
    QFETCH(QRect, picture);
    QFETCH(QList<QPoint>, bands);

    LocalArea area(QStringLiteral("fit"), QSize(640, 480));
    QVERIFY(area.created);
    OpenCamera camera;
    useWindowColour(&camera);
    QVERIFY(showPictures(&camera, area, widget));
    // The resolution is the source picture's size, not the widget's.
    QCOMPARE(camera.resolution(), QSize(640, 480));
    QCOMPARE(camera.surface()->videoRect(), picture);

    const QImage shot = camera.grab().toImage();
    for (const QPoint &band : bands)
        QCOMPARE(shot.pixelColor(band), windowColour);
    // Maps a fraction of the picture rect to a widget pixel, e.g. (0.25, 0.25) in the letterbox
    // row gives (250, 312).
    const auto at = [&](double x, double y) {
        return shot.pixelColor(
            picture.x() + int(x * picture.width()), picture.y() + int(y * picture.height()));
    };
    QCOMPARE(at(0.25, 0.25), camerawriter::topLeftColour);
    QCOMPARE(at(0.75, 0.25), camerawriter::topRightColour);
    QCOMPARE(at(0.25, 0.75), camerawriter::bottomLeftColour);
    QCOMPARE(at(0.75, 0.75), camerawriter::bottomRightColour);
}

void TestCamera::mirroring_data()
{
    QTest::addColumn<bool>("horizontal");
    QTest::addColumn<bool>("vertical");
    // What shows in the top left, top right, bottom left and bottom right.
    QTest::addColumn<QList<QColor>>("corners");

    using namespace camerawriter;
    QTest::newRow("none") << false << false
                          << QList<QColor> {topLeftColour, topRightColour, bottomLeftColour,
                                 bottomRightColour};
    QTest::newRow("horizontal") << true << false
                                << QList<QColor> {topRightColour, topLeftColour, bottomRightColour,
                                       bottomLeftColour};
    QTest::newRow("vertical") << false << true
                              << QList<QColor> {bottomLeftColour, bottomRightColour, topLeftColour,
                                     topRightColour};
    // Flipping both ways equals a half turn, so each corner shows the diagonally opposite one.
    QTest::newRow("both: half a turn")
        << true << true
        << QList<QColor> {bottomRightColour, bottomLeftColour, topRightColour, topLeftColour};
}

void TestCamera::mirroring()
{
    QFETCH(bool, horizontal);
    QFETCH(bool, vertical);
    QFETCH(QList<QColor>, corners);

    LocalArea area(QStringLiteral("mirror"), QSize(640, 480));
    QVERIFY(area.created);
    Camera camera;
    // Set before showing, so the first paint is already mirrored.
    camera.setMirrored(horizontal, vertical);
    QVERIFY(showPictures(&camera, area, QSize(640, 480)));

    const QImage shot = camera.grab().toImage();
    // The widget matches the picture size, so (160, 120) is the centre of the top-left quadrant,
    // and so on for the others.
    QCOMPARE(shot.pixelColor(160, 120), corners.at(0));
    QCOMPARE(shot.pixelColor(480, 120), corners.at(1));
    QCOMPARE(shot.pixelColor(160, 360), corners.at(2));
    QCOMPARE(shot.pixelColor(480, 360), corners.at(3));
    // What is handed out is the picture as it came.
    const QImage frame = camera.frame().toImage();
    QCOMPARE(frame.pixelColor(160, 120), camerawriter::topLeftColour);
    QCOMPARE(frame.pixelColor(480, 360), camerawriter::bottomRightColour);
}

void TestCamera::framesWhilePicturesComeAndAfter()
{
    LocalArea area(QStringLiteral("frames"), QSize(64, 48));
    QVERIFY(area.created);
    Camera camera;
    // Before any open, the camera has no frame and an invalid resolution.
    QVERIFY(camera.frame().isNull());
    QVERIFY(!camera.resolution().isValid());

    area.writeFrame();
    QVERIFY(camera.open(area.name()));
    camera.start();
    QTRY_VERIFY(!camera.frame().isNull());
    QCOMPARE(camera.frame().size(), QSize(64, 48));
    QCOMPARE(camera.frame().toImage().format(), QImage::Format_RGB32);
    QCOMPARE(camera.resolution(), QSize(64, 48));

    // No more frames: the producer's empty frame stops the surface.
    QTRY_COMPARE_WITH_TIMEOUT(camera.state(), int(CameraProducer::ProducerStopped), 5000);
    // Once stopped, frame() and resolution() return to their state from before open.
    QVERIFY(camera.frame().isNull());
    QVERIFY(!camera.resolution().isValid());
}

void TestCamera::wrongFormatStopsTheSurface_data()
{
    QTest::addColumn<QImage>("picture");

    QImage smaller(32, 24, QImage::Format_RGB32);
    smaller.fill(Qt::red);
    QImage otherFormat(64, 48, QImage::Format_ARGB32);
    otherFormat.fill(Qt::red);
    QTest::newRow("other size") << smaller;
    QTest::newRow("other pixel format") << otherFormat;
    // Turned into a default, null QVideoFrame below.
    QTest::newRow("empty frame") << QImage();
}

void TestCamera::wrongFormatStopsTheSurface()
{
    QFETCH(QImage, picture);

    OpenCamera camera;
    useWindowColour(&camera);
    camera.resize(200, 150);
    QVERIFY(showAndPaint(&camera));
    CameraSurface *surface = camera.surface();
    // Formats without a picture are refused.
    QVERIFY(!surface->start(QVideoSurfaceFormat(QSize(0, 48), QVideoFrame::Format_RGB32)));
    QVERIFY(!surface->start(QVideoSurfaceFormat(QSize(64, 48), QVideoFrame::Format_Jpeg)));
    QVERIFY(!surface->isActive());

    // The data rows differ from this format in size, in pixel format, or by being null.
    QVERIFY(surface->start(QVideoSurfaceFormat(QSize(64, 48), QVideoFrame::Format_RGB32)));
    QImage good(64, 48, QImage::Format_RGB32);
    good.fill(Qt::green);
    QVERIFY(surface->present(QVideoFrame(good)));
    QVERIFY(!camera.frame().isNull());

    // A mismatched frame is refused, stops the surface and clears the held frame and video rect.
    QVERIFY(!surface->present(picture.isNull() ? QVideoFrame() : QVideoFrame(picture)));
    QCOMPARE(surface->error(), QAbstractVideoSurface::IncorrectFormatError);
    QVERIFY(!surface->isActive());
    QVERIFY(camera.frame().isNull());
    QVERIFY(surface->videoRect().isNull());
    // Lets the repaint run, so the grab shows only background where the picture was.
    QCoreApplication::processEvents();
    QCOMPARE(camera.grab().toImage().pixelColor(100, 75), windowColour);
}

void TestCamera::failedOpenReportsAtOnce()
{
    Camera camera;
    QSignalSpy errors(&camera, &Camera::error);
    QVERIFY(!camera.open(uniqueAreaName(QStringLiteral("missing"))));
    QVERIFY(!camera.isOpen());
    QCOMPARE(errors.size(), 1);
    // The error is emitted synchronously from open(), carrying the system text for a missing
    // object.
    QCOMPARE(errors.first().first().toString(), QString::fromLocal8Bit(std::strerror(ENOENT)));
    camera.start();
    // start() after a failed open leaves the producer idle.
    QCOMPARE(camera.state(), int(CameraProducer::ProducerIdle));
}

void TestCamera::stoppedPicturesReportedOnceWhenPainted_data()
{
    QTest::addColumn<bool>("visible");
    QTest::newRow("visible: once") << true;
    QTest::newRow("hidden: never") << false;
}

void TestCamera::stoppedPicturesReportedOnceWhenPainted()
{
    QFETCH(bool, visible);

    LocalArea area(QStringLiteral("stopped"), QSize(64, 48));
    QVERIFY(area.created);
    area.writeFrame();
    Camera camera;
    camera.resize(320, 240);
    // In the hidden row the widget is never shown, so it never paints.
    if (visible)
        QVERIFY(showAndPaint(&camera));
    QSignalSpy errors(&camera, &Camera::error);
    QVERIFY(camera.open(area.name()));
    camera.start();
    QTRY_VERIFY(!camera.frame().isNull());
    QVERIFY(errors.isEmpty());

    QTRY_COMPARE_WITH_TIMEOUT(camera.state(), int(CameraProducer::ProducerStopped), 5000);
    if (visible) {
        // The stop is reported from painting, which is why the hidden camera never reports it.
        QTRY_COMPARE(errors.size(), 1);
        QCOMPARE(errors.first().first().toString(), QStringLiteral("No new frames"));
        QVERIFY(!camera.isOpen());
    }
    // A repaint after the report adds no second error, and a hidden camera still gets none.
    camera.repaint();
    QTest::qWait(100);
    QCOMPARE(errors.size(), visible ? 1 : 0);
}

void TestCamera::paintBeforeTheFirstFrameReportsAnEmptyError()
{
    LocalArea area(QStringLiteral("early"), QSize(64, 48));
    QVERIFY(area.created);
    Camera camera;
    camera.resize(320, 240);
    QVERIFY(showAndPaint(&camera));
    QSignalSpy errors(&camera, &Camera::error);
    QVERIFY(camera.open(area.name()));
    // No frame was written, so this paint reports an error with empty text and closes the camera.
    camera.repaint();
    QCOMPARE(errors.size(), 1);
    QCOMPARE(errors.first().first().toString(), QString());
    QVERIFY(!camera.isOpen());
    camera.repaint();
    // The camera is closed by now, so the second paint emits nothing.
    QCOMPARE(errors.size(), 1);
}

void TestCamera::destroyingARunningVisibleCamera()
{
    LocalArea area(QStringLiteral("destroy"), QSize(64, 48));
    QVERIFY(area.created);
    QTimer writing;
    // A frame every 10 ms keeps frames arriving while the camera is destroyed.
    connect(&writing, &QTimer::timeout, this, [&] { area.writeFrame(); });
    writing.start(10);

    QPointer<Camera> camera = new Camera;
    QVERIFY(showPictures(camera, area, QSize(320, 240)));
    delete camera;
    // The wait lets timer writes and queued events run after the deletion; the QPointer confirms
    // the object is gone.
    QTest::qWait(100);
    QVERIFY(!camera);
}

void TestCamera::gallery()
{
    LocalArea area(QStringLiteral("gallery"), QSize(320, 180));
    QVERIFY(area.created);
    Camera camera;
    QVERIFY(showPictures(&camera, area, QSize(400, 300)));
    // A non-empty result is taken to mean the image was saved.
    QVERIFY(!velkaron::test::saveToGallery(&camera, QStringLiteral("camera")).isEmpty());
    camera.setMirrored(true, false);
    // Repainted so the second save shows the mirrored picture.
    camera.repaint();
    QVERIFY(!velkaron::test::saveToGallery(&camera, QStringLiteral("camera-mirrored")).isEmpty());
}

QTEST_MAIN(TestCamera)

#include "tst_camera.moc"
