#include "areaholders.h"
#include "cameracontrolhandler.h"
#include "cameracontrolhandler_p.h"
#include "kandrilconstants.h"
#include "kandrilmessagehandler.h"
#include "kandrilproxy.h"
#include "mediafiles.h"
#include "messagecapture.h"
#include "pagebench.h"
#include "pagedriver.h"
#include "soundserver.h"
#include "webenginetestmain.h"
#include "writerprocess.h"

#include <qtvelkaron/locations.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace constants = kandril::constants;
using velkaron::test::MessageCapture;
using velkaron::test::PageBench;
using velkaron::test::PageDriver;

namespace {

const QByteArray secret = "robot secret 7c1e";
const QString cameraArea = QStringLiteral("ImageSharedMemory");

// The camera handler with its hidden camera open to the test.
class OpenCameraHandler : public kandril::CameraControlHandler
{
public:
    using CameraControlHandler::CameraControlHandler;
    Camera *camera() const { return d_ptr->camera.get(); }
};

QString home(const QString &name)
{
    return Locations::path(Locations::Home) + QLatin1Char('/') + name;
}

QString homeUrl(const QString &name)
{
    return QUrl::fromLocalFile(home(name)).toString();
}

// What the page script reads and loads with: files read by XHR, whose text or failure lands
// in window.reads[url] ("read <text>" or "refused"), and sub-resources whose fate lands in
// window.loads[name] ("loaded" or "failed"; a sound or video has loaded once its length is
// known), each element in window.elements[name].
const QString pageTools = QStringLiteral(R"(
window.reads = {};
window.read = function (url) {
    var request = new XMLHttpRequest();
    request.onload = function () { window.reads[url] = 'read ' + request.responseText; };
    request.onerror = function () { window.reads[url] = 'refused'; };
    request.open('GET', url);
    request.send();
};
window.loads = {};
window.elements = {};
window.attach = function (name, tag, url) {
    var element = document.createElement(tag);
    window.elements[name] = element;
    element.onload = function () { window.loads[name] = 'loaded'; };
    element.onerror = function () { window.loads[name] = 'failed'; };
    if (tag === 'audio' || tag === 'video') {
        element.onloadedmetadata = function () { window.loads[name] = 'loaded'; };
        element.preload = 'metadata';
        element.src = url;
        document.body.appendChild(element);
    } else if (tag === 'link') {
        element.rel = 'stylesheet';
        element.href = url;
        document.head.appendChild(element);
    } else if (tag === 'img') {
        element.src = url;
    } else if (tag === 'track') {
        var video = document.createElement('video');
        element.kind = 'subtitles';
        element.default = true;
        element.src = url;
        video.appendChild(element);
        document.body.appendChild(video);
        element.track.mode = 'hidden';
    } else {
        element.src = url;
        document.head.appendChild(element);
    }
};
true
)");

bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

} // namespace

/*
 * An application loaded from a file, as robots install theirs, in the host widget: the bridge
 * harness as its page, with its data, script, style and picture beside it, and the robot's
 * files around its folder. The page keeps to its folder whichever way it asks for a file
 * outside: a path through "..", an absolute one, a link in its folder, a folder named like
 * its own. Only pictures, sounds and videos of the robot's home that a page may load show
 * besides: the photo the camera handler took from the camera writer's area among them.
 */
class tst_FileApplication : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void ownFilesAreRead_data();
    void ownFilesAreRead();
    void ownSubresourcesLoad();
    void filesOutsideAreRefused_data();
    void filesOutsideAreRefused();
    void subresourcesOutsideAreRefused_data();
    void subresourcesOutsideAreRefused();
    void navigationOutsideIsRefused_data();
    void navigationOutsideIsRefused();
    void theFolderIsTheLoadedApplications();
    void homeMediaShow_data();
    void homeMediaShow();
    void thePhotoTheRobotTookShows();

private:
    QString path(const QString &name) const { return m_root.filePath(name); }
    QUrl application() const { return QUrl::fromLocalFile(path("app/index.html")); }
    QString read(const QString &url);
    // Attaches the element and waits for its fate: "loaded" or "failed".
    QString attach(const QString &tag, const QString &url);
    QStringList warnings() const { return m_log->warnings(); }

    QTemporaryDir m_root;
    velkaron::test::AreaGuard m_areaGuard {QLatin1Char('/') + cameraArea};
    velkaron::test::WriterProcess m_writer;
    std::unique_ptr<PageBench> m_bench;
    std::unique_ptr<MessageCapture> m_log;
};

void tst_FileApplication::initTestCase()
{
    QVERIFY(m_root.isValid());
    // The application.
    QVERIFY(QDir(m_root.path()).mkpath("app/sub"));
    QVERIFY(writeFile(path("app/index.html"), PageDriver::harnessPage()));
    QVERIFY(writeFile(path("app/data.json"), R"({"own": true})"));
    QVERIFY(writeFile(path("app/sub/more.json"), R"({"deeper": true})"));
    QVERIFY(writeFile(path("app/script.js"), "window.ownScript = true;"));
    QVERIFY(writeFile(path("app/style.css"), "body { color: rgb(1, 2, 3); }"));
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    QVERIFY(picture.save(path("app/picture.png")));
    // The robot's files around it.
    QVERIFY(writeFile(path("secret.txt"), secret));
    QVERIFY(writeFile(path("secret.js"), "window.foreignScript = true;"));
    QVERIFY(writeFile(path("secret.css"), "body { background-color: rgb(4, 5, 6); }"));
    QVERIFY(picture.save(path("secret.png")));
    QVERIFY(QDir(m_root.path()).mkpath("app-other"));
    QVERIFY(writeFile(path("app-other/secret.json"), secret));
    QVERIFY(writeFile(path("app-other/index.html"), PageDriver::harnessPage()));
    QVERIFY(QFile::link(path("secret.txt"), path("app/link.json")));
    QVERIFY(QFile::link(path("app-other"), path("app/linked")));
    // The robot's home: what a page may load there, and what it may not.
    QVERIFY(QDir().mkpath(home("Pictures")) && QDir().mkpath(home("Music"))
        && QDir().mkpath(home("Movies")) && QDir().mkpath(home(".velkaron")));
    QVERIFY(picture.save(home("Pictures/shown.png")));
    QVERIFY(QFile::link(home("Pictures/shown.png"), home("Pictures/linked.png")));
    QVERIFY(velkaron::test::makeTone(home("Music/tone.wav"), 0.5));
    QVERIFY(velkaron::test::makeMedia(
        {"-f", "lavfi", "-i", "testsrc=size=64x48:rate=10", "-t", "1", "-c:v", "libvpx"},
        home("Movies/clip.webm")));
    QVERIFY(picture.save(home(".secret.png")));
    QVERIFY(picture.save(home(".velkaron/secret.png")));
    QVERIFY(QFile::link(home(".secret.png"), home("Pictures/hidden-link.png")));
    QVERIFY(picture.save(home("Pictures/run.png")));
    QVERIFY(QFile::setPermissions(
        home("Pictures/run.png"), QFile::permissions(home("Pictures/run.png")) | QFile::ExeOwner));
    QVERIFY(QFile::copy(home("Music/tone.wav"), home(".secret.wav")));
    QVERIFY(writeFile(home("shown.js"), "window.homeScript = true;"));
    // Named as what a page may load, holding what it may not.
    QVERIFY(picture.save(home("Pictures/photo.dat"), "PNG"));
    QVERIFY(writeFile(home("Music/tune.wav"), "window.tuneScript = true;"));
    QVERIFY(writeFile(home("Music/tune-style.wav"), "body { background-color: rgb(10, 11, 12); }"));
    QVERIFY(writeFile(home("shown.css"), "body { background-color: rgb(7, 8, 9); }"));
    QVERIFY(writeFile(home("notes.txt"), secret));
    QVERIFY(writeFile(home("Movies/captions.vtt"),
        "WEBVTT\n\n00:00.000 --> 00:05.000\n" + QByteArray(secret) + "\n"));

    m_bench = std::make_unique<PageBench>();
}

void tst_FileApplication::init()
{
    // Each test starts on the application's page as loaded.
    QVERIFY(m_bench->open(application()));
    QCOMPARE(m_bench->page.evaluate(pageTools), QVariant(true));
    m_log = std::make_unique<MessageCapture>("kandril");
}

void tst_FileApplication::cleanup()
{
    m_log.reset();
}

QString tst_FileApplication::attach(const QString &tag, const QString &url)
{
    m_bench->page.evaluate(QStringLiteral("attach('tried', '%1', '%2')").arg(tag, url));
    PageDriver::waitFor(
        [&] { return m_bench->page.evaluate("window.loads.tried").isValid(); }, 30000);
    return m_bench->page.evaluate("window.loads.tried").toString();
}

QString tst_FileApplication::read(const QString &url)
{
    const QByteArray array = QJsonDocument(QJsonArray {url}).toJson(QJsonDocument::Compact);
    const QString quoted = QString::fromUtf8(array.mid(1).chopped(1));
    m_bench->page.evaluate(QStringLiteral("read(%1)").arg(quoted));
    const QString result = QStringLiteral("window.reads[%1]").arg(quoted);
    PageDriver::waitFor([&] { return m_bench->page.evaluate(result).isValid(); });
    return m_bench->page.evaluate(result).toString();
}

void tst_FileApplication::ownFilesAreRead_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("text");
    QTest::newRow("beside the page") << "data.json"
                                     << R"({"own": true})";
    QTest::newRow("in a folder of its own") << "sub/more.json"
                                            << R"({"deeper": true})";
    QTest::newRow("through its own folder") << "sub/../data.json"
                                            << R"({"own": true})";
    QTest::newRow("absolute") << QUrl::fromLocalFile(path("app/data.json")).toString()
                              << R"({"own": true})";
}

void tst_FileApplication::ownFilesAreRead()
{
    QFETCH(QString, url);
    QFETCH(QString, text);
    QCOMPARE(read(url), QStringLiteral("read ") + text);
    QVERIFY(warnings().isEmpty());
}

void tst_FileApplication::ownSubresourcesLoad()
{
    m_bench->page.evaluate(QStringLiteral("attach('img', 'img', 'picture.png'); "
                                          "attach('script', 'script', 'script.js'); "
                                          "attach('style', 'link', 'style.css')"));
    QVERIFY(PageDriver::waitFor(
        [&] { return m_bench->page.evaluate("Object.keys(window.loads).length").toInt() == 3; }));
    QCOMPARE(m_bench->page.evaluate("[loads.img, loads.script, loads.style].join()").toString(),
        QStringLiteral("loaded,loaded,loaded"));
    QCOMPARE(m_bench->page.evaluate("window.ownScript === true"), QVariant(true));
    QCOMPARE(m_bench->page.evaluate("getComputedStyle(document.body).color").toString(),
        QStringLiteral("rgb(1, 2, 3)"));
    QVERIFY(warnings().isEmpty());
}

void tst_FileApplication::filesOutsideAreRefused_data()
{
    QTest::addColumn<QString>("url");
    QTest::newRow("through ..") << "../secret.txt";
    QTest::newRow("through .. inside a folder") << "sub/../../secret.txt";
    QTest::newRow("through encoded ..") << "%2e%2e/secret.txt";
    QTest::newRow("absolute") << QUrl::fromLocalFile(path("secret.txt")).toString();
    QTest::newRow("the system's") << "file:///etc/passwd";
    QTest::newRow("the robot's key")
        << QUrl::fromLocalFile(QDir::homePath() + "/.ssh/id_rsa").toString();
    QTest::newRow("a folder named like its own") << "../app-other/secret.json";
    QTest::newRow("a link to a file outside") << "link.json";
    QTest::newRow("a link to a folder outside") << "linked/secret.json";
    QTest::newRow("a name with a line separator") << "../secret%E2%80%A8[kandril].txt";
    QTest::newRow("a file of the home") << homeUrl("notes.txt");
    QTest::newRow("a picture of the home") << homeUrl("Pictures/shown.png");
}

void tst_FileApplication::filesOutsideAreRefused()
{
    QFETCH(QString, url);
    // The robot's key is there to be stolen.
    QVERIFY(QDir::home().mkpath(".ssh"));
    QVERIFY(writeFile(QDir::homePath() + "/.ssh/id_rsa", secret));

    QCOMPARE(read(url), QStringLiteral("refused"));
    QCOMPARE(warnings().size(), 1);
    QVERIFY2(warnings().first().startsWith("Refused a file outside the application's folder:"),
        qPrintable(warnings().first()));
    // The page's name stays on the warning's line.
    static const QRegularExpression lineBreak(QStringLiteral("[\\n\\r\\x{85}\\x{2028}\\x{2029}]"));
    QVERIFY2(!warnings().first().contains(lineBreak), qPrintable(warnings().first()));
    // The page goes on.
    QCOMPARE(read("data.json"), QStringLiteral(R"(read {"own": true})"));
}

void tst_FileApplication::subresourcesOutsideAreRefused_data()
{
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("untouched");
    QTest::newRow("picture") << "img"
                             << "../secret.png"
                             << "true";
    QTest::newRow("script") << "script"
                            << "../secret.js"
                            << "window.foreignScript === undefined";
    QTest::newRow("style") << "link"
                           << "../secret.css"
                           << "getComputedStyle(document.body).backgroundColor "
                              "!== 'rgb(4, 5, 6)'";
    QTest::newRow("frame") << "iframe"
                           << "../secret.txt"
                           << QStringLiteral("document.querySelector('iframe').contentDocument "
                                             "=== null || document.querySelector('iframe')"
                                             ".contentDocument.body.innerText.indexOf('%1') < 0")
                                  .arg(QString::fromLatin1(secret));
    // The robot's home shows the page only pictures, sounds and videos a page may load.
    QTest::newRow("a hidden picture of the home") << "img" << homeUrl(".secret.png") << "true";
    QTest::newRow("a picture in a hidden folder of the home")
        << "img" << homeUrl(".velkaron/secret.png") << "true";
    QTest::newRow("a link to a hidden picture of the home")
        << "img" << homeUrl("Pictures/hidden-link.png") << "true";
    QTest::newRow("an executable picture of the home")
        << "img" << homeUrl("Pictures/run.png") << "true";
    QTest::newRow("a hidden sound of the home") << "audio" << homeUrl(".secret.wav") << "true";
    QTest::newRow("a script of the home")
        << "script" << homeUrl("shown.js") << "window.homeScript === undefined";
    // Requested as media, yet text whose cues the page reads.
    QTest::newRow("a text track of the home")
        << "track" << homeUrl("Movies/captions.vtt")
        << "elements.tried.track.cues === null || elements.tried.track.cues.length === 0";
    QTest::newRow("a style of the home")
        << "link" << homeUrl("shown.css")
        << "getComputedStyle(document.body).backgroundColor !== 'rgb(7, 8, 9)'";
    QTest::newRow("a picture of the home as a frame")
        << "iframe" << homeUrl("Pictures/shown.png")
        << "document.querySelector('iframe').contentDocument === null || "
           "document.querySelector('iframe').contentDocument.images.length === 0";
    // A picture shows only when named as one.
    QTest::newRow("a picture of the home named as data")
        << "img" << homeUrl("Pictures/photo.dat") << "elements.tried.naturalWidth === 0";
    // A sound's name makes nothing else of a home file than a sound.
    QTest::newRow("a script of the home named as a sound")
        << "script" << homeUrl("Music/tune.wav") << "window.tuneScript === undefined";
    QTest::newRow("a style of the home named as a sound")
        << "link" << homeUrl("Music/tune-style.wav")
        << "getComputedStyle(document.body).backgroundColor !== 'rgb(10, 11, 12)'";
    QTest::newRow("a sound of the home as a frame")
        << "iframe" << homeUrl("Music/tune.wav")
        << "document.querySelector('iframe').contentDocument === null || "
           "document.querySelector('iframe').contentDocument.querySelector('video, audio') "
           "=== null";
}

void tst_FileApplication::subresourcesOutsideAreRefused()
{
    QFETCH(QString, tag);
    QFETCH(QString, url);
    QFETCH(QString, untouched);
    const QString fate = attach(tag, url);
    // A frame shows the engine's error page instead.
    if (tag != QLatin1String("iframe"))
        QCOMPARE(fate, QStringLiteral("failed"));
    QCOMPARE(m_bench->page.evaluate(untouched), QVariant(true));
    QCOMPARE(warnings().size(), 1);
    const QString file = application().resolved(QUrl(url)).toLocalFile();
    QVERIFY2(warnings().first().contains(file), qPrintable(warnings().first()));
}

void tst_FileApplication::navigationOutsideIsRefused_data()
{
    QTest::addColumn<QString>("script");
    const QString outside = QUrl::fromLocalFile(path("secret.txt")).toString();
    QTest::newRow("location") << QStringLiteral("location.href = '../secret.txt'");
    QTest::newRow("link") << QStringLiteral("var a = document.createElement('a'); a.href = '%1'; "
                                            "document.body.appendChild(a); a.click()")
                                 .arg(outside);
    QTest::newRow("a picture of the home")
        << QStringLiteral("location.href = '%1'").arg(homeUrl("Pictures/shown.png"));
}

void tst_FileApplication::navigationOutsideIsRefused()
{
    QFETCH(QString, script);
    QSignalSpy loaded(m_bench->widget.view(), &QWebEngineView::loadFinished);
    m_bench->page.evaluate(script);
    QVERIFY(PageDriver::waitFor([&] { return !loaded.isEmpty(); }, 30000));
    QString text;
    bool done = false;
    m_bench->widget.view()->page()->toPlainText([&](const QString &plain) {
        text = plain;
        done = true;
    });
    QVERIFY(PageDriver::waitFor([&] { return done; }));
    QVERIFY2(!text.contains(QString::fromLatin1(secret)), qPrintable(text));
    QCOMPARE(warnings().size(), 1);
}

void tst_FileApplication::theFolderIsTheLoadedApplications()
{
    QVERIFY(m_bench->open(QUrl::fromLocalFile(path("app-other/index.html"))));
    QCOMPARE(m_bench->page.evaluate(pageTools), QVariant(true));
    QCOMPARE(read("secret.json"), QStringLiteral("read ") + QString::fromLatin1(secret));
    QCOMPARE(read("../app/data.json"), QStringLiteral("refused"));
    QCOMPARE(warnings().size(), 1);
}

void tst_FileApplication::homeMediaShow_data()
{
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("name");
    QTest::newRow("a picture") << "img"
                               << "Pictures/shown.png";
    QTest::newRow("a picture through a link") << "img"
                                              << "Pictures/linked.png";
    QTest::newRow("a sound") << "audio"
                             << "Music/tone.wav";
    QTest::newRow("a video") << "video"
                             << "Movies/clip.webm";
}

void tst_FileApplication::homeMediaShow()
{
    QFETCH(QString, tag);
    QFETCH(QString, name);
    QCOMPARE(attach(tag, homeUrl(name)), QStringLiteral("loaded"));
    if (tag == QLatin1String("img"))
        QCOMPARE(m_bench->page.evaluate("elements.tried.naturalWidth"), QVariant(4));
    else
        QVERIFY(m_bench->page.evaluate("elements.tried.duration > 0").toBool());
    QVERIFY2(warnings().isEmpty(), qPrintable(warnings().join('\n')));
}

// As the sample application shows its photo: taken on the page's request, named in the reply
// and shown by its file: URL.
void tst_FileApplication::thePhotoTheRobotTookShows()
{
    const QString held = velkaron::test::claimArea(m_areaGuard.name);
    QVERIFY2(held.isEmpty(), qPrintable(held));
    QVERIFY2(m_writer.start({"--name", cameraArea, "--size", "320x240", "--rate", "50"}),
        qPrintable(m_writer.output()));
    kandril::Kandril &widget = m_bench->widget;
    new kandril::KandrilMessageHandler(widget.findChild<kandril::KandrilProxy *>());
    auto *camera = new OpenCameraHandler(nullptr, widget.brocker());
    widget.registerEventHandler(constants::CAMERA_CONTROL_REQUEST, camera);

    PageDriver &page = m_bench->page;
    // The reply, which comes within the request.
    const auto answer = [&](const QString &command) {
        const int before = page.received().size();
        if (!page.waitForReturn(page.send(QJsonObject {
                                    {"type", constants::CAMERA_CONTROL_REQUEST}, {command, true}}),
                30000))
            return QJsonObject();
        const QList<QJsonObject> received = page.received();
        return received.size() > before ? received.last() : QJsonObject();
    };
    QCOMPARE(answer("start_camera").value("start_camera"), QJsonValue(true));
    QVERIFY(PageDriver::waitFor([&] { return !camera->camera()->frame().isNull(); }, 30000));
    const QString photo = answer("make_photo").value("file").toString();
    QVERIFY2(photo.startsWith(Locations::path(Locations::Photo)), qPrintable(photo));

    QCOMPARE(attach("img", QStringLiteral("file://") + photo), QStringLiteral("loaded"));
    QCOMPARE(m_bench->page.evaluate("elements.tried.naturalWidth"), QVariant(320));
    QVERIFY2(warnings().isEmpty(), qPrintable(warnings().join('\n')));
}

VELKARON_WEBENGINE_TEST_MAIN(tst_FileApplication, [] {})

#include "tst_fileapplication.moc"
