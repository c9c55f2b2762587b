/*
 * Feeds the face chooser lists of face rectangles given as fractions of its size. It checks the
 * pixel rectangles kept, the faceExistChanged signal on each change of presence, and faceConfirmed
 * for the first reported face under a tap on the widget or on its camera child. recovery() and
 * gallery() start a separate writer program on the shared-memory area and watch the camera open,
 * run and stop. When the writer is killed and started again, the camera recovers. initTestCase
 * claims the area first, and recovery() removes it at its end.
 */
#include "areaholders.h"
#include "camera.h"
#include "cameraproducer.h"
#include "faceconfirmationwidget.h"
#include "faceconfirmationwidget_p.h"
#include "gallery.h"
#include "messagecapture.h"
#include "shownwidget.h"
#include "warningfreetest.h"
#include "writerprocess.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

using velkaron::test::AreaGuard;
using velkaron::test::MessageCapture;
using velkaron::test::WriterProcess;

namespace {

using Faces = QVector<FaceRectPtr>;

// A chooser whose private part the test may reach.
class OpenChooser : public FaceConfirmationWidget
{
public:
    using FaceConfirmationWidget::FaceConfirmationWidget;
    FaceConfirmationWidgetPrivate *d() const { return d_ptr.get(); }
    // The chooser's own camera child.
    Camera *camera() const { return d()->camera; }
};

// Makes a face with the given track number and fractional rectangle.
FaceRectPtr face(qint64 track, const QRectF &rect)
{
    auto face = FaceRectPtr::create();
    face->setIdTrack(track);
    face->setRect(rect);
    return face;
}

// Writer arguments; for example, QSize(64, 48) gives "--size 64x48" at a rate of 30.
QStringList writerArguments(const QSize &size)
{
    return {QStringLiteral("--name"), QStringLiteral("ImageSharedMemory"), QStringLiteral("--size"),
        QStringLiteral("%1x%2").arg(size.width()).arg(size.height()), QStringLiteral("--rate"),
        QStringLiteral("30")};
}

void tap(QWidget *widget, const QPoint &at)
{
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, at);
}

} // namespace

/*
 * The face chooser: face rectangles mapped onto the widget, the presence signal's edges, taps
 * on the widget and through its camera, and the camera's recovery on the fixed area
 * "ImageSharedMemory" with the writer program: missing at first, then killed and back.
 */
class TestFaceConfirmationWidget : public velkaron::test::WarningFreeTest
{
    Q_OBJECT

private slots:
    void initTestCase();

    void mapping_data();
    void mapping();
    void presenceEdges_data();
    void presenceEdges();
    void taps_data();
    void taps();
    void trackNumbersTruncated_data();
    void trackNumbersTruncated();
    void recovery();
    void gallery();

private:
    // Holds the area's name, used by claimArea in initTestCase and removeArea in recovery().
    AreaGuard m_area {QStringLiteral("/ImageSharedMemory")};
};

void TestFaceConfirmationWidget::initTestCase()
{
    WarningFreeTest::initTestCase();
    // The area is this test's, and nothing a killed writer of an earlier run left stays.
    const QString held = velkaron::test::claimArea(m_area.name);
    QVERIFY2(held.isEmpty(), qPrintable(held));
}

void TestFaceConfirmationWidget::mapping_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QRectF>("reported");
    QTest::addColumn<QRect>("mapped");

    QTest::newRow("the panel's own example")
        << QSize(1000, 600) << QRectF(0.5, 0.25, 0.1, 0.2) << QRect(500, 150, 100, 120);
    QTest::newRow("fractions of a pixel cut off")
        << QSize(1000, 600) << QRectF(0.1237, 0.5555, 0.0009, 0.3333) << QRect(123, 333, 0, 199);
    // In single precision 0.29 and 0.57 times 100 come out whole (29, 57), in double just below.
    QTest::newRow("single precision")
        << QSize(100, 100) << QRectF(0.29, 0.57, 0.29, 0.57) << QRect(29, 57, 29, 57);
    QTest::newRow("whole widget") << QSize(320, 180) << QRectF(0, 0, 1, 1) << QRect(0, 0, 320, 180);
    QTest::newRow("nonsense stays an int") << QSize(100, 100) << QRectF(qQNaN(), -1e30, 1e30, 0.5)
                                           << QRect(0, INT_MIN / 2, INT_MAX / 2 + 1, 50);
}

void TestFaceConfirmationWidget::mapping()
{
    QFETCH(QSize, size);
    QFETCH(QRectF, reported);
    QFETCH(QRect, mapped);

    OpenChooser chooser;
    chooser.resize(size);
    // Only resized, not shown; the mapping uses the current size.
    chooser.callbackFaceRect({face(7, reported)});
    QCOMPARE(chooser.d()->faces.size(), 1);
    QCOMPARE(chooser.d()->faces.first().rect().toRect(), mapped);
    QCOMPARE(chooser.d()->faces.first().idTrack(), qint64(7));

    // Shown, the camera has the same size.
    QVERIFY(velkaron::test::showExposed(chooser));
    // Once shown, the camera is resized to match the chooser.
    QCOMPARE(chooser.camera()->size(), size);
}

void TestFaceConfirmationWidget::presenceEdges_data()
{
    // Per report: how many faces (n: a null entry); what is emitted after each.
    QTest::addColumn<QStringList>("reports");
    QTest::addColumn<QStringList>("emitted");

    QTest::newRow("appears, stays, goes, stays away")
        << QStringList {"1", "2", "0", "0", "1"} << QStringList {"true", "", "false", "", "true"};
    QTest::newRow("nothing to begin with") << QStringList {"0", "0"} << QStringList {"", ""};
    QTest::newRow("null entries are no faces")
        << QStringList {"n", "1n", "nn"} << QStringList {"", "true", "false"};
}

void TestFaceConfirmationWidget::presenceEdges()
{
    QFETCH(QStringList, reports);
    QFETCH(QStringList, emitted);

    OpenChooser chooser;
    chooser.resize(400, 300);
    QSignalSpy changes(&chooser, &FaceConfirmationWidget::faceExistChanged);
    for (int i = 0; i < reports.size(); ++i) {
        Faces faces;
        // 'n' adds a null entry, and a digit d adds d faces with tracks 0 to d-1, spaced 0.1
        // apart.
        for (const QChar entry : reports.at(i)) {
            if (entry == QLatin1Char('n'))
                faces << FaceRectPtr();
            else
                for (int n = 0; n < entry.digitValue(); ++n)
                    faces << face(n, QRectF(0.1 * n, 0.1, 0.1, 0.1));
        }
        chooser.callbackFaceRect(faces);
        // Takes off the one emission expected for this report, if any.
        const QString seen = changes.isEmpty()
            ? QString()
            : (changes.takeFirst().first().toBool() ? QStringLiteral("true")
                                                    : QStringLiteral("false"));
        QCOMPARE(seen, emitted.at(i));
        // No report may emit twice.
        QVERIFY(changes.isEmpty());
        // Null entries are dropped; for example, "1n" has two entries and keeps one.
        QCOMPARE(chooser.d()->faces.size(), faces.size() - faces.count(FaceRectPtr()));
    }
}

void TestFaceConfirmationWidget::taps_data()
{
    QTest::addColumn<bool>("onCamera");
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<QList<int>>("confirmed");

    // Faces: 11 at (100, 100, 100, 100), 12 at (150, 150, 100, 100), reported in that order.
    for (const bool camera : {false, true}) {
        const char *where = camera ? "camera" : "widget";
        // At 400x400, 0.25 maps to 100 and 0.375 to 150, so (120, 120) lies only in face 11.
        QTest::addRow("%s: first face", where) << camera << QPoint(120, 120) << QList<int> {11};
        QTest::addRow("%s: second face", where) << camera << QPoint(240, 240) << QList<int> {12};
        // (175, 175) lies in both faces, and the first one reported wins.
        QTest::addRow("%s: overlap, first reported", where)
            << camera << QPoint(175, 175) << QList<int> {11};
        QTest::addRow("%s: beside the faces", where) << camera << QPoint(50, 250) << QList<int> {};
    }
}

void TestFaceConfirmationWidget::taps()
{
    QFETCH(bool, onCamera);
    QFETCH(QPoint, at);
    QFETCH(QList<int>, confirmed);

    OpenChooser chooser;
    QVERIFY(velkaron::test::showExposed(chooser, QSize(400, 400)));
    chooser.callbackFaceRect(
        {face(11, QRectF(0.25, 0.25, 0.25, 0.25)), face(12, QRectF(0.375, 0.375, 0.25, 0.25))});
    QSignalSpy spy(&chooser, &FaceConfirmationWidget::faceConfirmed);
    MessageCapture log;
    // The cast gives both branches one type; a tap on the camera child must confirm just as one on
    // the widget does.
    tap(onCamera ? static_cast<QWidget *>(chooser.camera()) : &chooser, at);
    QList<int> tracks;
    for (const QList<QVariant> &arguments : qAsConst(spy))
        tracks << arguments.first().toInt();
    QCOMPARE(tracks, confirmed);
    // One log line for each confirmation.
    QCOMPARE(log.count(QStringLiteral("Confirmed this face:")), confirmed.size());

    // A release without a press confirms nothing.
    QTest::mouseRelease(&chooser, Qt::LeftButton, Qt::NoModifier, at);
    QCOMPARE(spy.count(), confirmed.size());
}

void TestFaceConfirmationWidget::trackNumbersTruncated_data()
{
    QTest::addColumn<qint64>("track");
    QTest::addColumn<int>("reported");
    QTest::newRow("small") << qint64(42) << 42;
    QTest::newRow("none") << qint64(-1) << -1;
    // The signal carries an int, so 2^32 + 5 keeps only its low bits: 5.
    QTest::newRow("beyond int") << (qint64(1) << 32) + 5 << 5;
    // INT_MAX + 1 wraps around to INT_MIN.
    QTest::newRow("just beyond int") << qint64(INT_MAX) + 1 << INT_MIN;
}

void TestFaceConfirmationWidget::trackNumbersTruncated()
{
    QFETCH(qint64, track);
    QFETCH(int, reported);

    FaceConfirmationWidget chooser;
    QVERIFY(velkaron::test::showExposed(chooser, QSize(100, 100)));
    chooser.callbackFaceRect({face(track, QRectF(0, 0, 1, 1))});
    QSignalSpy spy(&chooser, &FaceConfirmationWidget::faceConfirmed);
    MessageCapture log;
    // The middle of the face that covers the whole widget.
    tap(&chooser, QPoint(50, 50));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.first().first().toInt(), reported);
    // The log keeps the whole number.
    QCOMPARE(log.texts(), QStringList {QStringLiteral("Confirmed this face: %1").arg(track)});
}

// No area: a try every second. The writer starts: pictures. The writer is killed: the pictures
// stop (the camera's watchdog) and come again, started anew, once a writer is back.
void TestFaceConfirmationWidget::recovery()
{
    OpenChooser chooser;
    QVERIFY(velkaron::test::showExposed(chooser, QSize(320, 180)));
    Camera *camera = chooser.camera();
    QSignalSpy errors(camera, &Camera::error);
    QElapsedTimer clock;
    clock.start();
    // With no area, the first open fails at once with one error.
    chooser.start();
    QVERIFY(!camera->isOpen());
    QCOMPARE(errors.count(), 1);
    // Waits for two more tries.
    QTRY_VERIFY_WITH_TIMEOUT(errors.count() >= 3, 5000);
    // Tries a second apart, not faster.
    QVERIFY2(clock.elapsed() >= 1900, qPrintable(QString::number(clock.elapsed())));

    WriterProcess writer;
    // The writer's output is shown if it fails to start.
    QVERIFY2(writer.start(writerArguments(QSize(64, 48))), qPrintable(writer.output()));
    QTRY_VERIFY_WITH_TIMEOUT(!camera->frame().isNull(), 5000);
    QCOMPARE(camera->resolution(), QSize(64, 48));
    QCOMPARE(camera->state(), int(CameraProducer::ProducerRunning));

    QVERIFY(writer.kill());
    // Once the writer is killed, the camera must stop within 5 seconds.
    QTRY_COMPARE_WITH_TIMEOUT(camera->state(), int(CameraProducer::ProducerStopped), 5000);
    // A larger picture tells the new writer's frames from the old ones.
    QVERIFY2(writer.start(writerArguments(QSize(96, 72))), qPrintable(writer.output()));
    // Allows for the stop, the next try and the first new frame.
    QTRY_VERIFY_WITH_TIMEOUT(
        camera->state() == CameraProducer::ProducerRunning && camera->resolution() == QSize(96, 72),
        10000);
    QVERIFY(!camera->frame().isNull());

    // Stopped, the tries end too.
    QVERIFY(writer.kill());
    chooser.stop();
    QVERIFY(!chooser.d()->reopenTimer->isActive());
    const int seen = errors.count();
    // Longer than two retry periods.
    QTest::qWait(2500);
    QVERIFY(!chooser.d()->reopenTimer->isActive());
    // At most one more error once stopped.
    QVERIFY(errors.count() <= seen + 1);
    // Removes the area the killed writer left behind.
    velkaron::test::removeArea(m_area.name);
}

void TestFaceConfirmationWidget::gallery()
{
    FaceConfirmationWidget chooser;
    QVERIFY(velkaron::test::showExposed(chooser, QSize(480, 270)));
    WriterProcess writer;
    QVERIFY2(writer.start(writerArguments(QSize(640, 360))), qPrintable(writer.output()));
    chooser.start();
    // Reached with findChild, since this chooser is not the subclass.
    Camera *camera = chooser.findChild<Camera *>();
    // Waits for a frame so that the saved picture shows the camera image.
    QTRY_VERIFY_WITH_TIMEOUT(!camera->frame().isNull(), 5000);
    QVERIFY(!velkaron::test::saveToGallery(&chooser, QStringLiteral("face-chooser")).isEmpty());
    chooser.stop();
}

QTEST_MAIN(TestFaceConfirmationWidget)

#include "tst_faceconfirmationwidget.moc"
