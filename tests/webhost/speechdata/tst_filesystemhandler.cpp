#include "filesizelimit.h"
#include "filesystemcontrolhandler.h"
#include "jobgate.h"
#include "kandrilconstants.h"
#include "mediafiles.h"
#include "messagecapture.h"
#include "pagepicture.h"
#include "recordingbroker.h"
#include "testfiles.h"
#include "testpictures.h"
#include "threadallocations.h"
#include <qtvelkaron/locations.h>

#include <QBuffer>
#include <QDirIterator>
#include <QImage>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QtTest>

using kandril::Message;
namespace constants = kandril::constants;
using velkaron::test::dataUrlPicture;
using velkaron::test::FileSizeLimit;
using velkaron::test::filledPng;
using velkaron::test::JobGate;
using velkaron::test::MessageCapture;
using velkaron::test::openCount;
using velkaron::test::RecordingBroker;
using velkaron::test::ThreadAllocations;

namespace {

const QSize largest(3840, int(kandril::maximumPicturePixels / 3840));

QByteArray read(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

void write(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Every file, folder and link below the folder with its size, sorted.
QStringList contents(const QString &folder)
{
    QStringList entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        entries << QStringLiteral("%1 %2").arg(path).arg(QFileInfo(path).size());
    }
    entries.sort();
    return entries;
}

} // namespace

/*
 * The page's file operations in a private home folder: pictures loaded back as PNG data
 * URLs, later and in the order asked (never one whose structure hides too much to decode),
 * a few at a time without holding their files while they wait, each reply with its page form
 * made in the load's thread, PNG pictures and HTML saved, every name confined to the home
 * folder (names that leave it, hidden files, links out of it), a save that fails keeping the
 * old file, and a handler deleted while it loads, which waits for none of its loads.
 */
class tst_FilesystemHandler : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void loads_data();
    void loads();
    void saves_data();
    void saves();
    void bothCommandsLoadFirst();
    void loadsAreAnsweredLaterInOrder();
    void aReplyComesWithItsPageForm();
    void aFewLoadsWaitTheRestAreAnsweredAtOnce_data();
    void aFewLoadsWaitTheRestAreAnsweredAtOnce();
    void aHandlerGoneWhileLoadingRepliesNothing_data();
    void aHandlerGoneWhileLoadingRepliesNothing();
    void namesOutsideTheHomeAreRefused_data();
    void namesOutsideTheHomeAreRefused();
    void aFailedSaveKeepsTheOldFile();
    void theLogCarriesNoData();

private:
    // Sends the request; the replies it got, a load's once it came.
    QList<QVariantMap> send(const QVariantMap &request);

    QString m_home;
    QString m_root;
    QByteArray m_outside;
    std::unique_ptr<RecordingBroker> m_broker;
    kandril::FilesystemControlHandler *m_handler = nullptr;
};

void tst_FilesystemHandler::initTestCase()
{
    m_home = QDir::homePath();
    QCOMPARE(Locations::path(Locations::Home), m_home);
    m_root = QFileInfo(m_home).absolutePath();

    QImage photo(40, 30, QImage::Format_RGB32);
    photo.fill(QColor(200, 40, 40));
    QDir().mkpath(m_home + "/pictures");
    QVERIFY(photo.save(m_home + "/pictures/photo.jpg", "JPEG"));
    write(m_home + "/notes.txt", "not a picture");
    write(m_home + "/pictures/huge.png", velkaron::test::blankPng(QSize(20000, 20000)));
    write(m_home + "/loads/titled.png",
        velkaron::test::withPngChunks(velkaron::test::pngOf(photo),
            velkaron::test::pngChunk("tEXt", QByteArray("Title\0Red", 9))));
    write(m_home + "/loads/texts.png",
        velkaron::test::withPngChunks(velkaron::test::pngOf(photo),
            velkaron::test::compressedTextChunk(7900000).repeated(10)));
    write(m_home + "/loads/frame.gif", velkaron::test::blankGif(QSize(1, 1), QSize(20000, 20000)));
    write(m_home + "/loads/scans.jpg",
        velkaron::test::withRepeatedLastScan(velkaron::test::jpegOf(photo, true), 2000));
    QImage noise(1600, 1200, QImage::Format_RGB32);
    QRandomGenerator(7).fillRange(reinterpret_cast<quint32 *>(noise.bits()),
        qsizetype(noise.sizeInBytes() / sizeof(quint32)));
    QVERIFY(noise.save(m_home + "/loads/noise.png", "PNG", 100));
    // As a camera writes its photos: a JPEG of 1920 x 1080 with the sensor's grain, whose PNG
    // takes over 3 MiB.
    QVERIFY(velkaron::test::makeMedia(
        {"-f", "lavfi", "-i", "testsrc2=size=1920x1080,noise=alls=12:allf=t", "-frames:v", "1",
            "-q:v", "2"},
        m_home + "/loads/camera.jpg"));
    // The largest picture loaded: its decoding and conversion take a while.
    write(m_home + "/loads/largest.png", velkaron::test::blankPng(largest));
    write(m_home + "/loads/drawing.svg",
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" height=\"30\">"
        "<rect width=\"40\" height=\"30\" fill=\"red\"/></svg>");
    write(m_home + "/.bashrc", "# the shell's start\n");
    m_outside = filledPng(Qt::blue);
    write(m_root + "/outside/secret.png", m_outside);
    write(m_home + "x/secret.png", m_outside);
    QVERIFY(QFile::link(m_root + "/outside/secret.png", m_home + "/link-out.png"));
    QVERIFY(QFile::link(m_root + "/outside", m_home + "/linked"));
    QLoggingCategory::setFilterRules(QStringLiteral("kandril.debug=true"));
}

void tst_FilesystemHandler::init()
{
    m_broker
        = std::make_unique<RecordingBroker>(QStringList {constants::FILESYSTEM_CONTROL_RESPONSE});
    m_handler = m_broker->add(new kandril::FilesystemControlHandler(m_broker->get()));
}

void tst_FilesystemHandler::cleanup()
{
    m_broker.reset();
    for (const char *name : {"/file", "/pictures/new.png", "/pictures/abs.png", "/page.html"})
        QFile::remove(m_home + name);
}

QList<QVariantMap> tst_FilesystemHandler::send(const QVariantMap &request)
{
    m_broker->clear();
    m_broker->request(constants::FILESYSTEM_CONTROL_REQUEST, request);
    if (request.contains("load_file"))
        m_broker->waitForCount(1, 60000);
    return m_broker->on(constants::FILESYSTEM_CONTROL_RESPONSE);
}

void tst_FilesystemHandler::loads_data()
{
    QTest::addColumn<QVariantMap>("request");
    // The size of the picture replied; none when the reply has no "file", (0, 0) when it
    // holds the prefix alone.
    QTest::addColumn<QSize>("size");

    const QSize none(-1, -1);
    QTest::newRow("a JPEG in a folder, as PNG")
        << QVariantMap {{"load_file", true}, {"filename", "pictures/photo.jpg"}} << QSize(40, 30);
    QTest::newRow("the command's value is not read") << QVariantMap {{"load_file", QVariant()},
        {"filename", "pictures/photo.jpg"}, {"mime_type", "image/png"}}
                                                     << QSize(40, 30);
    QTest::newRow("a leading separator stays in the home")
        << QVariantMap {{"load_file", false}, {"filename", "/pictures/photo.jpg"}} << QSize(40, 30);
    QTest::newRow("content that is no picture")
        << QVariantMap {{"load_file", true}, {"filename", "notes.txt"}} << QSize(0, 0);
    QTest::newRow("a missing file")
        << QVariantMap {{"load_file", true}, {"filename", "gone.png"}} << none;
    QTest::newRow("a picture declaring 20000 x 20000, never decoded")
        << QVariantMap {{"load_file", true}, {"filename", "pictures/huge.png"}} << none;
    QTest::newRow("a PNG with a short text")
        << QVariantMap {{"load_file", true}, {"filename", "loads/titled.png"}} << QSize(40, 30);
    QTest::newRow("a PNG whose texts inflate to 79 MB, never decoded")
        << QVariantMap {{"load_file", true}, {"filename", "loads/texts.png"}} << none;
    QTest::newRow("a GIF whose frame reaches far past its screen, never decoded")
        << QVariantMap {{"load_file", true}, {"filename", "loads/frame.gif"}} << none;
    QTest::newRow("a JPEG in 2000 scans more, never decoded")
        << QVariantMap {{"load_file", true}, {"filename", "loads/scans.jpg"}} << none;
    QTest::newRow("a camera's photo of 1920 x 1080")
        << QVariantMap {{"load_file", true}, {"filename", "loads/camera.jpg"}} << QSize(1920, 1080);
    QTest::newRow("noise whose PNG takes 5.8 MB")
        << QVariantMap {{"load_file", true}, {"filename", "loads/noise.png"}} << none;
    QTest::newRow("a drawing is no picture here")
        << QVariantMap {{"load_file", true}, {"filename", "loads/drawing.svg"}} << QSize(0, 0);
    QTest::newRow("the default name, missing") << QVariantMap {{"load_file", true}} << none;
    QTest::newRow("the type in capitals") << QVariantMap {{"load_file", true},
        {"filename", "pictures/photo.jpg"}, {"mime_type", "IMAGE/PNG"}}
                                          << none;
    QTest::newRow("another type") << QVariantMap {{"load_file", true},
        {"filename", "pictures/photo.jpg"}, {"mime_type", "image/jpeg"}}
                                  << none;
}

void tst_FilesystemHandler::loads()
{
    QFETCH(QVariantMap, request);
    QFETCH(QSize, size);
    const QList<QVariantMap> replies = send(request);
    QCOMPARE(replies.size(), 1);
    if (size == QSize(-1, -1)) {
        QCOMPARE(replies.at(0), QVariantMap());
        return;
    }
    QCOMPARE(replies.at(0).keys(), QStringList({"file"}));
    const QString url = replies.at(0).value("file").toString();
    if (size.isEmpty()) {
        QCOMPARE(url, QStringLiteral("data:image/png;base64,"));
        return;
    }
    const QImage image = dataUrlPicture(url);
    QCOMPARE(image.size(), size);
    // Every pixel as Qt decodes the file itself.
    const QImage file(m_home + QLatin1Char('/') + request.value("filename").toString());
    QVERIFY(
        image.convertToFormat(QImage::Format_RGB32) == file.convertToFormat(QImage::Format_RGB32));
}

void tst_FilesystemHandler::saves_data()
{
    QTest::addColumn<QVariantMap>("request");
    QTest::addColumn<QString>("path");
    // What the file holds afterwards; "(missing)" when it was not written.
    QTest::addColumn<QByteArray>("bytes");

    const QByteArray green = filledPng(Qt::green);
    const QString url = QStringLiteral("data:image/png;base64,") + green.toBase64();
    QTest::newRow("a data URL, relative to the home")
        << QVariantMap {{"save_file", true}, {"filename", "pictures/new.png"}, {"data", url}}
        << "/pictures/new.png" << green;
    QTest::newRow("base64 without the prefix, inside the home by its absolute name")
        << QVariantMap {{"save_file", QVariant()}, {"filename", m_home + "/pictures/abs.png"},
               {"mime_type", "image/png"}, {"data", QString::fromLatin1(green.toBase64())}}
        << "/pictures/abs.png" << green;
    QTest::newRow("line breaks in the base64 are skipped") << QVariantMap {{"save_file", true},
        {"filename", "pictures/new.png"}, {"data", url.left(60) + "\r\n" + url.mid(60)}}
                                                           << "/pictures/new.png" << green;
    QTest::newRow("the default name is in the home")
        << QVariantMap {{"save_file", true}, {"data", url}} << "/file" << green;
    QTest::newRow("HTML as UTF-8") << QVariantMap {{"save_file", true}, {"filename", "page.html"},
        {"mime_type", "text/html"}, {"data", "<p>Привет, мир</p>"}}
                                   << "/page.html" << QString("<p>Привет, мир</p>").toUtf8();
    QTest::newRow("no data leaves an empty picture")
        << QVariantMap {{"save_file", true}, {"filename", "pictures/new.png"}}
        << "/pictures/new.png" << QByteArray();
    QTest::newRow("no data leaves an empty page")
        << QVariantMap {{"save_file", true}, {"filename", "page.html"}, {"mime_type", "text/html"}}
        << "/page.html" << QByteArray();
    QTest::newRow("the type in capitals writes nothing") << QVariantMap {{"save_file", true},
        {"filename", "pictures/new.png"}, {"mime_type", "IMAGE/PNG"},
        {"data", url}} << "/pictures/new.png" << QByteArray("(missing)");
    QTest::newRow("another type writes nothing") << QVariantMap {{"save_file", true},
        {"filename", "page.html"}, {"mime_type", "text/plain"}, {"data", "text"}}
                                                 << "/page.html" << QByteArray("(missing)");
}

void tst_FilesystemHandler::saves()
{
    QFETCH(QVariantMap, request);
    QFETCH(QString, path);
    QFETCH(QByteArray, bytes);
    // An old file is replaced whole.
    if (bytes != "(missing)")
        write(m_home + path, QByteArray(300, 'o'));
    QCOMPARE(send(request), QList<QVariantMap>());
    QCOMPARE(read(m_home + path), bytes);
}

void tst_FilesystemHandler::bothCommandsLoadFirst()
{
    const auto both = [](const QByteArray &picture) {
        return QVariantMap {{"save_file", true}, {"load_file", true},
            {"data", QString::fromLatin1(picture.toBase64())}};
    };
    const QByteArray green = filledPng(Qt::green, QSize(5, 4));
    // The load comes first and finds no file yet; then the save writes it.
    QCOMPARE(send(both(green)), QList<QVariantMap>({QVariantMap()}));
    QCOMPARE(read(m_home + "/file"), green);
    // The load, answered after the save, still gives the picture it found.
    const QByteArray red = filledPng(Qt::red, QSize(7, 6));
    const QList<QVariantMap> replies = send(both(red));
    QCOMPARE(read(m_home + "/file"), red);
    QCOMPARE(replies.size(), 1);
    QCOMPARE(dataUrlPicture(replies.at(0).value("file").toString()).size(), QSize(5, 4));
}

// A load is answered after the request returned, each in the order they came, whatever
// each takes.
void tst_FilesystemHandler::loadsAreAnsweredLaterInOrder()
{
    m_broker->clear();
    for (const char *name : {"loads/largest.png", "gone.png", "pictures/photo.jpg",
             "loads/texts.png", "loads/largest.png"})
        m_broker->request(
            constants::FILESYSTEM_CONTROL_REQUEST, {{"load_file", true}, {"filename", name}});
    QCOMPARE(m_broker->published().size(), 0);
    QVERIFY(m_broker->waitForCount(5, 120000));
    const QList<QVariantMap> replies = m_broker->on(constants::FILESYSTEM_CONTROL_RESPONSE);
    QCOMPARE(replies.size(), 5);
    QList<QSize> sizes;
    for (const QVariantMap &reply : replies) {
        sizes << (reply.contains("file") ? dataUrlPicture(reply.value("file").toString()).size()
                                         : QSize());
    }
    QCOMPARE(sizes, QList<QSize>({largest, QSize(), QSize(40, 30), QSize(), largest}));
    QVERIFY(m_broker->allInThisThread());
}

// The page form of a load's reply, a data URL of megabytes, is made in the load's thread: this
// thread, which takes the reply, publishes it and gives its form as the host sends it to the
// page, makes none, and toJson() does not make it again.
void tst_FilesystemHandler::aReplyComesWithItsPageForm()
{
    if (!ThreadAllocations::counts())
        QSKIP("Only the AddressSanitizer build counts a thread's allocations");
    m_broker->clear();
    const ThreadAllocations allocations;
    m_broker->request(constants::FILESYSTEM_CONTROL_REQUEST,
        {{"load_file", true}, {"filename", "loads/camera.jpg"}});
    QVERIFY(m_broker->waitForCount(1, 60000));
    const Message reply = m_broker->published().at(0);
    const QJsonObject form = reply.toJson();
    const qint64 allocated = allocations.bytes();

    // The rest of this thread's work takes a few KiB; a form made here, at least the URL's
    // length.
    const QString url = reply.attributes().value("file").toString();
    QVERIFY2(url.size() > 1 << 20, qPrintable(QString::number(url.size())));
    QVERIFY2(allocated < url.size() / 4,
        qPrintable(QStringLiteral("this thread allocated %1 bytes for a form of %2 characters")
                       .arg(allocated)
                       .arg(url.size())));
    QCOMPARE(form,
        QJsonObject({{"file", url}, {"id", reply.id().toString()},
            {"type", constants::FILESYSTEM_CONTROL_RESPONSE}}));
}

void tst_FilesystemHandler::aFewLoadsWaitTheRestAreAnsweredAtOnce_data()
{
    QTest::addColumn<bool>("savesToo");
    // Files open while the loads wait, the first one held before it begins.
    QTest::addColumn<int>("open");
    // A load opens its file when its turn comes.
    QTest::newRow("loads") << false << 0;
    // Such a load opens its file at once, before the save replaces it.
    QTest::newRow("loads whose request saves the file after")
        << true << kandril::FilesystemControlHandler::maximumWaitingLoads;
}

// A flood of loads, each slow to convert: as many as the bound wait and are served in order,
// holding no file until their turn; each one beyond is answered at once without a picture,
// while saves go on. Once the waiting ones are answered, a load is served again.
void tst_FilesystemHandler::aFewLoadsWaitTheRestAreAnsweredAtOnce()
{
    QFETCH(bool, savesToo);
    QFETCH(int, open);
    const int bound = kandril::FilesystemControlHandler::maximumWaitingLoads;
    const int beyond = 3 * bound;
    const QString name = QStringLiteral("loads/flood.png");
    const QByteArray bytes = velkaron::test::blankPng(largest);
    write(m_home + '/' + name, bytes);
    QVariantMap load {{"load_file", true}, {"filename", name}};
    if (savesToo) {
        load.insert("save_file", true);
        load.insert("data", QString::fromLatin1(bytes.toBase64()));
    }
    MessageCapture log("kandril");
    JobGate gate(QStringLiteral("FilesystemControlHandler"));

    m_broker->clear();
    for (int i = 0; i < bound + beyond; ++i)
        m_broker->request(constants::FILESYSTEM_CONTROL_REQUEST, load);
    QCOMPARE(m_broker->on(constants::FILESYSTEM_CONTROL_RESPONSE),
        QVector<QVariantMap>(beyond).toList());
    QVERIFY(gate.waitUntilHeld());
    QCOMPARE(openCount(m_home + '/' + name), open);
    const QStringList warnings = log.warnings();
    QCOMPARE(warnings.size(), beyond);
    for (const QString &warning : warnings) {
        QCOMPARE(warning,
            QStringLiteral("FilesystemControlHandler: nothing loaded: \"%1\": %2 loads are "
                           "waiting already")
                .arg(name)
                .arg(bound));
    }
    const QByteArray green = filledPng(Qt::green);
    m_broker->request(constants::FILESYSTEM_CONTROL_REQUEST,
        {{"save_file", true}, {"filename", "pictures/new.png"},
            {"data", QString::fromLatin1(green.toBase64())}});
    QCOMPARE(read(m_home + "/pictures/new.png"), green);
    gate.letGo();

    QVERIFY(m_broker->waitForCount(beyond + bound, 120000));
    QCOMPARE(gate.begun(), bound);
    const QList<QVariantMap> served
        = m_broker->on(constants::FILESYSTEM_CONTROL_RESPONSE).mid(beyond);
    QCOMPARE(served.size(), bound);
    for (const QVariantMap &reply : served)
        QCOMPARE(dataUrlPicture(reply.value("file").toString()).size(), largest);
    QCOMPARE(openCount(m_home + '/' + name), 0);
    const QList<QVariantMap> again = send(load);
    QCOMPARE(again.size(), 1);
    QCOMPARE(dataUrlPicture(again.at(0).value("file").toString()).size(), largest);
    QFile::remove(m_home + '/' + name);
}

void tst_FilesystemHandler::aHandlerGoneWhileLoadingRepliesNothing_data()
{
    QTest::addColumn<bool>("savesToo");
    QTest::newRow("loads") << false;
    // Those waiting hold their files: they are closed with the handler.
    QTest::newRow("loads whose request saves the file after") << true;
}

// The handler deleted while it converts a picture, with more loads waiting, returns with the
// conversion still under way: the loads waiting are dropped with their files, the one begun
// ends without a reply, nothing is published (run under AddressSanitizer). So does a handler
// deleted with its broker.
void tst_FilesystemHandler::aHandlerGoneWhileLoadingRepliesNothing()
{
    QFETCH(bool, savesToo);
    const QString name = QStringLiteral("loads/largest.png");
    const QString path = m_home + '/' + name;
    QVariantMap load {{"load_file", true}, {"filename", name}};
    if (savesToo) {
        load.insert("save_file", true);
        load.insert("data", QString::fromLatin1(read(path).toBase64()));
    }
    const int loads = kandril::FilesystemControlHandler::maximumWaitingLoads;
    {
        JobGate gate(QStringLiteral("FilesystemControlHandler"));
        m_broker->clear();
        for (int i = 0; i < loads; ++i)
            m_broker->request(constants::FILESYSTEM_CONTROL_REQUEST, load);
        QVERIFY(gate.waitUntilHeld());
        m_broker->remove(m_handler);
        m_handler = nullptr;
        // Back with the first load still held: the deletion waited for nothing.
        QVERIFY(gate.holding());
        QCOMPARE(openCount(path), savesToo ? 1 : 0);
        gate.letGo();
        QVERIFY(JobGate::waitForJobs());
        QCOMPARE(gate.begun(), 1);
    }
    QCOMPARE(openCount(path), 0);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    QCOMPARE(m_broker->published().size(), 0);

    m_broker->add(new kandril::FilesystemControlHandler(m_broker->get()));
    m_broker->request(constants::FILESYSTEM_CONTROL_REQUEST, load);
    m_broker.reset();
    QCoreApplication::processEvents();
    QVERIFY(JobGate::waitForJobs());
}

void tst_FilesystemHandler::namesOutsideTheHomeAreRefused_data()
{
    QTest::addColumn<QString>("name");
    // The file outside the home the name would reach, or empty.
    QTest::addColumn<QString>("outside");

    const QString secret = m_root + "/outside/secret.png";
    QTest::newRow("the parent") << "../outside/secret.png" << secret;
    QTest::newRow("back out of a folder") << "pictures/../../outside/secret.png" << secret;
    QTest::newRow("an absolute name outside") << secret << secret;
    QTest::newRow("a system file") << "/etc/velkaron-test"
                                   << "/etc/velkaron-test";
    QTest::newRow("the home's sibling sharing its prefix")
        << m_home + "x/secret.png" << m_home + "x/secret.png";
    QTest::newRow("a link to a file outside") << "link-out.png" << secret;
    QTest::newRow("a linked folder") << "linked/secret.png" << secret;
    QTest::newRow("a hidden file") << ".bashrc" << QString();
    QTest::newRow("a hidden folder") << ".ssh/authorized_keys" << QString();
    QTest::newRow("a control character") << "pictures/photo.jpg\n" << QString();
    QTest::newRow("no name") << "" << QString();
    QTest::newRow("the home itself") << m_home << QString();
}

void tst_FilesystemHandler::namesOutsideTheHomeAreRefused()
{
    QFETCH(QString, name);
    QFETCH(QString, outside);
    const QStringList before = contents(m_root);
    MessageCapture log("kandril");

    // Loaded: a reply without "file", as for a missing file.
    QCOMPARE(send({{"load_file", true}, {"filename", name}}), QList<QVariantMap>({QVariantMap()}));
    // Saved, as a picture and as a page: nothing written, no reply.
    const QString data = QString::fromLatin1(filledPng(Qt::red).toBase64());
    QCOMPARE(send({{"save_file", true}, {"filename", name}, {"data", data}}), QList<QVariantMap>());
    QCOMPARE(send({{"save_file", true}, {"filename", name}, {"mime_type", "text/html"},
                 {"data", "<script>owned()</script>"}}),
        QList<QVariantMap>());

    QCOMPARE(contents(m_root), before);
    if (outside == m_root + "/outside/secret.png" || outside.endsWith("x/secret.png"))
        QCOMPARE(read(outside), m_outside);
    else if (!outside.isEmpty())
        QVERIFY(!QFileInfo::exists(outside));
    QCOMPARE(read(m_home + "/.bashrc"), QByteArray("# the shell's start\n"));
    const QStringList warnings = log.warnings();
    QCOMPARE(warnings.size(), 3);
    QVERIFY2(warnings.at(0).startsWith("FilesystemControlHandler: nothing loaded:")
            && warnings.at(1).startsWith("FilesystemControlHandler: nothing saved:")
            && !warnings.join(' ').contains('\n'),
        qPrintable(warnings.join('\n')));
}

void tst_FilesystemHandler::aFailedSaveKeepsTheOldFile()
{
    const QByteArray old = filledPng(Qt::yellow);
    write(m_home + "/pictures/new.png", old);
    // The file system takes no more than 64 bytes of a file: the new picture does not fit.
    const QByteArray large = filledPng(Qt::green, QSize(64, 64)) + QByteArray(4096, '\0');
    MessageCapture log("kandril");
    {
        const FileSizeLimit limit(64);
        QVERIFY(limit.isSet());
        send({{"save_file", true}, {"filename", "pictures/new.png"},
            {"data", QString::fromLatin1(large.toBase64())}});
    }

    QCOMPARE(read(m_home + "/pictures/new.png"), old);
    // No temporary file either, hidden or not.
    QCOMPARE(QDir(m_home + "/pictures").entryList(QDir::Files | QDir::Hidden),
        QStringList({"huge.png", "new.png", "photo.jpg"}));
    QCOMPARE(log.warnings().size(), 1);
    QVERIFY2(log.warnings().at(0).startsWith("FilesystemControlHandler: cannot write"),
        qPrintable(log.warnings().at(0)));
}

void tst_FilesystemHandler::theLogCarriesNoData()
{
    MessageCapture log("kandril");
    const QString data = QString::fromLatin1(filledPng(Qt::green).toBase64());
    send({{"save_file", true}, {"filename", "pictures/new.png"}, {"data", data}});
    send({{"load_file", true}, {"filename", "pictures/new.png"}});
    // The handler's own line for each request; the broker leaves both topics out.
    const QStringList lines = log.texts();
    QCOMPARE(lines.size(), 2);
    QVERIFY2(lines.at(0).startsWith("FilesystemControlHandler QJsonObject(")
            && lines.at(0).contains(
                QStringLiteral("\"data\":\"(%1 characters)\"").arg(data.size())),
        qPrintable(lines.at(0)));
    for (const QString &line : lines)
        QVERIFY(!line.contains(data.left(24)) && !line.contains("base64"));
}

QTEST_MAIN(tst_FilesystemHandler)
#include "tst_filesystemhandler.moc"
