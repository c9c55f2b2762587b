/*
 * Tests the camera control handler through a RecordingBroker: requests go in on the control
 * request topic, and the tests read what was published on the response and error topics. Each test
 * starts with no photo folder and a fresh broker holding an OpenHandler, whose hidden camera the
 * tests poll for frames. startWriter() runs a writer program that fills the shared frame area, and
 * cleanup removes the broker before ending the writer and removing the area. One scenario runs in
 * a child process, so a file-size limit there cannot end the test run.
 */
#include "areaholders.h"
#include "cameracontrolhandler.h"
#include "cameracontrolhandler_p.h"
#include "childprocess.h"
#include "filesizelimit.h"
#include "kandrilconstants.h"
#include "locations.h"
#include "messagecapture.h"
#include "recordingbroker.h"
#include "testpattern.h"
#include "warningfreetest.h"
#include "writerprocess.h"

#include <QDateTime>
#include <QDir>
#include <QImage>
#include <QRegularExpression>
#include <QtTest>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace constants = kandril::constants;
using velkaron::test::AreaGuard;
using velkaron::test::FileSizeLimit;
using velkaron::test::RecordingBroker;
using velkaron::test::WriterProcess;

namespace {

// The frame area's name, given to the writer's --name argument and, with a leading slash, to the
// guard.
const QString area = QStringLiteral("ImageSharedMemory");

// The handler with its hidden camera open to the test.
class OpenHandler : public kandril::CameraControlHandler
{
public:
    using CameraControlHandler::CameraControlHandler;
    // Reaches the private part's camera, so tests can wait for its frames and watch it go.
    Camera *camera() const { return d_ptr->camera.get(); }
};

QString photoFolder()
{
    return Locations::path(Locations::Photo) + QStringLiteral("/JS");
}

// Samples at fractions of the size: (0.25, 0.25) on a 320 x 240 picture reads pixel (80, 60).
QColor colourAt(const QImage &image, double x, double y)
{
    return image.pixelColor(int(x * image.width()), int(y * image.height()));
}

} // namespace

// Saves a photo beyond a file-size limit of 40 bytes, with SIGXFSZ at its default action, and
// prints where it was saved (nothing: not saved).
VELKARON_TEST_CHILD(photoBeyondTheLimit)
{
    // A QApplication is created because a QPixmap needs a GUI application to exist.
    QApplication app(argc, argv);
    QPixmap picture(320, 240);
    picture.fill(Qt::darkCyan);
    const FileSizeLimit limit(40);
    // Exit code 3 marks a scenario that could not be set up, which the parent's check for 0
    // rejects.
    if (!QDir().mkpath(photoFolder()) || !limit.isSet())
        return 3;
    // Calls the saving step directly, without a handler or camera; an empty path prints as just
    // "saved=".
    std::printf("saved=%s\n", qPrintable(kandril::CameraControlHandlerPrivate::savePhoto(picture)));
    return 0;
}

/*
 * The camera control handler on the real broker, its hidden camera on the frame area
 * "ImageSharedMemory" written by the camera writer program: starting, stopping, photos and
 * where they go, a writer that dies, and names that are taken.
 */
class tst_CameraControlHandler : public velkaron::test::WarningFreeTest
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void noFrameArea();
    void photoAtOnceAfterStarting();
    void photoIsTheMirroredPicture();
    void photoAfterStopping();
    void noPictureBeforeStarting();
    void requestWithoutCommands();
    void writerKilled();
    void photosNeverReplaceOthers();
    void fileWhereTheFolderGoes();
    void photoNotWrittenWhole();
    void photoBeyondTheLimitEndsOnlyThePhoto();
    void handlerGoneWhileTheCameraRuns();

private:
    void startWriter();
    // Starts the camera and waits for its first picture.
    void startCamera();
    void request(const QVariantMap &attributes)
    {
        m_broker->request(constants::CAMERA_CONTROL_REQUEST, attributes);
    }

    // The guard's name is the area's with a leading slash, and both claimArea() and removeArea()
    // use it.
    AreaGuard m_guard {QLatin1Char('/') + area};
    WriterProcess m_writer;
    std::unique_ptr<RecordingBroker> m_broker;
    // Handed to the broker in init(), and valid until the broker removes it or is reset.
    OpenHandler *m_handler = nullptr;
};

void tst_CameraControlHandler::initTestCase()
{
    WarningFreeTest::initTestCase();
    // An empty answer means the area is free for this run; otherwise the text names what holds it.
    const QString held = velkaron::test::claimArea(m_guard.name);
    QVERIFY2(held.isEmpty(), qPrintable(held));
}

void tst_CameraControlHandler::init()
{
    WarningFreeTest::init();
    // Removes the folder and also any plain file of that name, which fileWhereTheFolderGoes()
    // leaves behind.
    QDir(photoFolder()).removeRecursively();
    QFile::remove(photoFolder());
    // The broker records only the response and error topics, which are all the tests read.
    m_broker = std::make_unique<RecordingBroker>(
        QStringList {constants::CAMERA_CONTROL_RESPONSE, constants::CAMERA_CONTROL_ERROR});
    m_handler = m_broker->add(new OpenHandler(nullptr, m_broker->get()));
}

void tst_CameraControlHandler::cleanup()
{
    // The broker goes before the writer ends and the area it reads is removed.
    m_broker.reset();
    m_writer.terminate();
    velkaron::test::removeArea(m_guard.name);
    // Checked last, so warnings printed while tearing down also fail the test.
    WarningFreeTest::cleanup();
}

void tst_CameraControlHandler::startWriter()
{
    // A 320 x 240 picture at rate 50 from the writer; on failure, the writer's output is shown.
    QVERIFY2(m_writer.start({QStringLiteral("--name"), area, QStringLiteral("--size"),
                 QStringLiteral("320x240"), QStringLiteral("--rate"), QStringLiteral("50")}),
        qPrintable(m_writer.output()));
}

void tst_CameraControlHandler::startCamera()
{
    startWriter();
    request({{"start_camera", true}});
    // The answer is published while request() runs, so it can be read at once; the first frame
    // comes only later, from the camera's poll.
    QCOMPARE(m_broker->on(constants::CAMERA_CONTROL_RESPONSE).last(),
        (QVariantMap {{"start_camera", true}}));
    // qWaitFor spins the event loop for up to its default five seconds.
    QVERIFY(QTest::qWaitFor([&] { return !m_handler->camera()->frame().isNull(); }));
    // Clears what starting published, so each test sees only its own replies.
    m_broker->clear();
}

void tst_CameraControlHandler::noFrameArea()
{
    // Without the area the camera cannot open, and its error carries the text of strerror(ENOENT).
    velkaron::test::removeArea(m_guard.name);
    request({{"start_camera", true}});
    // The camera's error first, then the answer.
    QCOMPARE(m_broker->topics(),
        QStringList({constants::CAMERA_CONTROL_ERROR, constants::CAMERA_CONTROL_RESPONSE}));
    QCOMPARE(m_broker->published().at(0).attributes(),
        (QVariantMap {{"error", QString::fromLocal8Bit(std::strerror(ENOENT))}}));
    QCOMPARE(m_broker->published().at(1).attributes(),
        (QVariantMap {{"start_camera", false}, {"reason", "NO_OPEN"}}));
    QVERIFY(!m_handler->camera()->isVisible());
}

// The first picture comes with the camera's first poll, after the request.
void tst_CameraControlHandler::photoAtOnceAfterStarting()
{
    startWriter();
    // Both commands go in one request: the start is answered first, and the photo finds no picture
    // yet.
    request({{"make_photo", true}, {"start_camera", true}});
    QCOMPARE(m_broker->on(constants::CAMERA_CONTROL_RESPONSE),
        (QList<QVariantMap> {
            {{"start_camera", true}}, {{"make_photo", false}, {"reason", "NO_PIXMAP"}}}));
    // The folder may be absent or empty, but it holds no photo.
    QVERIFY(!QFileInfo::exists(photoFolder()) || QDir(photoFolder()).isEmpty());
}

void tst_CameraControlHandler::photoIsTheMirroredPicture()
{
    startCamera();
    // Taken before the request, so the time in the file name can be checked to within two seconds.
    const QDateTime before = QDateTime::currentDateTime();
    request({{"make_photo", true}});
    const QList<QVariantMap> replies = m_broker->on(constants::CAMERA_CONTROL_RESPONSE);
    QCOMPARE(replies.size(), 1);
    QCOMPARE(replies.first().value("make_photo"), QVariant(true));
    const QString file = replies.first().value("file").toString();
    QCOMPARE(QFileInfo(file).absolutePath(), QFileInfo(photoFolder()).absoluteFilePath());
    const QRegularExpressionMatch name = QRegularExpression(QStringLiteral("^photo_(.{19})\\.png$"))
                                             .match(QFileInfo(file).fileName());
    QVERIFY2(name.hasMatch(), qPrintable(file));
    // The 19 captured characters match "yyyy-MM-dd_hh-mm-ss": 4 + 3 + 3 + 3 + 3 + 3.
    const QDateTime taken = QDateTime::fromString(name.captured(1), "yyyy-MM-dd_hh-mm-ss");
    QVERIFY(qAbs(taken.secsTo(before)) <= 2);

    const QImage photo(file, "PNG");
    QCOMPARE(photo.size(), QSize(320, 240));
    // Left and right change places; top and bottom stay.
    QCOMPARE(colourAt(photo, 0.25, 0.25), camerawriter::topRightColour);
    QCOMPARE(colourAt(photo, 0.75, 0.25), camerawriter::topLeftColour);
    QCOMPARE(colourAt(photo, 0.25, 0.7), camerawriter::bottomRightColour);
    QCOMPARE(colourAt(photo, 0.75, 0.7), camerawriter::bottomLeftColour);
}

// Stopping keeps the last picture, which a photo still takes; stopping is never answered.
void tst_CameraControlHandler::photoAfterStopping()
{
    startCamera();
    request({{"stop_camera", true}});
    QVERIFY(m_broker->published().isEmpty());
    request({{"make_photo", true}});
    QCOMPARE(m_broker->on(constants::CAMERA_CONTROL_RESPONSE).first().value("make_photo"),
        QVariant(true));
}

void tst_CameraControlHandler::noPictureBeforeStarting()
{
    startWriter();
    // A false stop publishes nothing, yet a false make_photo is still answered, so the single
    // reply is the photo's.
    request({{"stop_camera", false}});
    request({{"make_photo", false}});
    QCOMPARE(m_broker->on(constants::CAMERA_CONTROL_RESPONSE),
        (QList<QVariantMap> {{{"make_photo", false}, {"reason", "NO_PIXMAP"}}}));
    QCOMPARE(m_broker->published().size(), 1);
}

void tst_CameraControlHandler::requestWithoutCommands()
{
    startWriter();
    // Keys other than the command names publish nothing.
    request({{"camera", true}, {"photo", true}});
    QVERIFY(m_broker->published().isEmpty());
}

// Without new frames the picture goes after a second, unreported by a camera nobody sees;
// started again once the writer is back, the pictures return.
void tst_CameraControlHandler::writerKilled()
{
    startCamera();
    QVERIFY(m_writer.kill());
    // Five seconds leaves room beyond the one second after which the picture goes.
    QVERIFY(QTest::qWaitFor([&] { return m_handler->camera()->frame().isNull(); }, 5000));
    request({{"make_photo", true}});
    // Only the photo's answer is published, so losing the picture published no error.
    QCOMPARE(m_broker->published().size(), 1);
    QCOMPARE(m_broker->published().first().attributes(),
        (QVariantMap {{"make_photo", false}, {"reason", "NO_PIXMAP"}}));

    m_broker->clear();
    // startCamera() starts the writer again and waits for a new first picture.
    startCamera();
    request({{"make_photo", true}});
    QCOMPARE(m_broker->on(constants::CAMERA_CONTROL_RESPONSE).first().value("make_photo"),
        QVariant(true));
}

// Photos of one second, and files of the names a photo would take, all stay.
void tst_CameraControlHandler::photosNeverReplaceOthers()
{
    startCamera();
    QVERIFY(QDir().mkpath(photoFolder()));
    const QDateTime now = QDateTime::currentDateTime();
    QStringList taken;
    // Files for this second and the next two take the plain names that photos made within that
    // span would get.
    for (int second = 0; second <= 2; ++second) {
        QFile file(
            QDir(photoFolder())
                .filePath("photo_" + now.addSecs(second).toString("yyyy-MM-dd_hh-mm-ss") + ".png"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("taken before");
        taken << file.fileName();
    }

    QStringList photos;
    for (int photo = 0; photo < 3; ++photo) {
        m_broker->clear();
        request({{"make_photo", true}});
        const QVariantMap reply = m_broker->on(constants::CAMERA_CONTROL_RESPONSE).first();
        QCOMPARE(reply.value("make_photo"), QVariant(true));
        photos << reply.value("file").toString();
    }
    QCOMPARE(QSet<QString>(photos.begin(), photos.end()).size(), 3);
    for (const QString &photo : qAsConst(photos)) {
        QVERIFY2(!taken.contains(photo), qPrintable(photo));
        // A name already taken makes the handler add an underscore and a number before ".png".
        QVERIFY2(QRegularExpression("/photo_.{19}_[0-9]+\\.png$").match(photo).hasMatch(),
            qPrintable(photo));
        QCOMPARE(QImage(photo, "PNG").size(), QSize(320, 240));
    }
    for (const QString &file : qAsConst(taken)) {
        QFile before(file);
        QVERIFY(before.open(QIODevice::ReadOnly));
        // The earlier files keep their contents.
        QCOMPARE(before.readAll(), QByteArray("taken before"));
    }
}

void tst_CameraControlHandler::fileWhereTheFolderGoes()
{
    QFile file(photoFolder());
    // A plain file in the folder's place makes creating the folder fail.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("not a folder");
    file.close();
    startCamera();

    // Captures the "kandril" messages, so the single warning can be counted.
    velkaron::test::MessageCapture log("kandril");
    request({{"make_photo", true}});
    QCOMPARE(m_broker->published().size(), 1);
    QCOMPARE(m_broker->published().first().attributes(),
        (QVariantMap {{"make_photo", false}, {"reason", "NO_FILE"}}));
    QCOMPARE(log.warnings().size(), 1);
    // The file is left in place as it was.
    QVERIFY(QFileInfo(photoFolder()).isFile());
}

// A photo that cannot be written whole leaves no file behind, as if none had been taken.
void tst_CameraControlHandler::photoNotWrittenWhole()
{
    startCamera();
    QVERIFY(QDir().mkpath(photoFolder()));

    velkaron::test::MessageCapture log("kandril");
    {
        // The limit lasts only through this block, and the photo is larger than 40 bytes.
        const FileSizeLimit limit(40);
        QVERIFY(limit.isSet());
        request({{"make_photo", true}});
    }
    QCOMPARE(m_broker->published().size(), 1);
    QCOMPARE(m_broker->published().first().attributes(),
        (QVariantMap {{"make_photo", false}, {"reason", "NO_FILE"}}));
    QCOMPARE(log.warnings().size(), 1);
    // No partial file stays in the folder.
    QCOMPARE(QDir(photoFolder()).entryList(QDir::Files), QStringList());

    // Nothing is left in the way of the next photo.
    m_broker->clear();
    // With the limit gone, the next photo saves.
    request({{"make_photo", true}});
    QCOMPARE(m_broker->on(constants::CAMERA_CONTROL_RESPONSE).first().value("make_photo"),
        QVariant(true));
}

// The process that saves a photo beyond the file-size limit lives on, with no file left.
void tst_CameraControlHandler::photoBeyondTheLimitEndsOnlyThePhoto()
{
    // Runs the photoBeyondTheLimit scenario in its own process, where its file-size limit and
    // signal setting cannot touch the test process.
    const velkaron::test::ChildResult result
        = velkaron::test::runChild(QStringLiteral("photoBeyondTheLimit"));
    QVERIFY2(result.finished, result.standardError.constData());
    // A normal exit with code 0 shows that the signal, left at its default action, did not end the
    // process.
    QVERIFY2(result.exitStatus == QProcess::NormalExit && result.exitCode == 0,
        result.standardError.constData());
    // An empty path after "saved=" means the photo was not saved.
    QCOMPARE(result.standardOutput, QByteArray("saved=\n"));
    QCOMPARE(QDir(photoFolder()).entryList(QDir::Files), QStringList());
}

// Run under AddressSanitizer: the camera goes with the handler, its poll too.
void tst_CameraControlHandler::handlerGoneWhileTheCameraRuns()
{
    startCamera();
    // The QPointer turns null when the camera is deleted.
    QPointer<Camera> camera = m_handler->camera();
    m_broker->remove(m_handler);
    // The camera is deleted at once on removal, not by a later deleteLater.
    QVERIFY(camera.isNull());
    // Runs pending events, so a poll already queued would show up by publishing something.
    QCoreApplication::processEvents();
    QVERIFY(m_broker->published().isEmpty());
}

VELKARON_TEST_MAIN(tst_CameraControlHandler)

#include "tst_cameracontrolhandler.moc"
