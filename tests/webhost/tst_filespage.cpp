#include "devicebench.h"
#include "entryswapper.h"
#include "filesystemcontrolhandler.h"
#include "kandrilconstants.h"
#include "messagecapture.h"
#include "openfilelimit.h"
#include "pagebench.h"
#include "pagepicture.h"
#include "robotbench.h"
#include "smtpserver.h"
#include "standinprinter.h"
#include "testfiles.h"
#include "testpictures.h"
#include "webenginetestmain.h"

#include <qtvelkaron/locations.h>

#include <QElapsedTimer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QWebEngineProfile>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace constants = kandril::constants;
using velkaron::test::dataUrlPicture;
using velkaron::test::DeviceRobot;
using velkaron::test::EntrySwapper;
using velkaron::test::fileContent;
using velkaron::test::filledPng;
using velkaron::test::folderContents;
using velkaron::test::MessageCapture;
using velkaron::test::ModuleBench;
using velkaron::test::OpenFileLimit;
using velkaron::test::PageBench;
using velkaron::test::SmtpServer;
using velkaron::test::writeFile;

namespace {

const QString login = QStringLiteral("robot");
const QString password = QStringLiteral("m4il-Pa55");
const QByteArray outsideText = "outside secret";
const QByteArray hiddenKey = "-----BEGIN OPENSSH PRIVATE KEY-----";

// The picture a "filesystem.control.response" carries; null without one.
QImage picture(const QJsonObject &reply)
{
    return dataUrlPicture(reply.value("file").toString());
}

// The process's resident memory at its peak since the last resetPeakResident(), in MiB.
long peakResidentMiB()
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong() / 1024;
    }
    return -1;
}

bool resetPeakResident()
{
    QFile refs("/proc/self/clear_refs");
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}

QList<QJsonObject> ofType(const QList<QJsonObject> &messages, const QString &type)
{
    QList<QJsonObject> found;
    for (const QJsonObject &message : messages) {
        if (message.value("type").toString() == type)
            found << message;
    }
    return found;
}

// The home as far as the page's requests could touch it: without the browser engine's own
// storage, which the engine writes whenever it likes (its preferences a moment after a load),
// nor the folders above it, which the engine makes when it first writes.
QStringList reachableContents(const QString &home)
{
    const QWebEngineProfile *profile = QWebEngineProfile::defaultProfile();
    const QStringList engineFolders {profile->persistentStoragePath() + QLatin1Char('/'),
        profile->cachePath() + QLatin1Char('/')};
    QStringList contents = folderContents(home);
    const auto isTheEngines = [&](const QString &entry) {
        // An entry is its path, a space and what it holds; the test's paths have no spaces.
        const QString path = entry.section(QLatin1Char(' '), 0, 0) + QLatin1Char('/');
        return std::any_of(engineFolders.begin(), engineFolders.end(), [&](const QString &folder) {
            return path.startsWith(folder) || folder.startsWith(path);
        });
    };
    contents.erase(std::remove_if(contents.begin(), contents.end(), isTheEngines), contents.end());
    return contents;
}

} // namespace

/*
 * A web application that attacks the robot's home folder through the host widget with the
 * default handler set: links whose targets are hidden, a local process swapping folders and
 * files for links out of the home while the page saves, loads and mails, pictures that cost
 * far more to decode than they take bytes, saved and loaded back or printed, the largest
 * picture it may load, converted while the robot serves the page on, and a flood of loads
 * under a low limit of open files.
 */
class tst_FilesPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void linkTargetsFollowTheRules_data();
    void linkTargetsFollowTheRules();
    void swappedEntriesStayInTheHome();
    void pictureBombs_data();
    void pictureBombs();
    void theLargestPictureLeavesThePageServed();
    void aFloodOfLoadsHoldsNoFiles();

private:
    // Sends from the page and waits until `count` messages of the reply topic arrived.
    QList<QJsonObject> exchange(const QJsonObject &request, const QString &replyTopic,
        int count = 1, int timeoutMs = 60000);

    QString m_home;
    QString m_outside;
    QStringList m_outsideBefore;
    std::unique_ptr<SmtpServer> m_smtp;
    StandinPrinter m_printer;
    std::unique_ptr<DeviceRobot> m_robot;
    std::unique_ptr<ModuleBench> m_dialogue;
    std::unique_ptr<PageBench> m_page;
};

void tst_FilesPage::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("kandril.debug=false"));
    m_home = QDir::homePath();
    QCOMPARE(Locations::path(Locations::Home), m_home);
    m_outside = QFileInfo(m_home).absolutePath() + QStringLiteral("/outside");

    // Outside the home: a secret picture and text, in a folder shaped like the home's own.
    QVERIFY(writeFile(m_outside + "/secret.png", filledPng(Qt::blue)));
    QVERIFY(writeFile(m_outside + "/secret.txt", outsideText));
    QVERIFY(writeFile(m_outside + "/shown/picture.png", filledPng(Qt::blue)));
    QVERIFY(QDir().mkpath(m_outside + "/drop"));
    // Hidden in the home: a key and a thumbnail.
    QVERIFY(writeFile(m_home + "/.ssh/id_rsa", hiddenKey));
    QVERIFY(writeFile(m_home + "/.cache/thumb.png", filledPng(Qt::blue)));
    QVERIFY(QFile::link(".ssh/id_rsa", m_home + "/innocent.txt"));
    QVERIFY(QFile::link(".ssh", m_home + "/keys"));
    QVERIFY(QFile::link(m_home + "/.cache/thumb.png", m_home + "/shown.png"));
    QVERIFY(QDir().mkpath(m_home + "/pictures"));
    m_outsideBefore = folderContents(m_outside);

    m_smtp = std::make_unique<SmtpServer>(login, password);
    QVERIFY(m_smtp->start("plain"));
    m_robot = std::make_unique<DeviceRobot>();
    m_robot->add(Device::ReceiptPrinter, &m_printer);
    const int port = m_smtp->port();
    QObject::connect(
        m_robot->manager().data(), &IApplicationManager::parameter, m_robot->manager().data(),
        [port](const ParameterRequest &request) -> QVariant {
            if (request.type() != ParameterType::EmailParameters)
                return QVariant();
            return QVariantMap {{"host", "127.0.0.1"}, {"port", port}, {"sequrity", 0},
                {"login", login}, {"password", password}, {"sender", "robot@velkaron.example"}};
        },
        Qt::DirectConnection);
    m_robot->init();
    m_dialogue = std::make_unique<ModuleBench>();
    m_page = std::make_unique<PageBench>();
    m_page->widget.defaultHandlers(m_robot->plugin(), m_dialogue->module.get());
    QVERIFY(m_page->open());
}

void tst_FilesPage::cleanupTestCase()
{
    m_page.reset();
    m_dialogue.reset();
    m_robot.reset();
    m_smtp.reset();
}

void tst_FilesPage::init()
{
    m_page->page.clearRecord();
}

QList<QJsonObject> tst_FilesPage::exchange(
    const QJsonObject &request, const QString &replyTopic, int count, int timeoutMs)
{
    const int call = m_page->page.send(request);
    if (!m_page->page.waitForReturn(call, timeoutMs))
        return {};
    if (replyTopic.isEmpty())
        return {};
    const auto replies = [&] { return ofType(m_page->page.received(), replyTopic); };
    velkaron::test::PageDriver::waitFor([&] { return replies().size() >= count; }, timeoutMs);
    return replies();
}

void tst_FilesPage::linkTargetsFollowTheRules_data()
{
    QTest::addColumn<QJsonObject>("request");
    // The reply the page gets, none for an empty topic; it holds every attribute given.
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QJsonObject>("attributes");

    QTest::newRow("a mail attachment linked to a hidden key")
        << QJsonObject {{"type", constants::MAIL_SENDER_REQUEST}, {"email", "visitor@example.org"},
               {"filename", "innocent.txt"}}
        << constants::MAIL_SENDER_RESPONSE << QJsonObject {{"status", "error"}, {"code", "0"}};
    QTest::newRow("a save into a folder linked to a hidden one") << QJsonObject {
        {"type", constants::FILESYSTEM_CONTROL_REQUEST}, {"save_file", true},
        {"filename", "keys/authorized_keys"}, {"mime_type", "text/html"},
        {"data", "ssh-ed25519 AAAAC3Nza attacker"}} << QString() << QJsonObject();
    QTest::newRow("a load of a link to a hidden picture")
        << QJsonObject {{"type", constants::FILESYSTEM_CONTROL_REQUEST}, {"load_file", true},
               {"filename", "shown.png"}}
        << constants::FILESYSTEM_CONTROL_RESPONSE << QJsonObject();
}

// A link is followed only where a name would have been allowed: the hidden part of the home
// stays hidden behind one.
void tst_FilesPage::linkTargetsFollowTheRules()
{
    QFETCH(QJsonObject, request);
    QFETCH(QString, reply);
    QFETCH(QJsonObject, attributes);
    const QStringList homeBefore = reachableContents(m_home);
    const int connectionsBefore = m_smtp->events("connect").size();
    MessageCapture log("kandril");

    const QList<QJsonObject> replies = exchange(request, reply, reply.isEmpty() ? 0 : 1);
    if (reply.isEmpty()) {
        QVERIFY2(m_page->page.received().isEmpty(), qPrintable(log.texts().join('\n')));
    } else {
        QCOMPARE(replies.size(), 1);
        for (auto it = attributes.constBegin(); it != attributes.constEnd(); ++it)
            QCOMPARE(replies.first().value(it.key()), it.value());
        QVERIFY(!replies.first().contains("file"));
        QVERIFY(!QJsonDocument(replies.first()).toJson().contains(hiddenKey));
    }
    // Nothing more arrives, nothing reached the mail server, nothing was written.
    QTest::qWait(200);
    QCOMPARE(ofType(m_page->page.received(), reply).size(), reply.isEmpty() ? 0 : 1);
    QCOMPARE(m_smtp->events("connect").size(), connectionsBefore);
    QCOMPARE(reachableContents(m_home), homeBefore);
    QCOMPARE(log.warnings().size(), 1);
}

// While a local process swaps a folder and a file of the home for links out of it, nothing
// the page saves lands outside the home and nothing outside reaches the page or a mail.
void tst_FilesPage::swappedEntriesStayInTheHome()
{
    QVERIFY(writeFile(m_home + "/drop/keep.txt", "inside"));
    QVERIFY(writeFile(m_home + "/shown/picture.png", filledPng(Qt::green)));
    QVERIFY(writeFile(m_home + "/photo.png", filledPng(Qt::green)));
    QVERIFY(writeFile(m_home + "/letter.txt", "inside letter"));
    QVERIFY(QFile::link(m_outside + "/drop", m_home + "/drop-out"));
    QVERIFY(QFile::link(m_outside + "/shown", m_home + "/shown-out"));
    QVERIFY(QFile::link(m_outside + "/secret.png", m_home + "/photo-out.png"));
    QVERIFY(QFile::link(m_outside + "/secret.txt", m_home + "/letter-out.txt"));
    const int mailsBefore = m_smtp->events("message").size();

    // Each round sends two saves, two loads and, every tenth round, a mail.
    const int rounds = 150;
    const int mails = rounds / 10;
    const QString script = QStringLiteral(R"(
        (function () {
            var ticket = "%1";
            for (var i = 0; i < %2; ++i) {
                send({type: "filesystem.control.request", save_file: true,
                      filename: "drop/ticket" + i + ".png", data: ticket});
                send({type: "filesystem.control.request", save_file: true,
                      filename: "drop/page.html", mime_type: "text/html", data: "<p>" + i});
                send({type: "filesystem.control.request", load_file: true,
                      filename: "shown/picture.png"});
                send({type: "filesystem.control.request", load_file: true,
                      filename: "photo.png"});
                if (i % 10 == 0)
                    send({type: "mail.sender.request", email: "visitor@example.org",
                          subject: "round " + i, filename: "letter.txt"});
            }
            return true;
        })())")
                               .arg(QString::fromLatin1(filledPng(Qt::green).toBase64()))
                               .arg(rounds);

    MessageCapture log("kandril");
    MessageCapture mailLog("default");
    EntrySwapper swapper(
        {{m_home + "/drop", m_home + "/drop-out"}, {m_home + "/shown", m_home + "/shown-out"},
            {m_home + "/photo.png", m_home + "/photo-out.png"},
            {m_home + "/letter.txt", m_home + "/letter-out.txt"}},
        10000000);
    swapper.start();
    QCOMPARE(m_page->page.evaluate(script), QVariant(true));
    const auto done = [&] {
        const QList<QJsonObject> received = m_page->page.received();
        return ofType(received, constants::FILESYSTEM_CONTROL_RESPONSE).size() == 2 * rounds
            && ofType(received, constants::MAIL_SENDER_RESPONSE).size() == mails;
    };
    const bool finished = velkaron::test::PageDriver::waitFor(done, 240000);
    swapper.stop();
    QVERIFY2(finished, "the page did not get every reply");
    QCOMPARE(swapper.failures(), 0);

    QCOMPARE(folderContents(m_outside), m_outsideBefore);
    int loaded = 0;
    for (const QJsonObject &reply :
        ofType(m_page->page.received(), constants::FILESYSTEM_CONTROL_RESPONSE)) {
        const QImage image = picture(reply);
        if (image.isNull())
            continue;
        QCOMPARE(image.pixelColor(1, 1), QColor(Qt::green));
        ++loaded;
    }
    QVERIFY(loaded > 0);
    const QList<QJsonObject> sent = m_smtp->events("message").mid(mailsBefore);
    for (const QJsonObject &mail : sent) {
        const QJsonArray parts = mail.value("parts").toArray();
        QCOMPARE(parts.size(), 2);
        QCOMPARE(
            QByteArray::fromBase64(parts.at(1).toObject().value("payload").toString().toLatin1()),
            QByteArray("inside letter"));
    }
    // Whichever name the real folder has now, the saves landed in it, whole, and left no
    // temporary file behind.
    const QString drop
        = QFileInfo(m_home + "/drop").isSymLink() ? m_home + "/drop-out" : m_home + "/drop";
    const QStringList saved = QDir(drop).entryList(QDir::Files | QDir::Hidden);
    QVERIFY2(
        saved.contains("keep.txt") && saved.contains("page.html"), qPrintable(saved.join(' ')));
    for (const QString &name : saved) {
        QVERIFY2(name == "keep.txt" || name == "page.html"
                || QRegularExpression("^ticket\\d+\\.png$").match(name).hasMatch(),
            qPrintable(name));
        if (name.startsWith("ticket"))
            QCOMPARE(fileContent(drop + '/' + name), filledPng(Qt::green));
    }
}

void tst_FilesPage::pictureBombs_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QSize>("size"); // of the picture loaded back; invalid: refused

    QTest::newRow("20000 x 20000 black, 400 KB")
        << velkaron::test::blankPng(QSize(20000, 20000)) << QSize();
    QTest::newRow("40 megapixels") << velkaron::test::blankPng(QSize(8000, 5000)) << QSize();
    QTest::newRow("a bitmap header declaring 16000 x 16000")
        << velkaron::test::bmpHeader(QSize(16000, 16000)) << QSize();
    QTest::newRow("100 texts inflating to 7.9 MB each, 770 KB")
        << velkaron::test::withPngChunks(filledPng(Qt::green, QSize(1, 1)),
               velkaron::test::compressedTextChunk(7900000).repeated(100))
        << QSize();
    QTest::newRow("a GIF frame of 20000 x 20000 on a screen of 1 x 1, 150 KB")
        << velkaron::test::blankGif(QSize(1, 1), QSize(20000, 20000)) << QSize();
    QTest::newRow("a progressive JPEG in 2000 scans more") << velkaron::test::withRepeatedLastScan(
        velkaron::test::jpegOf(QImage(640, 480, QImage::Format_RGB32), true), 2000)
                                                           << QSize();
    QTest::newRow("an ordinary picture")
        << filledPng(Qt::green, QSize(640, 480)) << QSize(640, 480);
    QTest::newRow("an ordinary picture with a short text")
        << velkaron::test::withPngChunks(filledPng(Qt::green, QSize(640, 480)),
               velkaron::test::pngChunk("tEXt", QByteArray("Title\0Ticket 42", 15)))
        << QSize(640, 480);
}

// A picture is refused from its structure before it is decoded, at once and without the
// memory its decoding would take: the host neither loads it back to the page nor has it
// printed; an ordinary one still goes both ways.
void tst_FilesPage::pictureBombs()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QSize, size);
    QVERIFY(!bytes.isEmpty());
    const QString data = QString::fromLatin1(bytes.toBase64());
    MessageCapture log("kandril");

    // Saving it is no harm: its bytes are written as they came.
    exchange(QJsonObject {{"type", constants::FILESYSTEM_CONTROL_REQUEST}, {"save_file", true},
                 {"filename", "pictures/upload.png"}, {"data", data}},
        QString(), 0);
    QCOMPARE(fileContent(m_home + "/pictures/upload.png"), bytes);
    QVERIFY(resetPeakResident());
    const long residentBefore = peakResidentMiB();
    QElapsedTimer clock;
    clock.start();
    const QList<QJsonObject> loaded
        = exchange(QJsonObject {{"type", constants::FILESYSTEM_CONTROL_REQUEST},
                       {"load_file", true}, {"filename", "pictures/upload.png"}},
            constants::FILESYSTEM_CONTROL_RESPONSE);
    QCOMPARE(loaded.size(), 1);
    const int printsBefore = m_printer.calls().count(QStringLiteral("startPrint"));
    // Answered once the ticket has been written.
    exchange(QJsonObject {{"type", constants::PRINT}, {"data", data}},
        size.isValid() ? constants::PRINT_SUCCESS : constants::PRINT_ERROR);
    // Both took seconds and gigabytes when decoding came first; the margins are a busy
    // machine's.
    QVERIFY2(clock.elapsed() < 30000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY2(peakResidentMiB() - residentBefore < 200,
        qPrintable(QStringLiteral("%1 MiB, then %2 MiB at the peak")
                       .arg(residentBefore)
                       .arg(peakResidentMiB())));

    const QList<QJsonObject> received = m_page->page.received();
    if (size.isValid()) {
        QCOMPARE(picture(loaded.first()).size(), size);
        QCOMPARE(ofType(received, constants::PRINT_SUCCESS).size(), 1);
        QCOMPARE(m_printer.calls().count(QStringLiteral("startPrint")), printsBefore + 1);
        QCOMPARE(log.warnings().size(), 0);
    } else {
        QVERIFY(!loaded.first().contains("file"));
        QCOMPARE(ofType(received, constants::PRINT_ERROR).size(), 1);
        QCOMPARE(ofType(received, constants::PRINT_SUCCESS).size(), 0);
        QCOMPARE(m_printer.calls().count(QStringLiteral("startPrint")), printsBefore);
        // One for the load, one for the print.
        QCOMPARE(log.warnings().size(), 2);
    }
    QFile::remove(m_home + "/pictures/upload.png");
}

// The largest picture a page may load, its pixels and nearly its PNG's bytes (noise, as no
// photo is, at its top), is read, decoded and converted while the robot goes on serving the
// page: a request sent after it is answered first, and the pictures come in the order asked,
// as the page's browser decodes them.
void tst_FilesPage::theLargestPictureLeavesThePageServed()
{
    const QSize largest(3840, int(kandril::maximumPicturePixels / 3840));
    QImage picture(largest, QImage::Format_RGB32);
    picture.fill(Qt::black);
    // Rows of noise for nine tenths of maximumLoadedPngBytes, at 3 bytes a pixel.
    const qint64 noiseRows = kandril::maximumLoadedPngBytes * 9 / 10 / (3 * largest.width());
    QRandomGenerator(7).fillRange(reinterpret_cast<quint32 *>(picture.bits()),
        qsizetype(picture.bytesPerLine() * noiseRows / 4));
    QVERIFY(picture.save(m_home + "/pictures/largest.png", "PNG", 100));
    QVERIFY(writeFile(m_home + "/pictures/small.png", filledPng(Qt::green, QSize(64, 48))));

    // The page notes each message's topic, and the size of each picture it could show; the
    // data URLs stay in the page.
    QCOMPARE(m_page->page.evaluate(R"(
        (function () {
            window.topics = [];
            window.shown = [];
            window.bridge.message.connect(function (message) {
                window.topics.push(message.type);
                if (message.type !== "filesystem.control.response")
                    return;
                var index = window.shown.push("pending") - 1;
                var image = new Image();
                image.onload = function () {
                    window.shown[index] = image.naturalWidth + "x" + image.naturalHeight;
                };
                image.onerror = function () { window.shown[index] = "not shown"; };
                image.src = message.file;
            });
            send({type: "filesystem.control.request", load_file: true,
                  filename: "pictures/largest.png"});
            send({type: "system.environment.get"});
            send({type: "filesystem.control.request", load_file: true,
                  filename: "pictures/small.png"});
            return true;
        })())"),
        QVariant(true));
    const auto shown = [&] {
        return m_page->page.evaluate("window.shown.join(' ')")
            .toString()
            .split(' ', Qt::SkipEmptyParts);
    };
    QVERIFY(velkaron::test::PageDriver::waitFor(
        [&] { return shown().size() == 2 && !shown().contains("pending"); }, 120000));
    QCOMPARE(shown(),
        QStringList({QStringLiteral("%1x%2").arg(largest.width()).arg(largest.height()), "64x48"}));
    QCOMPARE(m_page->page.evaluate("window.topics.join(' ')").toString(),
        QStringList({constants::LOAD_ENVIRONMENT, constants::FILESYSTEM_CONTROL_RESPONSE,
                        constants::FILESYSTEM_CONTROL_RESPONSE})
            .join(' '));
    QVERIFY(m_page->page.evaluate("window.record = []; true").toBool());
    QFile::remove(m_home + "/pictures/largest.png");
}

// A page sends loads as fast as it can, of a picture slow to convert, with a save amid them,
// while the process may open only a few files more than it has: the loads waiting hold no
// file, so nothing fails for want of one. As many loads as the bound wait and are served; the
// others get their empty reply at once, before the flood's last load has returned; the save
// and the request after the flood are served, and loads and saves work on afterwards.
void tst_FilesPage::aFloodOfLoadsHoldsNoFiles()
{
    const int bound = kandril::FilesystemControlHandler::maximumWaitingLoads;
    const int loads = 2000;
    const QString floodFile = m_home + "/pictures/flood.png";
    const QSize largest(3840, int(kandril::maximumPicturePixels / 3840));
    QVERIFY(writeFile(floodFile, velkaron::test::blankPng(largest)));
    const QByteArray green = filledPng(Qt::green, QSize(8, 6));
    QVERIFY(m_page->page
                .evaluate(QStringLiteral(R"(
        (function () {
            window.flood = {served: 0, refused: 0, refusedLate: 0, environment: 0, returned: 0};
            window.bridge.message.connect(function (message) {
                if (message.type === "system.environment.load")
                    ++window.flood.environment;
                if (message.type !== "filesystem.control.response")
                    return;
                if (message.file)
                    ++window.flood.served;
                else if (window.flood.returned < %1)
                    ++window.flood.refused;
                else
                    ++window.flood.refusedLate;
            });
            return true;
        })())")
                              .arg(loads))
                .toBool());
    const QString script = QStringLiteral(R"(
        (function () {
            for (var i = 0; i < %1; ++i) {
                window.bridge.sendMessage({type: "filesystem.control.request", load_file: true,
                                           filename: "pictures/flood.png"},
                                          function () { ++window.flood.returned; });
                if (i == %1 / 2)
                    window.bridge.sendMessage({type: "filesystem.control.request",
                                               save_file: true, filename: "pictures/during.png",
                                               data: "%2"});
            }
            window.bridge.sendMessage({type: "system.environment.get"});
            return true;
        })())")
                               .arg(loads)
                               .arg(QString::fromLatin1(green.toBase64()));
    const auto flood = [&](const char *name) {
        return m_page->page.evaluate(QStringLiteral("window.flood.%1").arg(name)).toInt();
    };

    MessageCapture log("kandril");
    std::atomic<bool> watching {true};
    std::atomic<int> mostOpen {0};
    std::thread watch([&] {
        while (watching) {
            mostOpen = std::max(mostOpen.load(), velkaron::test::openCount(floodFile));
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    {
        const OpenFileLimit limit(100);
        QVERIFY(limit.isSet());
        QCOMPARE(m_page->page.evaluate(script), QVariant(true));
        const bool answered = velkaron::test::PageDriver::waitFor(
            [&] {
                return m_page->page
                    .evaluate(QStringLiteral("window.flood.served + window.flood.refused"
                                             " + window.flood.refusedLate == %1"
                                             " && window.flood.environment == 1")
                                  .arg(loads))
                    .toBool();
            },
            240000);
        watching = false;
        watch.join();
        QVERIFY2(answered, qPrintable(log.warnings().join('\n')));

        QCOMPARE(fileContent(m_home + "/pictures/during.png"), green);
        // Loads and saves go on under the same limit.
        m_page->page.clearRecord();
        const QByteArray red = filledPng(Qt::red, QSize(7, 5));
        exchange(
            QJsonObject {{"type", constants::FILESYSTEM_CONTROL_REQUEST}, {"save_file", true},
                {"filename", "pictures/after.png"}, {"data", QString::fromLatin1(red.toBase64())}},
            QString(), 0);
        const QList<QJsonObject> after
            = exchange(QJsonObject {{"type", constants::FILESYSTEM_CONTROL_REQUEST},
                           {"load_file", true}, {"filename", "pictures/after.png"}},
                constants::FILESYSTEM_CONTROL_RESPONSE);
        QCOMPARE(after.size(), 1);
        QCOMPARE(picture(after.first()).size(), QSize(7, 5));
    }
    QVERIFY2(mostOpen <= bound, qPrintable(QString::number(mostOpen)));
    QVERIFY2(flood("served") >= bound, qPrintable(QString::number(flood("served"))));
    QVERIFY(flood("refused") > 0);
    QCOMPARE(flood("refusedLate"), 0);
    // One warning for each refused load, naming why, and no other of the handler's.
    const QStringList warnings
        = log.warnings().filter(QRegularExpression("^FilesystemControlHandler"));
    QCOMPARE(warnings.size(), flood("refused"));
    for (const QString &warning : warnings)
        QVERIFY2(warning.endsWith(QStringLiteral("%1 loads are waiting already").arg(bound)),
            qPrintable(warning));
    for (const char *name : {"/pictures/flood.png", "/pictures/during.png", "/pictures/after.png"})
        QFile::remove(m_home + name);
}

VELKARON_WEBENGINE_TEST_MAIN(tst_FilesPage, [] {})

#include "tst_filespage.moc"
