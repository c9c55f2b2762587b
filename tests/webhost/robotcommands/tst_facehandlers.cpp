#include "eventloopwatch.h"
#include "facerecognizecontrolhandler.h"
#include "facerecognizecontrolhandler_p.h"
#include "handlerbench.h"
#include "jobgate.h"
#include "kandrilconstants.h"
#include "messagecapture.h"
#include "pagebench.h"
#include "pagepicture.h"
#include "pagevalues.h"
#include "testpictures.h"
#include "webenginetestmain.h"

#include <QRandomGenerator>
#include <QtTest>

#include <memory>

using kandril::Message;
namespace constants = kandril::constants;
using velkaron::test::JobGate;
using velkaron::test::MessageCapture;
using velkaron::test::ModuleBench;
using velkaron::test::PluginBench;

namespace {

// A camera's worst picture: every pixel noise, which no PNG compresses.
QImage noiseFrame(const QSize &size)
{
    QImage frame(size, QImage::Format_RGB32);
    QRandomGenerator(11).fillRange(reinterpret_cast<quint32 *>(frame.bits()),
        qsizetype(frame.sizeInBytes() / sizeof(quint32)));
    return frame;
}

// The most characters a data URL of a PNG of maximumLoadedPngBytes takes.
int longestFrameUrl()
{
    return kandril::pngDataUrlPrefix().size() + int((kandril::maximumLoadedPngBytes + 2) / 3 * 4);
}

FaceRectPtr rectOn(qint64 track, const QRectF &area)
{
    const FaceRectPtr rect = FaceRectPtr::create();
    rect->setIdTrack(track);
    rect->setRect(area);
    return rect;
}

// How a frame comes back: as it was, scaled down until its PNG fits maximumLoadedPngBytes, or
// scaled down to maximumPicturePixels.
enum class Fit { AsItIs, ToTheBytes, ToThePixels };

FaceInfoPtr faceOn(qint64 track, qint64 id)
{
    const FaceInfoPtr face = FaceInfoPtr::create();
    face->setType(FaceInfo::GeneralBase);
    face->setIdTrack(track);
    face->setId(id);
    return face;
}

const QRectF middle(0.2, 0.2, 0.3, 0.4);

// The host widget with the default handler set for the plugin, whose requests the robot's
// side records; what the handlers and the plugin do, in one order.
struct FaceBench
{
    FaceBench()
    {
        host.attach(robot.plugin.get());
        widget().defaultHandlers(robot.plugin.get(), dialogue.module.get());
        widget().registerEventHandler(constants::GENERAL_SETTED, [this](Message message) {
            events << QStringLiteral("setted %1")
                          .arg(message.attributes().value("setted_id").toLongLong());
        });
        widget().registerEventHandler(constants::FACE_GENERAL_FRAME,
            [this](Message message) { frames << message.attributes(); });
        host.requests().onCall("signalFaceTracking", [this](const QVariantList &arguments) {
            events << QStringLiteral("follow %1").arg(arguments.value(0).toLongLong());
        });
    }

    void touch(const QVariantMap &point)
    {
        widget().brocker()->publish(Message(constants::GENERAL_TOUCH, point));
    }

    QStringList requests() const { return velkaron::test::requestTexts(host.requests()); }

    kandril::Kandril &widget() { return page.widget; }

    PluginBench robot;
    ModuleBench dialogue;
    StandinPluginHost host;
    QStringList events;
    QList<QVariantMap> frames;
    // Its page is opened where a test needs it.
    velkaron::test::PageBench page;
};

} // namespace

Q_DECLARE_METATYPE(Fit)

/*
 * Face recognition control and touch selection in the host widget with the default handler
 * set: the page's commands become the plugin's face requests, face ids that are no whole
 * numbers refused; the camera frame as a PNG data URL; the faces the host passes through
 * faceRect and faceInfo selected by a touch, never sent to the page.
 */
class tst_FaceHandlers : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void commandsBecomeFaceRequests_data();
    void commandsBecomeFaceRequests();
    void withoutAPictureTheImageIsEmpty();
    void thePictureAsADataUrl();
    void largeFramesFitTheBound_data();
    void largeFramesFitTheBound();
    void theFirstPngIsWrittenAtAFittingSize_data();
    void theFirstPngIsWrittenAtAFittingSize();
    void oneFrameAtATime();
    void oneReplyATurn();
    void aFrameForAHandlerGone();
    void aLargeFrameAskedAgainAndAgain();
    void aTouchSelectsTheFacesUnderIt_data();
    void aTouchSelectsTheFacesUnderIt();
    void theLatestFacesCount();
    void aMessageWithFacesIsNoTouch();
    void facesFromThePageEmptyTheRectangles();
    void selectionsAreLogged();
    void theFacesStayInTheProcess();

private:
    // The broker's and the handlers' lines, unless a test captures them itself.
    std::unique_ptr<MessageCapture> m_log;
};

void tst_FaceHandlers::init()
{
    m_log = std::make_unique<MessageCapture>("kandril");
}

void tst_FaceHandlers::cleanup()
{
    m_log.reset();
}

void tst_FaceHandlers::commandsBecomeFaceRequests_data()
{
    QTest::addColumn<QVariantMap>("attributes");
    QTest::addColumn<QStringList>("requests");
    QTest::addColumn<int>("warnings");

    QTest::newRow("tracking on, borders off")
        << QVariantMap {{"face_borders", false}, {"tracking_auto", true}}
        << QStringList {"signalFaceTrackingAuto(true)", "signalFaceBorders(false)"} << 0;
    QTest::newRow("every command in its order")
        << QVariantMap {{"face_borders", true}, {"head_enabled", false}, {"del_face", 5.0},
               {"add_face", 4.0}, {"tracking_face", 3.0}, {"tracking_auto", false}}
        << QStringList {"signalFaceTrackingAuto(false)", "signalFaceTracking(3)",
               "signalFaceAdd(4)", "signalFaceDelete(5)", "signalHeadEnable(false)",
               "signalFaceBorders(true)"}
        << 0;
    QTest::newRow("a face to follow as digits")
        << QVariantMap {{"tracking_face", "123"}} << QStringList {"signalFaceTracking(123)"} << 0;
    QTest::newRow("a face to follow as an object")
        << QVariantMap {{"tracking_face", QVariantMap {{"id", 9}}}}
        << QStringList {"signalFaceTracking(0)"} << 0;
    QTest::newRow("a face to train as digits")
        << QVariantMap {{"add_face", "42"}} << QStringList {"signalFaceAdd(42)"} << 0;
    QTest::newRow("a big face id") << QVariantMap {{"del_face", 4294967296.0}}
                                   << QStringList {"signalFaceDelete(4294967296)"} << 0;
    QTest::newRow("a fraction is no face")
        << QVariantMap {{"add_face", 1.5}} << QStringList {} << 1;
    QTest::newRow("a word is no face, the head still moves")
        << QVariantMap {{"add_face", "anna"}, {"head_enabled", true}}
        << QStringList {"signalHeadEnable(true)"} << 1;
    QTest::newRow("true is no face") << QVariantMap {{"del_face", true}} << QStringList {} << 1;
    QTest::newRow("null is no face")
        << QVariantMap {{"del_face", QVariant::fromValue(nullptr)}} << QStringList {} << 1;
    QTest::newRow("both refused, the rest done")
        << QVariantMap {{"add_face", ""}, {"del_face", QVariantList {}}, {"tracking_auto", true}}
        << QStringList {"signalFaceTrackingAuto(true)"} << 2;
}

void tst_FaceHandlers::commandsBecomeFaceRequests()
{
    QFETCH(QVariantMap, attributes);
    QFETCH(QStringList, requests);
    QFETCH(int, warnings);

    FaceBench bench;
    MessageCapture log("kandril");
    bench.widget().brocker()->publish(Message(constants::FACE_RECOGNIZE_CONTROL, attributes));
    QCOMPARE(bench.requests(), requests);
    QCOMPARE(log.warnings().size(), warnings);
    QVERIFY(bench.frames.isEmpty());
}

void tst_FaceHandlers::withoutAPictureTheImageIsEmpty()
{
    FaceBench bench;
    bench.widget().brocker()->publish(
        Message(constants::FACE_RECOGNIZE_CONTROL, {{"get_general_frame", false}}));
    QCOMPARE(bench.requests(), QStringList {"signalGetGeneralFaceFrame()"});
    QCOMPARE(bench.frames, (QList<QVariantMap> {{{"image", QString("")}}}));
    QCOMPARE(bench.frames.first().value("image").userType(), int(QMetaType::QString));
}

void tst_FaceHandlers::thePictureAsADataUrl()
{
    FaceBench bench;
    const QImage picture = StandinPluginHost::generatedFrame(QSize(64, 48));
    bench.host.setCameraFrame(picture);
    bench.widget().brocker()->publish(
        Message(constants::FACE_RECOGNIZE_CONTROL, {{"get_general_frame", true}}));
    // Written in another thread: the reply comes once the request has been served.
    QVERIFY(bench.frames.isEmpty());
    QVERIFY(QTest::qWaitFor([&] { return !bench.frames.isEmpty(); }, 60000));
    QCOMPARE(bench.frames.size(), 1);
    const QString image = bench.frames.first().value("image").toString();
    QVERIFY(image.startsWith("data:image/png;base64,"));
    const QByteArray png
        = QByteArray::fromBase64(image.mid(kandril::pngDataUrlPrefix().size()).toLatin1(),
            QByteArray::AbortOnBase64DecodingErrors);
    QImage decoded;
    QVERIFY(decoded.loadFromData(png, "PNG"));
    QCOMPARE(decoded.size(), QSize(64, 48));
    QCOMPARE(decoded.convertToFormat(QImage::Format_RGB32), picture);
}

void tst_FaceHandlers::largeFramesFitTheBound_data()
{
    QTest::addColumn<QImage>("frame");
    QTest::addColumn<Fit>("fit");

    QImage black(3840, 2160, QImage::Format_RGB32);
    black.fill(Qt::black);
    QTest::newRow("4K of one colour, compressed") << black << Fit::AsItIs;
    QTest::newRow("4K of noise") << noiseFrame(QSize(3840, 2160)) << Fit::ToTheBytes;
    QTest::newRow("1920 x 1080 of noise") << noiseFrame(QSize(1920, 1080)) << Fit::ToTheBytes;
    QTest::newRow("tall, of noise") << noiseFrame(QSize(600, 3000)) << Fit::ToTheBytes;
    // Stored uncompressed it would not fit: 1200 x 1200 x 3 bytes.
    QTest::newRow("a drawing") << StandinPluginHost::generatedFrame(QSize(1200, 1200))
                               << Fit::AsItIs;
    // Its PNG would fit; a page would decode four times a 4K picture's pixels.
    QImage black8K(7680, 4320, QImage::Format_RGB32);
    black8K.fill(Qt::black);
    QTest::newRow("8K of one colour") << black8K << Fit::ToThePixels;
    QTest::newRow("8K of noise") << noiseFrame(QSize(7680, 4320)) << Fit::ToTheBytes;
}

// The reply is a PNG of at most the bound, the frame as it is when it fits, else scaled
// down, its sides in the same ratio, no further than it takes.
void tst_FaceHandlers::largeFramesFitTheBound()
{
    QFETCH(QImage, frame);
    QFETCH(Fit, fit);

    FaceBench bench;
    bench.host.setCameraFrame(frame);
    bench.widget().brocker()->publish(
        Message(constants::FACE_RECOGNIZE_CONTROL, {{"get_general_frame", true}}));
    QVERIFY(QTest::qWaitFor([&] { return !bench.frames.isEmpty(); }, 120000));
    const QString image = bench.frames.first().value("image").toString();
    QVERIFY2(image.size() <= longestFrameUrl(), qPrintable(QString::number(image.size())));
    const QImage decoded = velkaron::test::dataUrlPicture(image);
    QVERIFY(!decoded.isNull());
    if (fit == Fit::AsItIs) {
        QCOMPARE(decoded.convertToFormat(QImage::Format_RGB32), frame);
        return;
    }
    QVERIFY2(decoded.width() < frame.width() && decoded.height() < frame.height(),
        qPrintable(QStringLiteral("%1 x %2").arg(decoded.width()).arg(decoded.height())));
    QVERIFY(
        qAbs(double(decoded.width()) / decoded.height() - double(frame.width()) / frame.height())
        < 0.01 * frame.width() / frame.height());
    const qint64 pixels = qint64(decoded.width()) * decoded.height();
    QVERIFY2(pixels <= kandril::maximumPicturePixels, qPrintable(QString::number(pixels)));
    if (fit == Fit::ToThePixels) {
        QVERIFY2(
            pixels > kandril::maximumPicturePixels * 99 / 100, qPrintable(QString::number(pixels)));
        return;
    }
    // Not scaled further than it takes: a tenth of the bound would have taken far less.
    QVERIFY2(image.size() > longestFrameUrl() / 2, qPrintable(QString::number(image.size())));
}

void tst_FaceHandlers::theFirstPngIsWrittenAtAFittingSize_data()
{
    QTest::addColumn<QImage>("frame");
    QTest::addColumn<bool>("fits");

    QImage black(3840, 2160, QImage::Format_RGB32);
    black.fill(Qt::black);
    QTest::newRow("4K of one colour") << black << true;
    QTest::newRow("a drawing") << StandinPluginHost::generatedFrame(QSize(1200, 1200)) << true;
    // Far fewer bytes of PNG than rows in its sample; within the rows a PNG may have.
    QImage line(2, 900000, QImage::Format_RGB32);
    line.fill(Qt::black);
    QTest::newRow("a line of one colour") << line << true;
    QTest::newRow("4K of noise") << noiseFrame(QSize(3840, 2160)) << false;
    QTest::newRow("1920 x 1080 of noise") << noiseFrame(QSize(1920, 1080)) << false;
    QTest::newRow("tall, of noise") << noiseFrame(QSize(600, 3000)) << false;
    // A sample of a row a band.
    QTest::newRow("a strip of noise") << noiseFrame(QSize(60000, 30)) << false;
    // Too few rows for a sample: the frame is its own.
    QTest::newRow("four rows of noise") << noiseFrame(QSize(400000, 4)) << false;
}

// What the PNG of a sample of a frame's rows says the whole frame's takes is near what it
// takes, and never nothing: a frame whose PNG would pass the bound is scaled down before its
// first PNG is written, to one that fits and no smaller than it takes; one that fits is written
// as it is.
void tst_FaceHandlers::theFirstPngIsWrittenAtAFittingSize()
{
    QFETCH(QImage, frame);
    QFETCH(bool, fits);
    using Frames = kandril::FaceRecognizeControlHandlerPrivate;
    const qint64 bound = kandril::maximumLoadedPngBytes;

    const qint64 bytes = kandril::pngSize(frame, Frames::pngQuality);
    QCOMPARE(bytes <= bound, fits);
    const qint64 estimate = Frames::estimatedPngBytes(frame);
    QVERIFY2(estimate > bytes / 2 && estimate < bytes * 2,
        qPrintable(QStringLiteral("%1 bytes estimated, %2 taken").arg(estimate).arg(bytes)));

    const kandril::HandlerJobs::Sign stays;
    const QImage first = Frames::firstFit(frame, stays);
    if (fits) {
        QCOMPARE(first.size(), frame.size());
        return;
    }
    QVERIFY2(first.width() < frame.width() && first.height() < frame.height(),
        qPrintable(QStringLiteral("%1 x %2").arg(first.width()).arg(first.height())));
    const qint64 firstBytes = kandril::pngSize(first, Frames::pngQuality);
    QVERIFY2(
        firstBytes <= bound && firstBytes > bound / 2, qPrintable(QString::number(firstBytes)));
}

// A request that comes while a frame is being made is answered with that frame; the host is
// asked again only once it has gone out.
void tst_FaceHandlers::oneFrameAtATime()
{
    FaceBench bench;
    const QImage first = StandinPluginHost::generatedFrame(QSize(64, 48));
    bench.host.setCameraFrame(first);
    const Message request(constants::FACE_RECOGNIZE_CONTROL, {{"get_general_frame", true}});
    bench.widget().brocker()->publish(request);
    bench.widget().brocker()->publish(request);
    QCOMPARE(bench.requests(), QStringList {"signalGetGeneralFaceFrame()"});
    QVERIFY(QTest::qWaitFor([&] { return bench.frames.size() == 2; }, 60000));
    QCOMPARE(bench.frames.first(), bench.frames.last());
    QCOMPARE(velkaron::test::dataUrlPicture(bench.frames.first().value("image").toString())
                 .convertToFormat(QImage::Format_RGB32),
        first);

    const QImage second = first.mirrored();
    bench.host.setCameraFrame(second);
    bench.widget().brocker()->publish(request);
    QCOMPARE(bench.requests(),
        QStringList({"signalGetGeneralFaceFrame()", "signalGetGeneralFaceFrame()"}));
    QVERIFY(QTest::qWaitFor([&] { return bench.frames.size() == 3; }, 60000));
    QCOMPARE(velkaron::test::dataUrlPicture(bench.frames.last().value("image").toString())
                 .convertToFormat(QImage::Format_RGB32),
        second);
}

// Requests that share one frame get their replies one per turn of the event loop, never all
// at once: a call posted as a reply goes out runs before the next reply, whatever the time
// each turn takes.
void tst_FaceHandlers::oneReplyATurn()
{
    FaceBench bench;
    bench.host.setCameraFrame(noiseFrame(QSize(640, 480)));
    // The replies published before each call posted at a reply ran.
    QList<int> perTurn;
    int sincePosted = 0;
    QObject turns;
    bench.widget().registerEventHandler(constants::FACE_GENERAL_FRAME, [&](Message) {
        if (sincePosted++ > 0)
            return;
        QMetaObject::invokeMethod(
            &turns,
            [&] {
                perTurn << sincePosted;
                sincePosted = 0;
            },
            Qt::QueuedConnection);
    });
    constexpr int requests = 5;
    for (int i = 0; i < requests; ++i)
        bench.widget().brocker()->publish(
            Message(constants::FACE_RECOGNIZE_CONTROL, {{"get_general_frame", true}}));
    QVERIFY(QTest::qWaitFor([&] { return bench.frames.size() == requests; }, 60000));
    QVERIFY(QTest::qWaitFor([&] { return sincePosted == 0; }, 60000));
    QCOMPARE(perTurn, QVector<int>(requests, 1).toList());
    QCOMPARE(bench.requests(), QStringList {"signalGetGeneralFaceFrame()"});
}

// Deleting the handler while a 4K frame is being made returns with the job still under way:
// the frame is dropped at its next step, and nothing is published (run under
// AddressSanitizer).
void tst_FaceHandlers::aFrameForAHandlerGone()
{
    velkaron::test::HandlerBench bench;
    bench.broker.record(constants::FACE_GENERAL_FRAME);
    bench.host.setCameraFrame(noiseFrame(QSize(3840, 2160)));
    auto *handler = bench.broker.add(
        new kandril::FaceRecognizeControlHandler(bench.robot.plugin.get(), bench.broker.get()));
    JobGate gate(QStringLiteral("FaceRecognizeControlHandler"));
    bench.broker.request(constants::FACE_RECOGNIZE_CONTROL, {{"get_general_frame", true}});
    bench.broker.request(constants::FACE_RECOGNIZE_CONTROL, {{"get_general_frame", true}});
    QVERIFY(gate.waitUntilHeld());
    bench.broker.remove(handler);
    QVERIFY(gate.holding());
    gate.letGo();
    QVERIFY(JobGate::waitForJobs());
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    QVERIFY(bench.broker.published().isEmpty());
    QCOMPARE(bench.requests(), QStringList {"signalGetGeneralFaceFrame()"});
}

// A page asking a 4K camera's frame again and again: the robot serves it on, and each request
// gets a PNG of at most the bound, after the page's call has returned.
void tst_FaceHandlers::aLargeFrameAskedAgainAndAgain()
{
    FaceBench bench;
    QVERIFY(bench.page.open());
    const QSize size(3840, 2160);
    bench.host.setCameraFrame(noiseFrame(size));
    velkaron::test::EventLoopWatch watch;
    constexpr int requests = 6;
    QCOMPARE(bench.page.page.evaluate(QStringLiteral(R"(
        (function () {
            window.shown = [];
            window.bridge.message.connect(function (message) {
                if (message.type !== "face.general.frame")
                    return;
                var index = window.shown.push("pending") - 1;
                var image = new Image();
                image.onload = function () {
                    window.shown[index] = message.image.length + " " + image.naturalWidth + "x"
                        + image.naturalHeight;
                };
                image.onerror = function () { window.shown[index] = "not shown"; };
                image.src = message.image;
            });
            for (var i = 0; i < %1; ++i)
                send({type: "face.recognize.control", get_general_frame: true});
            return true;
        })())")
                                          .arg(requests)),
        QVariant(true));
    const auto shown = [&] {
        return bench.page.page.evaluate("window.shown.join(',')")
            .toString()
            .split(',', Qt::SkipEmptyParts);
    };
    QVERIFY(velkaron::test::PageDriver::waitFor(
        [&] { return shown().size() == requests && !shown().contains("pending"); }, 240000));
    const qint64 longestHold = watch.longestHold();

    for (const QString &reply : shown()) {
        const QStringList parts = reply.split(' ');
        QCOMPARE(parts.size(), 2);
        QVERIFY2(parts.first().toInt() <= longestFrameUrl(), qPrintable(reply));
        const QStringList sides = parts.last().split('x');
        QVERIFY2(
            sides.last().toInt() > 0 && sides.last().toInt() < size.height(), qPrintable(reply));
    }
    // Each frame came after the call it answers had returned.
    int returned = 0;
    int frames = 0;
    for (const QJsonValue &entry : bench.page.page.record()) {
        if (entry.toObject().contains("returned"))
            ++returned;
        else if (entry.toObject().value("received").toObject().value("type").toString()
            == constants::FACE_GENERAL_FRAME)
            QVERIFY2(++frames <= returned, qPrintable(QString::number(frames)));
    }
    QCOMPARE(frames, requests);

    // The same replies sent again, one a turn: their JSON trips alone, which the GUI thread
    // cannot spare. The frames cost it little more, on a busy machine too.
    const QVariantMap reply = bench.frames.last();
    watch.restart();
    for (int i = 0; i < requests; ++i) {
        bench.widget().brocker()->publish(Message(constants::FACE_GENERAL_FRAME, reply));
        QCoreApplication::processEvents();
    }
    QVERIFY(velkaron::test::PageDriver::waitFor(
        [&] { return shown().size() == 2 * requests && !shown().contains("pending"); }, 240000));
    const qint64 tripsAlone = watch.longestHold();
    QVERIFY2(longestHold < 2 * tripsAlone + 1000,
        qPrintable(
            QStringLiteral("%1 ms, the trips alone %2 ms").arg(longestHold).arg(tripsAlone)));
}

void tst_FaceHandlers::aTouchSelectsTheFacesUnderIt_data()
{
    QTest::addColumn<QVector<FaceRectPtr>>("rects");
    QTest::addColumn<QVector<FaceInfoPtr>>("faces");
    QTest::addColumn<QVariantMap>("touch");
    QTest::addColumn<QStringList>("events");

    const QVector<FaceInfoPtr> two {faceOn(3, 42), faceOn(4, 7)};
    const QVector<FaceRectPtr> one {rectOn(3, middle)};
    QTest::newRow("inside") << one << two << QVariantMap {{"x", 0.3}, {"y", 0.3}}
                            << QStringList {"setted 42", "follow 3"};
    QTest::newRow("overlapping, in their order")
        << QVector<FaceRectPtr> {rectOn(4, QRectF(0.1, 0.1, 0.5, 0.5)), rectOn(3, middle)} << two
        << QVariantMap {{"x", 0.3}, {"y", 0.3}}
        << QStringList {"setted 7", "follow 4", "setted 42", "follow 3"};
    QTest::newRow("on the right and bottom edges")
        << one << two << QVariantMap {{"x", 0.5}, {"y", 0.6}}
        << QStringList {"setted 42", "follow 3"};
    QTest::newRow("on the top left corner") << one << two << QVariantMap {{"x", 0.2}, {"y", 0.2}}
                                            << QStringList {"setted 42", "follow 3"};
    QTest::newRow("just outside") << one << two << QVariantMap {{"x", 0.5001}, {"y", 0.3}}
                                  << QStringList {};
    QTest::newRow("given from its bottom right corner")
        << QVector<FaceRectPtr> {rectOn(3, QRectF(0.5, 0.6, -0.3, -0.4))} << two
        << QVariantMap {{"x", 0.3}, {"y", 0.3}} << QStringList {"setted 42", "follow 3"};
    QTest::newRow("no width") << QVector<FaceRectPtr> {rectOn(3, QRectF(0.3, 0.2, 0, 0.4))} << two
                              << QVariantMap {{"x", 0.3}, {"y", 0.3}} << QStringList {};
    QTest::newRow("two records on the track")
        << one << QVector<FaceInfoPtr> {faceOn(3, 42), faceOn(4, 7), faceOn(3, 43)}
        << QVariantMap {{"x", 0.3}, {"y", 0.3}}
        << QStringList {"setted 42", "setted 43", "follow 3"};
    QTest::newRow("no record on the track")
        << one << QVector<FaceInfoPtr> {faceOn(4, 7)} << QVariantMap {{"x", 0.3}, {"y", 0.3}}
        << QStringList {"follow 3"};
    QTest::newRow("no faces") << QVector<FaceRectPtr> {} << QVector<FaceInfoPtr> {}
                              << QVariantMap {{"x", 0.3}, {"y", 0.3}} << QStringList {};
    QTest::newRow("x without y") << one << two << QVariantMap {{"x", 0.3}} << QStringList {};
    QTest::newRow("digits") << one << two << QVariantMap {{"x", "0.3"}, {"y", "0.3"}}
                            << QStringList {"setted 42", "follow 3"};
}

void tst_FaceHandlers::aTouchSelectsTheFacesUnderIt()
{
    QFETCH(QVector<FaceRectPtr>, rects);
    QFETCH(QVector<FaceInfoPtr>, faces);
    QFETCH(QVariantMap, touch);
    QFETCH(QStringList, events);

    FaceBench bench;
    bench.widget().faceRect(rects);
    bench.widget().faceInfo(faces);
    QVERIFY(bench.events.isEmpty());
    bench.touch(touch);
    QCOMPARE(bench.events, events);
}

void tst_FaceHandlers::theLatestFacesCount()
{
    FaceBench bench;
    bench.widget().faceRect({rectOn(3, middle)});
    bench.widget().faceInfo({faceOn(3, 42)});
    bench.widget().faceRect({rectOn(8, QRectF(0.6, 0.6, 0.2, 0.2))});
    bench.widget().faceInfo({faceOn(8, 99)});
    bench.touch({{"x", 0.3}, {"y", 0.3}});
    QVERIFY(bench.events.isEmpty());
    bench.touch({{"x", 0.7}, {"y", 0.7}});
    QCOMPARE(bench.events, (QStringList {"setted 99", "follow 8"}));

    bench.events.clear();
    bench.widget().faceRect({});
    bench.touch({{"x", 0.7}, {"y", 0.7}});
    QVERIFY(bench.events.isEmpty());
}

// Faces with a point are no touch; faces with records are rectangles only.
void tst_FaceHandlers::aMessageWithFacesIsNoTouch()
{
    FaceBench bench;
    bench.widget().faceInfo({faceOn(3, 42), faceOn(8, 99)});
    bench.widget().brocker()->publish(Message(constants::GENERAL_TOUCH,
        {{"rect", QVariant::fromValue(QVector<FaceRectPtr> {rectOn(3, middle)})}, {"x", 0.3},
            {"y", 0.3}}));
    QVERIFY(bench.events.isEmpty());

    bench.widget().brocker()->publish(Message(constants::GENERAL_TOUCH,
        {{"rect", QVariant::fromValue(QVector<FaceRectPtr> {rectOn(8, middle)})},
            {"info", QVariant::fromValue(QVector<FaceInfoPtr> {faceOn(8, 1)})}}));
    bench.touch({{"x", 0.3}, {"y", 0.3}});
    QCOMPARE(bench.events, (QStringList {"setted 99", "follow 8"}));
}

// Another type than the host's vector holds no rectangle.
void tst_FaceHandlers::facesFromThePageEmptyTheRectangles()
{
    FaceBench bench;
    bench.widget().faceRect({rectOn(3, middle)});
    bench.widget().faceInfo({faceOn(3, 42)});
    bench.widget().brocker()->publish(Message(
        constants::GENERAL_TOUCH, {{"rect", QVariantList {QVariantMap {{"x", 0.2}, {"y", 0.2}}}}}));
    bench.touch({{"x", 0.3}, {"y", 0.3}});
    QVERIFY(bench.events.isEmpty());
}

void tst_FaceHandlers::selectionsAreLogged()
{
    QLoggingCategory::setFilterRules(QStringLiteral("kandril.debug=true"));
    FaceBench bench;
    bench.widget().faceRect({rectOn(3, middle), rectOn(4, QRectF(0.6, 0.6, 0.2, 0.2))});
    MessageCapture kandrilLog("kandril");
    MessageCapture log("default");
    bench.touch({{"x", 0.3}, {"y", 0.3}});
    QCOMPARE(log.texts(),
        (QStringList {"rect QPointF(0.2,0.2) QPointF(0.5,0.6)", "SUCCESS SELECT 3",
            "rect QPointF(0.6,0.6) QPointF(0.8,0.8)"}));
    QCOMPARE(kandrilLog.texts().filter("GeneralTouchHandler QJsonObject(").size(), 1);
    // The faces the host passes in are not.
    kandrilLog.clear();
    bench.widget().faceRect({rectOn(3, middle)});
    QVERIFY(kandrilLog.texts().filter("GeneralTouchHandler").isEmpty());
    QLoggingCategory::setFilterRules(QString());
}

void tst_FaceHandlers::theFacesStayInTheProcess()
{
    FaceBench bench;
    QVERIFY(bench.page.open());
    bench.widget().faceRect({rectOn(3, middle)});
    bench.widget().faceInfo({faceOn(3, 42)});
    bench.touch({{"x", 0.3}, {"y", 0.3}});
    QVERIFY(bench.page.page.waitForReceived(2));
    QStringList topics;
    for (const QJsonObject &message : bench.page.page.received())
        topics << message.value("type").toString();
    QCOMPARE(topics, (QStringList {"face.recognize.info", "system.general.setted"}));
    QCOMPARE(bench.page.page.received().last().value("setted_id").toInt(), 42);
}

VELKARON_WEBENGINE_TEST_MAIN(tst_FaceHandlers, [] {})

#include "tst_facehandlers.moc"
