#include "childprocess.h"
#include "devicebench.h"
#include "filesizelimit.h"
#include "jobgate.h"
#include "kandrilconstants.h"
#include "locations.h"
#include "messagecapture.h"
#include "nounnamedfiles.h"
#include "objectthread.h"
#include "printhandler.h"
#include "printstatehandler.h"
#include "privatesmalldisk.h"
#include "recordingbroker.h"
#include "standinprinter.h"
#include "testfiles.h"
#include "testpictures.h"
#include "warningfreetest.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

namespace constants = kandril::constants;
using velkaron::test::DeviceRobot;
using velkaron::test::JobGate;
using velkaron::test::RecordingBroker;

namespace {

const QStringList printTopics {constants::PRINT_SUCCESS, constants::PRINT_ERROR,
    constants::PRINT_NO_PAPER, constants::PRINT_LOW_PAPER, constants::PRINT_NO_PRINTER,
    constants::PRINT_STATE_INFO};

using Printer = DeviceRobot::Presence;

QByteArray pngOf(const QColor &left, const QColor &right)
{
    QImage image(8, 4, QImage::Format_RGB32);
    image.fill(left);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = image.width() / 2; x < image.width(); ++x)
            image.setPixelColor(x, y, right);
    }
    return velkaron::test::pngOf(image);
}

QString dataUrl(const QByteArray &png)
{
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
}

QString ticketPath(const char *name)
{
    return QDir(Locations::path(Locations::Home)).filePath(QLatin1String(name));
}

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The temporary files that saves left in the home folder, where the tickets go.
QStringList temporaries()
{
    return QDir(Locations::path(Locations::Home))
        .entryList({QStringLiteral(".velkaron-save-*")}, QDir::AllEntries | QDir::Hidden);
}

// Files of the home folder that this process still holds open with no name left: a
// temporary dropped but held keeps its disk space.
int namelessHeld()
{
    const QByteArray home = QFile::encodeName(Locations::path(Locations::Home)) + '/';
    QDir descriptors(QStringLiteral("/proc/self/fd"));
    int held = 0;
    for (const QString &descriptor :
        descriptors.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        char target[4096];
        const ssize_t size = ::readlink(
            QFile::encodeName(descriptors.filePath(descriptor)).constData(), target, sizeof target);
        const QByteArray path(target, int(std::max<ssize_t>(size, 0)));
        held += path.startsWith(home) && path.endsWith(" (deleted)");
    }
    return held;
}

// The descriptors this process has open.
int openDescriptors()
{
    return QDir(QStringLiteral("/proc/self/fd"))
        .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)
        .size();
}

// A PNG ticket at the bound, as the page sends it.
QString ticketAtTheBound()
{
    return dataUrl(velkaron::test::pngOfBytes(kandril::maximumTicketBytes));
}

// The two print handlers on a broker, which owns them, with the receipt printer as the host
// has it.
struct PrintBench
{
    explicit PrintBench(Printer presence = Printer::Present, StandinPrinter *device = nullptr)
        : printer(device ? device : &ownPrinter)
        , broker(printTopics)
    {
        robot.add(Device::ReceiptPrinter, printer, presence);
        robot.init();
        state = broker.add(new kandril::PrintStateHandler(robot.plugin(), broker.get()));
        print = broker.add(new kandril::PrintHandler(robot.plugin(), broker.get()));
    }

    void removeHandlers()
    {
        broker.remove(state);
        broker.remove(print);
    }

    // How many print requests were answered so far: "printer.paper.low" comes before an
    // answer.
    int answers() const
    {
        const QStringList topics = broker.topics();
        return int(std::count_if(topics.begin(), topics.end(), [](const QString &topic) {
            return topic != constants::PRINT_LOW_PAPER && topic != constants::PRINT_STATE_INFO;
        }));
    }

    // Until that many print requests were answered; the ticket is written in the handler's
    // thread, and the answer comes after.
    bool waitForAnswers(int count) const
    {
        return QTest::qWaitFor([&] { return answers() >= count; }, 60000);
    }

    // A print request and its answer (none for a request without "data").
    void printTicket(const QVariantMap &attributes)
    {
        const int before = answers();
        broker.request(constants::PRINT, attributes);
        if (attributes.contains("data"))
            QVERIFY(waitForAnswers(before + 1));
        else
            QCoreApplication::processEvents();
    }

    StandinPrinter ownPrinter;
    StandinPrinter *printer;
    DeviceRobot robot;
    RecordingBroker broker;
    kandril::PrintStateHandler *state = nullptr;
    kandril::PrintHandler *print = nullptr;
};

} // namespace

// A ticket at the bound on its way while the process ends: "handler-gone", the host deletes
// the handlers first, as it does with its widget; "handler-left", the handlers outlive the
// application object. The job is held until then.
VELKARON_TEST_CHILD(ticketUnderWayAtTheEnd)
{
    const bool handlerGone = QByteArray(argv[argc - 1]) == "handler-gone";
    std::unique_ptr<PrintBench> left;
    QCoreApplication application(argc, argv);
    auto bench = std::make_unique<PrintBench>();
    // The job reads them until it ends, after this function has returned.
    static std::atomic<bool> begun {false};
    static std::atomic<bool> released {false};
    kandril::HandlerJobs::setProbe([](const QString &, int step) {
        if (step != 0)
            return;
        begun = true;
        const QDeadlineTimer deadline(60000);
        while (!released && !deadline.hasExpired())
            QThread::msleep(1);
    });
    bench->broker.request(constants::PRINT,
        {{"data", dataUrl(velkaron::test::pngOfBytes(kandril::maximumTicketBytes))}});
    const QDeadlineTimer deadline(60000);
    while (!begun && !deadline.hasExpired())
        QThread::msleep(1);
    if (!begun)
        return 3;
    if (handlerGone)
        bench.reset();
    else
        left = std::move(bench);
    released = true;
    kandril::HandlerJobs::setProbe(nullptr);
    return 0;
}

// A ticket at the bound written, synced and handed to the handler's thread, which is busy and
// never takes it; on a file system without unnamed files when the last argument is "named".
// Says "written" and waits to be killed.
VELKARON_TEST_CHILD(ticketWrittenUntilKilled)
{
    velkaron::test::noUnnamedFiles = qstrcmp(argv[argc - 1], "named") == 0;
    QCoreApplication application(argc, argv);
    PrintBench bench;
    bench.broker.request(constants::PRINT, {{"data", ticketAtTheBound()}});
    if (!JobGate::waitForJobs())
        return 3;
    std::fputs("written\n", stdout);
    std::fflush(stdout);
    for (;;)
        QThread::sleep(60);
}

// A ticket at the bound printed where it cannot be written whole: beyond a file-size limit of
// 1 MiB, SIGXFSZ at its default action (argument 1 "limit"), or into a home folder on a disk
// of 2 MiB of its own ("disk"); on a file system without unnamed files when argument 2 is
// "named". The old ticket is a small one. Prints JSON: the "topics" published, whether the
// old ticket was "kept", the "temporaries" left, the files of the home "held" open without a
// name, the "printed" calls, and on the disk its free bytes "before" and "after". Exits with
// 77 and the reason when the system gives no such disk.
VELKARON_TEST_CHILD(ticketNotWrittenWhole)
{
    const bool disk = qstrcmp(argv[1], "disk") == 0;
    velkaron::test::noUnnamedFiles = qstrcmp(argv[2], "named") == 0;
    const QString home = QFile::decodeName(qgetenv("HOME")) + QStringLiteral("/small-disk");
    if (disk) {
        QString error;
        if (!velkaron::test::privateSmallDisk(home, 2, &error)) {
            std::printf("%s\n", qPrintable(error));
            return 77;
        }
        // Read by the folder table at its first use.
        qputenv("HOME", QFile::encodeName(home));
    }
    QCoreApplication application(argc, argv);
    const QByteArray old = pngOf(Qt::black, Qt::white);
    const QString ticket = ticketAtTheBound();
    if (!velkaron::test::writeFile(ticketPath("talonchik.png"), old))
        return 4;
    QJsonObject report;
    report["before"] = double(velkaron::test::freeBytes(home));
    {
        std::unique_ptr<velkaron::test::FileSizeLimit> limit;
        if (!disk) {
            limit = std::make_unique<velkaron::test::FileSizeLimit>(1024 * 1024);
            if (!limit->isSet())
                return 5;
        }
        PrintBench bench;
        bench.broker.request(constants::PRINT, {{"data", ticket}});
        if (!bench.waitForAnswers(1))
            return 6;
        report["topics"] = QJsonArray::fromStringList(bench.broker.topics());
        report["printed"] = bench.printer->calls().count(QStringLiteral("startPrint"));
        report["kept"] = contentOf(ticketPath("talonchik.png")) == old;
        report["temporaries"] = QJsonArray::fromStringList(temporaries());
        report["held"] = namelessHeld();
    }
    report["after"] = double(velkaron::test::freeBytes(home));
    std::printf("%s\n", QJsonDocument(report).toJson(QJsonDocument::Compact).constData());
    return 0;
}

/*
 * The print and print-state handlers on the real broker with the stand-in printer behind
 * the plugin's proxy: the print decisions and the tickets they write, the state reports,
 * what the printer reports from its own thread, and a spooler that reads a ticket late.
 */
class tst_PrintHandlers : public velkaron::test::WarningFreeTest
{
    Q_OBJECT

private slots:
    void init();

    void printDecisions_data();
    void printDecisions();
    void tickets_data();
    void tickets();
    void unwritableTicketIsNotPrinted();
    void pictureBombIsNotPrinted();
    void ticketsAtTheBound_data();
    void ticketsAtTheBound();
    void requestsWaitTheirTurn();
    void aFloodOfRequestsHoldsOneTicket_data();
    void aFloodOfRequestsHoldsOneTicket();
    void aTicketForAHandlerGone_data();
    void aTicketForAHandlerGone();
    void aTicketWhosePlaceIsTakenMeanwhile_data();
    void aTicketWhosePlaceIsTakenMeanwhile();
    void aLinkOrPipeInTheTicketsPlaceMeanwhile_data();
    void aLinkOrPipeInTheTicketsPlaceMeanwhile();
    void theHandlerGoesWhileThePrinterAnswers_data();
    void theHandlerGoesWhileThePrinterAnswers();
    void theProcessEndsWithATicketUnderWay_data();
    void theProcessEndsWithATicketUnderWay();
    void aKilledPrintLeavesNoTemporary_data();
    void aKilledPrintLeavesNoTemporary();
    void aTicketNotWrittenWhole_data();
    void aTicketNotWrittenWhole();
    void ticketLinkedOutOfTheHome();
    void spoolerGetsItsOwnTicket();
    void stateReports_data();
    void stateReports();
    void printerReportsFromItsThread();
    void signalsFromAnotherThread();
    void nothingAfterTheHandlersAreGone();

private:
    // The steps of the job of that ticket, counted on one that runs to its end.
    int ticketSteps(const QString &data);
    // A ticket's job held at that step, or ended with its answer not yet taken
    // (JobGate::nowhere), when its handler is deleted.
    void deleteTheHandlerAt(int step, const QString &picture, const QByteArray &old);
};

void tst_PrintHandlers::init()
{
    WarningFreeTest::init();
    for (const char *name : {"talonchik.png", "talonchik.html"}) {
        const QString path = ticketPath(name);
        if (QFileInfo(path).isDir())
            QDir(path).removeRecursively();
        QFile::remove(path);
    }
    for (const QString &name : temporaries())
        QFile::remove(QDir(Locations::path(Locations::Home)).filePath(name));
}

void tst_PrintHandlers::printDecisions_data()
{
    QTest::addColumn<Printer>("printer");
    QTest::addColumn<bool>("connected");
    QTest::addColumn<bool>("ignoreNotConnected");
    // Reported by the printer before the request: an error code (-1: none), then a state
    // (-1: none); an error is followed by the Error state, as printers report it.
    QTest::addColumn<int>("errorCode");
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("printResult");
    QTest::addColumn<QString>("mimeType");
    QTest::addColumn<QStringList>("replies");
    QTest::addColumn<bool>("printed");

    const QString png = QStringLiteral("image/png");
    const QString success = constants::PRINT_SUCCESS;
    const QString error = constants::PRINT_ERROR;
    const QString lowPaper = constants::PRINT_LOW_PAPER;
    const QString noPrinter = constants::PRINT_NO_PRINTER;
    QTest::newRow("prints") << Printer::Present << true << false << -1 << -1 << true << png
                            << QStringList {success} << true;
    QTest::newRow("printer refuses") << Printer::Present << true << false << -1 << -1 << false
                                     << png << QStringList {error} << true;
    QTest::newRow("not connected") << Printer::Present << false << false << -1 << -1 << true << png
                                   << QStringList {error} << false;
    QTest::newRow("not connected, check waived") << Printer::Present << false << true << -1 << -1
                                                 << true << png << QStringList {success} << true;
    QTest::newRow("no paper") << Printer::Present << true << false << 1 << -1 << true << png
                              << QStringList {constants::PRINT_NO_PAPER} << false;
    QTest::newRow("low paper") << Printer::Present << true << false << 2 << -1 << true << png
                               << QStringList {lowPaper, success} << true;
    QTest::newRow("low paper, refused") << Printer::Present << true << false << 2 << -1 << false
                                        << png << QStringList {lowPaper, error} << true;
    QTest::newRow("low paper, no ticket")
        << Printer::Present << true << false << 2 << -1 << true << "application/pdf"
        << QStringList {lowPaper, error} << false;
    QTest::newRow("error without a code") << Printer::Present << true << false << 0 << -1 << true
                                          << png << QStringList {error} << false;
    QTest::newRow("other fault") << Printer::Present << true << false << 3 << -1 << true << png
                                 << QStringList {error} << false;
    QTest::newRow("fault, then idle") << Printer::Present << true << false << 3 << 0 << true << png
                                      << QStringList {success} << true;
    QTest::newRow("said not connected, but is") << Printer::Present << true << false << -1 << 3
                                                << true << png << QStringList {success} << true;
    QTest::newRow("in process") << Printer::Present << true << false << -1 << 1 << true << png
                                << QStringList {success} << true;
    QTest::newRow("state the printer does not define")
        << Printer::Present << true << false << -1 << 9 << true << png << QStringList {success}
        << true;
    QTest::newRow("no printer") << Printer::Missing << true << false << -1 << -1 << true << png
                                << QStringList {noPrinter} << false;
    QTest::newRow("no printer, check waived") << Printer::Missing << true << true << -1 << -1
                                              << true << png << QStringList {noPrinter} << false;
    QTest::newRow("printer of another kind") << Printer::OtherKind << true << false << -1 << -1
                                             << true << png << QStringList {noPrinter} << false;
    QTest::newRow("unwired printer") << Printer::Unwired << true << false << -1 << -1 << true << png
                                     << QStringList {error} << false;
    QTest::newRow("unwired printer, check waived") << Printer::Unwired << true << true << -1 << -1
                                                   << true << png << QStringList {error} << false;
}

void tst_PrintHandlers::printDecisions()
{
    QFETCH(Printer, printer);
    QFETCH(bool, connected);
    QFETCH(bool, ignoreNotConnected);
    QFETCH(int, errorCode);
    QFETCH(int, state);
    QFETCH(bool, printResult);
    QFETCH(QString, mimeType);
    QFETCH(QStringList, replies);
    QFETCH(bool, printed);

    PrintBench bench(printer);
    bench.printer->setConnected(connected);
    bench.printer->setPrintResult(printResult);
    if (errorCode >= 0)
        bench.printer->reportError(errorCode, QStringLiteral("fault"));
    if (state >= 0)
        bench.printer->reportState(PrinterState(state));
    bench.printer->calls().clear();

    const QByteArray png = pngOf(Qt::red, Qt::blue);
    bench.printTicket({{"data", dataUrl(png)}, {"mime_type", mimeType},
        {"ignore_not_connected", ignoreNotConnected}});
    QCOMPARE(bench.broker.topics(), replies);

    StandinCalls &calls = bench.printer->calls();
    QCOMPARE(calls.count(QStringLiteral("startPrint")), printed ? 1 : 0);
    if (printed)
        QCOMPARE(
            calls.last(QStringLiteral("startPrint")), QVariantList {ticketPath("talonchik.png")});
    if (ignoreNotConnected)
        QCOMPARE(calls.count(QStringLiteral("connected")), 0);
    // Written before the printer is looked at.
    if (mimeType == QLatin1String("image/png"))
        QCOMPARE(contentOf(ticketPath("talonchik.png")), png);
}

void tst_PrintHandlers::tickets_data()
{
    QTest::addColumn<QVariantMap>("request");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("replies");

    const QByteArray png = pngOf(Qt::green, Qt::yellow);
    const QString html
        = QStringLiteral("<html><body><h1>Талон № 42</h1><p>Касса 3</p></body></html>");
    const QStringList printed {constants::PRINT_SUCCESS};
    const QStringList refused {constants::PRINT_ERROR};
    QTest::newRow("picture") << QVariantMap {{"data", dataUrl(png)}, {"mime_type", "image/png"}}
                             << "talonchik.png" << png << printed;
    QTest::newRow("picture without the prefix")
        << QVariantMap {{"data", QString::fromLatin1(png.toBase64())}} << "talonchik.png" << png
        << printed;
    QTest::newRow("picture, mime type not given")
        << QVariantMap {{"data", dataUrl(png)}} << "talonchik.png" << png << printed;
    QTest::newRow("page in UTF-8") << QVariantMap {{"data", html}, {"mime_type", "text/html"}}
                                   << "talonchik.html" << html.toUtf8() << printed;
    QTest::newRow("mime type in capitals")
        << QVariantMap {{"data", html}, {"mime_type", "TEXT/HTML"}} << QString() << QByteArray()
        << refused;
    QTest::newRow("another mime type")
        << QVariantMap {{"data", dataUrl(png)}, {"mime_type", "application/pdf"}} << QString()
        << QByteArray() << refused;
    QTest::newRow("empty picture")
        << QVariantMap {{"data", ""}} << QString() << QByteArray() << refused;
    QTest::newRow("just the prefix")
        << QVariantMap {{"data", "data:image/png;base64,"}} << QString() << QByteArray() << refused;
    QTest::newRow("not base64") << QVariantMap {{"data", "data:image/png;base64,%%%?"}} << QString()
                                << QByteArray() << refused;
    QTest::newRow("empty page") << QVariantMap {{"data", ""}, {"mime_type", "text/html"}}
                                << QString() << QByteArray() << refused;
    QTest::newRow("no data") << QVariantMap {{"mime_type", "text/html"}} << QString()
                             << QByteArray() << QStringList();
}

void tst_PrintHandlers::tickets()
{
    QFETCH(QVariantMap, request);
    QFETCH(QString, file);
    QFETCH(QByteArray, content);
    QFETCH(QStringList, replies);

    PrintBench bench;
    bench.printTicket(request);
    QCOMPARE(bench.broker.topics(), replies);
    if (file.isEmpty()) {
        QVERIFY(!QFile::exists(ticketPath("talonchik.png")));
        QVERIFY(!QFile::exists(ticketPath("talonchik.html")));
        QCOMPARE(bench.printer->calls().count(QStringLiteral("startPrint")), 0);
        return;
    }
    const QString path = ticketPath(file.toLatin1().constData());
    QCOMPARE(contentOf(path), content);
    QCOMPARE(
        bench.printer->calls().every(QStringLiteral("startPrint")), QList<QVariantList> {{path}});
    QCOMPARE(bench.printer->printedContents(), QByteArrayList {content});
}

// A ticket that cannot be written is never printed, nor is the one before it.
void tst_PrintHandlers::unwritableTicketIsNotPrinted()
{
    PrintBench bench;
    const QString html = QStringLiteral("<p>first</p>");
    bench.printTicket({{"data", html}, {"mime_type", "text/html"}});
    QCOMPARE(bench.broker.topics(), QStringList {constants::PRINT_SUCCESS});
    QVERIFY(QDir().mkpath(ticketPath("talonchik.png")));

    velkaron::test::MessageCapture log("kandril");
    bench.broker.clear();
    bench.printTicket({{"data", dataUrl(pngOf(Qt::red, Qt::red))}});
    QCOMPARE(bench.broker.topics(), QStringList {constants::PRINT_ERROR});
    QCOMPARE(bench.printer->calls().count(QStringLiteral("startPrint")), 1);
    QCOMPARE(log.warnings().size(), 1);
    QVERIFY2(log.warnings().first().contains(ticketPath("talonchik.png")),
        qPrintable(log.warnings().first()));
}

// A picture is judged by its header: one declaring more pixels than the host would decode
// is neither written nor handed to the printer's driver.
void tst_PrintHandlers::pictureBombIsNotPrinted()
{
    PrintBench bench;
    velkaron::test::MessageCapture log("kandril");
    bench.printTicket({{"data", dataUrl(velkaron::test::blankPng(QSize(20000, 20000)))}});
    QCOMPARE(bench.broker.topics(), QStringList {constants::PRINT_ERROR});
    QCOMPARE(bench.printer->calls().count(QStringLiteral("startPrint")), 0);
    QVERIFY(!QFile::exists(ticketPath("talonchik.png")));
    QCOMPARE(log.warnings().size(), 1);
}

void tst_PrintHandlers::ticketsAtTheBound_data()
{
    QTest::addColumn<QVariantMap>("request");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("content");

    const qint64 bound = kandril::maximumTicketBytes;
    const QByteArray atTheBound = velkaron::test::pngOfBytes(bound);
    const QByteArray overTheBound = velkaron::test::pngOfBytes(bound + 1);
    const QString base64 = QString::fromLatin1(atTheBound.toBase64());
    QTest::newRow("picture at the bound")
        << QVariantMap {{"data", dataUrl(atTheBound)}} << "talonchik.png" << atTheBound;
    // Every prefix is taken out, wherever it stands.
    QTest::newRow("picture at the bound, a prefix inside") << QVariantMap {{"data",
        dataUrl(QByteArray()) + base64.left(1001) + dataUrl(QByteArray()) + base64.mid(1001)}}
                                                           << "talonchik.png" << atTheBound;
    QTest::newRow("picture a byte over")
        << QVariantMap {{"data", dataUrl(overTheBound)}} << QString() << QByteArray();
    QString unpadded = QString::fromLatin1(overTheBound.toBase64());
    unpadded.remove(QLatin1Char('='));
    QTest::newRow("picture a byte over, unpadded")
        << QVariantMap {{"data", unpadded}} << QString() << QByteArray();
    // Counted from its length, as base64 it would be: decoding would find nothing.
    QTest::newRow("no base64 at all, over the bound")
        << QVariantMap {{"data", QString(int((bound + 1) * 4 / 3 + 4), QLatin1Char('*'))}}
        << QString() << QByteArray();

    const QByteArray page = QByteArray("<p>") + QByteArray(int(bound - 7), 'x') + "</p>";
    QTest::newRow("page at the bound")
        << QVariantMap {{"data", QString::fromLatin1(page)}, {"mime_type", "text/html"}}
        << "talonchik.html" << page;
    QTest::newRow("page a byte over")
        << QVariantMap {{"data", QString::fromLatin1(page + " ")}, {"mime_type", "text/html"}}
        << QString() << QByteArray();
    // Fewer characters than the bound, more bytes in UTF-8.
    QTest::newRow("page over in bytes only")
        << QVariantMap {{"data", QString(int(bound / 2 + 1), QChar(0x44F))},
               {"mime_type", "text/html"}}
        << QString() << QByteArray();
}

// A ticket within the bound prints whole; one beyond it is refused before anything of it is
// written, with a warning that names the bound.
void tst_PrintHandlers::ticketsAtTheBound()
{
    QFETCH(QVariantMap, request);
    QFETCH(QString, file);
    QFETCH(QByteArray, content);

    PrintBench bench;
    velkaron::test::MessageCapture log("kandril");
    bench.printTicket(request);
    if (file.isEmpty()) {
        QCOMPARE(bench.broker.topics(), QStringList {constants::PRINT_ERROR});
        QCOMPARE(bench.printer->calls().count(QStringLiteral("startPrint")), 0);
        QVERIFY(!QFile::exists(ticketPath("talonchik.png")));
        QVERIFY(!QFile::exists(ticketPath("talonchik.html")));
        QCOMPARE(log.warnings().size(), 1);
        QVERIFY2(log.warnings().first().contains(
                     QStringLiteral("the %1").arg(kandril::maximumTicketBytes)),
            qPrintable(log.warnings().first()));
        return;
    }
    QCOMPARE(bench.broker.topics(), QStringList {constants::PRINT_SUCCESS});
    QCOMPARE(bench.printer->printedContents(), QByteArrayList {content});
    QCOMPARE(contentOf(ticketPath(file.toLatin1().constData())), content);
    QCOMPARE(log.warnings(), QStringList());
}

// Requests sent together are answered in their order, each printing its own ticket; those
// beyond the ones that may wait are refused at once.
void tst_PrintHandlers::requestsWaitTheirTurn()
{
    PrintBench bench;
    velkaron::test::MessageCapture log("kandril");
    // The first is written while the others wait.
    const int taken = kandril::maximumWaitingTickets + 1;
    QByteArrayList tickets;
    for (int i = 0; i < taken + 2; ++i) {
        const QByteArray ticket = QStringLiteral("<p>%1</p>").arg(i).toUtf8();
        bench.broker.request(
            constants::PRINT, {{"data", QString::fromUtf8(ticket)}, {"mime_type", "text/html"}});
        if (i < taken)
            tickets << ticket;
    }
    QCOMPARE(bench.broker.topics(), QStringList({constants::PRINT_ERROR, constants::PRINT_ERROR}));
    QCOMPARE(log.warnings().size(), 2);
    QVERIFY2(log.warnings().first().contains(
                 QStringLiteral("%1 tickets wait").arg(kandril::maximumWaitingTickets)),
        qPrintable(log.warnings().first()));

    QVERIFY(bench.waitForAnswers(taken + 2));
    QCOMPARE(bench.broker.topics().mid(2),
        QStringList(QVector<QString>(taken, constants::PRINT_SUCCESS).toList()));
    QCOMPARE(bench.printer->printedContents(), tickets);
    // Nothing waits any more.
    bench.printTicket({{"data", "<p>later</p>"}, {"mime_type", "text/html"}});
    QCOMPARE(bench.broker.topics().last(), constants::PRINT_SUCCESS);
}

void tst_PrintHandlers::aFloodOfRequestsHoldsOneTicket_data()
{
    QTest::addColumn<bool>("named"); // temporary files, as where the system has no others

    QTest::newRow("without a name until put in place") << false;
    QTest::newRow("named temporary files") << true;
}

// The same request sent 2000 times at once: those beyond the ones that may wait are refused
// at once, holding nothing, and the tickets taken are written one at a time: while the first,
// written, waits for the handler's thread to put it in place, the process holds its file and
// its folder and no other, named or not. Those taken print in turn, and then nothing is held.
void tst_PrintHandlers::aFloodOfRequestsHoldsOneTicket()
{
    QFETCH(bool, named);
    velkaron::test::noUnnamedFiles = named;
    const auto restore = qScopeGuard([] { velkaron::test::noUnnamedFiles = false; });
    const QVariantMap request {{"data", "<p>again</p>"}, {"mime_type", "text/html"}};
    const int requests = 2000;
    const int taken = kandril::maximumWaitingTickets + 1;
    PrintBench bench;
    velkaron::test::MessageCapture log("kandril");
    // The jobs' threads and whatever a refusal's warning opens are there before the count.
    for (int i = 0; i < taken + 1; ++i)
        bench.broker.request(constants::PRINT, request);
    QVERIFY(bench.waitForAnswers(taken + 1));
    bench.broker.clear();
    bench.printer->calls().clear();
    const int before = openDescriptors();

    for (int i = 0; i < requests; ++i)
        bench.broker.request(constants::PRINT, request);
    QCOMPARE(bench.broker.topics(),
        QStringList(QVector<QString>(requests - taken, constants::PRINT_ERROR).toList()));
    // The first ticket's job has ended; its result waits for this thread.
    QVERIFY(JobGate::waitForJobs());
    QCOMPARE(temporaries().size() + namelessHeld(), 1);
    QCOMPARE(temporaries().size(), named ? 1 : 0);
    QVERIFY2(
        openDescriptors() <= before + 2, qPrintable(QString::number(openDescriptors() - before)));

    QVERIFY(bench.waitForAnswers(requests));
    QCOMPARE(bench.broker.topics().mid(requests - taken),
        QStringList(QVector<QString>(taken, constants::PRINT_SUCCESS).toList()));
    QCOMPARE(bench.printer->calls().count(QStringLiteral("startPrint")), taken);
    QCOMPARE(temporaries(), QStringList());
    QCOMPARE(namelessHeld(), 0);
    QCOMPARE(openDescriptors(), before);
}

void tst_PrintHandlers::aTicketForAHandlerGone_data()
{
    QTest::addColumn<bool>("named"); // temporary files, as where the system has no others

    QTest::newRow("without a name until put in place") << false;
    QTest::newRow("named temporary files") << true;
}

// The handler deleted at each step of the job of a ticket at the bound, and once the job has
// ended with its answer not yet taken: the deletion returns with the job held, the old ticket
// stays whole and no temporary file is left beside it or held open, the request waiting behind
// is dropped, and nothing is printed or published (run under AddressSanitizer).
void tst_PrintHandlers::aTicketForAHandlerGone()
{
    QFETCH(bool, named);
    velkaron::test::noUnnamedFiles = named;
    const auto restore = qScopeGuard([] { velkaron::test::noUnnamedFiles = false; });
    const QString picture = ticketAtTheBound();
    const QByteArray old = pngOf(Qt::black, Qt::white);
    // The job's steps, counted on one that runs to its end.
    int steps = 0;
    {
        PrintBench bench;
        const JobGate counter(QStringLiteral("PrintHandler"), JobGate::nowhere);
        bench.printTicket({{"data", picture}});
        QCOMPARE(bench.broker.topics(), QStringList {constants::PRINT_SUCCESS});
        QVERIFY(JobGate::waitForJobs());
        steps = counter.steps();
    }
    // Its beginning, the picture decoded, checked, and written beside the ticket.
    QVERIFY2(steps >= 4, qPrintable(QString::number(steps)));
    for (int step = 0; step <= steps; ++step) {
        deleteTheHandlerAt(step < steps ? step : JobGate::nowhere, picture, old);
        if (QTest::currentTestFailed()) {
            qInfo("the handler deleted at step %d of %d", step, steps);
            return;
        }
    }
}

int tst_PrintHandlers::ticketSteps(const QString &data)
{
    PrintBench bench;
    const JobGate counter(QStringLiteral("PrintHandler"), JobGate::nowhere);
    bench.printTicket({{"data", data}});
    if (bench.broker.topics() != QStringList {constants::PRINT_SUCCESS} || !JobGate::waitForJobs())
        return 0;
    return counter.steps();
}

void tst_PrintHandlers::deleteTheHandlerAt(int step, const QString &picture, const QByteArray &old)
{
    QVERIFY(velkaron::test::writeFile(ticketPath("talonchik.png"), old));
    PrintBench bench;
    JobGate gate(QStringLiteral("PrintHandler"), step);
    bench.broker.request(constants::PRINT, {{"data", picture}});
    bench.broker.request(constants::PRINT, {{"data", picture}});
    if (step == JobGate::nowhere) {
        // Its answer is posted to the handler's thread, which has not taken it yet.
        QVERIFY(JobGate::waitForJobs());
        bench.removeHandlers();
    } else {
        QVERIFY(gate.waitUntilHeld());
        bench.removeHandlers();
        QVERIFY(gate.holding());
        gate.letGo();
        QVERIFY(JobGate::waitForJobs());
    }
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QCOMPARE(gate.begun(), 1);
    QCOMPARE(bench.broker.topics(), QStringList());
    QCOMPARE(bench.printer->calls().count(QStringLiteral("startPrint")), 0);
    QCOMPARE(contentOf(ticketPath("talonchik.png")), old);
    QCOMPARE(temporaries(), QStringList());
    QCOMPARE(namelessHeld(), 0);
}

void tst_PrintHandlers::aTicketWhosePlaceIsTakenMeanwhile_data()
{
    QTest::addColumn<bool>("named"); // temporary files, as where the system has no others

    QTest::newRow("without a name until put in place") << false;
    QTest::newRow("named temporary files") << true;
}

// The ticket's name becomes a folder while the ticket is written beside it: the ticket is not
// printed, the folder stays, and no temporary file is left.
void tst_PrintHandlers::aTicketWhosePlaceIsTakenMeanwhile()
{
    QFETCH(bool, named);
    velkaron::test::noUnnamedFiles = named;
    const auto restore = qScopeGuard([] { velkaron::test::noUnnamedFiles = false; });
    const QString picture = ticketAtTheBound();
    int steps = 0;
    {
        PrintBench bench;
        const JobGate counter(QStringLiteral("PrintHandler"), JobGate::nowhere);
        bench.printTicket({{"data", picture}});
        QVERIFY(JobGate::waitForJobs());
        steps = counter.steps();
    }
    QVERIFY(QFile::remove(ticketPath("talonchik.png")));

    PrintBench bench;
    velkaron::test::MessageCapture log("kandril");
    {
        // Held at its last step, its ticket written beside the file.
        JobGate gate(QStringLiteral("PrintHandler"), steps - 1);
        bench.broker.request(constants::PRINT, {{"data", picture}});
        QVERIFY(gate.waitUntilHeld());
        QCOMPARE(temporaries().size(), named ? 1 : 0);
        QVERIFY(QDir().mkpath(ticketPath("talonchik.png") + QStringLiteral("/inside")));
        gate.letGo();
        QVERIFY(bench.waitForAnswers(1));
    }
    QCOMPARE(bench.broker.topics(), QStringList {constants::PRINT_ERROR});
    QCOMPARE(bench.printer->calls().count(QStringLiteral("startPrint")), 0);
    QVERIFY(QFileInfo(ticketPath("talonchik.png") + QStringLiteral("/inside")).isDir());
    QCOMPARE(temporaries(), QStringList());
    QCOMPARE(namelessHeld(), 0);
    QCOMPARE(log.warnings().size(), 1);
    QVERIFY2(log.warnings().first().contains(ticketPath("talonchik.png")),
        qPrintable(log.warnings().first()));
}

void tst_PrintHandlers::aLinkOrPipeInTheTicketsPlaceMeanwhile_data()
{
    QTest::addColumn<QString>("taker"); // "link": a link out of the home; "pipe"
    QTest::addColumn<bool>("named");

    QTest::newRow("a link out of the home") << "link" << false;
    QTest::newRow("a link out of the home, named temporary files") << "link" << true;
    QTest::newRow("a pipe") << "pipe" << false;
    QTest::newRow("a pipe, named temporary files") << "pipe" << true;
}

// A link out of the home or a pipe put in the ticket's place while the ticket is written beside
// it: the ticket takes that place, the link or pipe itself replaced and never followed or
// opened, so what the link leads to stays as it was and nothing waits for a reader of the pipe.
void tst_PrintHandlers::aLinkOrPipeInTheTicketsPlaceMeanwhile()
{
    QFETCH(QString, taker);
    QFETCH(bool, named);
    velkaron::test::noUnnamedFiles = named;
    const auto restore = qScopeGuard([] { velkaron::test::noUnnamedFiles = false; });
    QTemporaryDir outside;
    QVERIFY(outside.isValid());
    const QString target = outside.filePath(QStringLiteral("target.png"));
    QVERIFY(velkaron::test::writeFile(target, "outside"));
    const QByteArray picture = pngOf(Qt::red, Qt::blue);
    const int steps = ticketSteps(dataUrl(picture));
    QVERIFY2(steps >= 4, qPrintable(QString::number(steps)));
    QVERIFY(QFile::remove(ticketPath("talonchik.png")));

    PrintBench bench;
    {
        // Held at its last step, its ticket written beside the file.
        JobGate gate(QStringLiteral("PrintHandler"), steps - 1);
        bench.broker.request(constants::PRINT, {{"data", dataUrl(picture)}});
        QVERIFY(gate.waitUntilHeld());
        const QByteArray place = QFile::encodeName(ticketPath("talonchik.png"));
        if (taker == QLatin1String("link"))
            QCOMPARE(::symlink(QFile::encodeName(target).constData(), place.constData()), 0);
        else
            QCOMPARE(::mkfifo(place.constData(), 0600), 0);
        gate.letGo();
        QVERIFY(bench.waitForAnswers(1));
    }
    QCOMPARE(bench.broker.topics(), QStringList {constants::PRINT_SUCCESS});
    QCOMPARE(bench.printer->printedContents(), QByteArrayList {picture});
    const QFileInfo ticket(ticketPath("talonchik.png"));
    QVERIFY(ticket.isFile() && !ticket.isSymLink());
    QCOMPARE(contentOf(ticket.filePath()), picture);
    QCOMPARE(contentOf(target), QByteArray("outside"));
    QCOMPARE(temporaries(), QStringList());
    QCOMPARE(namelessHeld(), 0);
}

void tst_PrintHandlers::theHandlerGoesWhileThePrinterAnswers_data()
{
    // Where the host runs the local event loop in which it deletes the print handler: the
    // printer's call, or the host's handler of a reply the print handler publishes.
    QTest::addColumn<QString>("where");
    QTest::addColumn<QStringList>("replies");
    QTest::addColumn<int>("printed");

    QTest::newRow("asked whether it is connected") << "connected" << QStringList() << 0;
    QTest::newRow("asked to print") << "startPrint" << QStringList() << 1;
    QTest::newRow("told the paper is low")
        << constants::PRINT_LOW_PAPER << QStringList {constants::PRINT_LOW_PAPER} << 0;
    QTest::newRow("told the print's answer")
        << constants::PRINT_SUCCESS << QStringList {constants::PRINT_SUCCESS} << 1;
}

// A host whose printer, or whose handler of the print's replies, runs a local event loop in
// which the print handler is deleted: once the call returns, the handler touches nothing of
// itself, publishes nothing more and begins no ticket waiting behind (run under
// AddressSanitizer).
void tst_PrintHandlers::theHandlerGoesWhileThePrinterAnswers()
{
    QFETCH(QString, where);
    QFETCH(QStringList, replies);
    QFETCH(int, printed);

    PrintBench bench;
    if (where == constants::PRINT_LOW_PAPER)
        bench.printer->reportError(2, QStringLiteral("fault"));
    bool gone = false;
    const auto deleteInALoop = [&] {
        if (gone)
            return;
        QEventLoop loop;
        QTimer::singleShot(0, &loop, [&] {
            bench.broker.remove(bench.print);
            gone = true;
            loop.quit();
        });
        loop.exec();
    };
    StandinCalls &calls = bench.printer->calls();
    const auto unreacting = qScopeGuard([&] { calls.clearReactions(); });
    if (where == QLatin1String("connected") || where == QLatin1String("startPrint"))
        calls.onCall(where, [&](const QVariantList &) { deleteInALoop(); });
    else
        bench.broker.get()->subscribe(where, [&](kandril::Message) { deleteInALoop(); });

    const JobGate counter(QStringLiteral("PrintHandler"), JobGate::nowhere);
    const QByteArray first = pngOf(Qt::red, Qt::blue);
    bench.broker.request(constants::PRINT, {{"data", dataUrl(first)}});
    bench.broker.request(constants::PRINT, {{"data", dataUrl(pngOf(Qt::black, Qt::white))}});
    QVERIFY(QTest::qWaitFor([&] { return gone; }, 60000));
    QVERIFY(JobGate::waitForJobs());
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();

    QCOMPARE(bench.broker.topics(), replies);
    QCOMPARE(calls.count(QStringLiteral("startPrint")), printed);
    QCOMPARE(counter.begun(), 1);
    QCOMPARE(contentOf(ticketPath("talonchik.png")), first);
}

void tst_PrintHandlers::theProcessEndsWithATicketUnderWay_data()
{
    QTest::addColumn<QString>("handler");
    // The job ends at its next step.
    QTest::newRow("its handler gone") << "handler-gone";
    // The application object's end waits for the job, whose answer is never taken.
    QTest::newRow("its handler left") << "handler-left";
}

// The process ends while a ticket is on its way: cleanly, without a sanitizer's report, the
// job ended before the process tore down what it uses; the ticket replaced no file, and no
// temporary file is left.
void tst_PrintHandlers::theProcessEndsWithATicketUnderWay()
{
    QFETCH(QString, handler);
    const velkaron::test::ChildResult child
        = velkaron::test::runChild(QStringLiteral("ticketUnderWayAtTheEnd"), {handler});
    QVERIFY(child.finished);
    QCOMPARE(child.exitStatus, QProcess::NormalExit);
    QVERIFY2(child.exitCode == 0 && !child.standardError.contains("Sanitizer"),
        child.standardError.right(4000).constData());
    QVERIFY(!QFile::exists(ticketPath("talonchik.png")));
    QCOMPARE(temporaries(), QStringList());
}

void tst_PrintHandlers::aKilledPrintLeavesNoTemporary_data()
{
    QTest::addColumn<bool>("named");

    QTest::newRow("without a name until put in place") << false;
    QTest::newRow("named temporary files") << true;
}

// A process killed while its ticket, written, waits for the handler's busy thread leaves the
// ticket before it and no temporary file: none at all, or, where the file system has no
// unnamed files, a hidden one that the next handler's print removes, as no live process holds
// it any more. A print while the process lives leaves its temporary alone.
void tst_PrintHandlers::aKilledPrintLeavesNoTemporary()
{
    QFETCH(bool, named);
    velkaron::test::noUnnamedFiles = named;
    const auto restore = qScopeGuard([] { velkaron::test::noUnnamedFiles = false; });
    QVERIFY(velkaron::test::writeFile(ticketPath("talonchik.png"), pngOf(Qt::black, Qt::white)));

    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const auto ending = qScopeGuard([&child] {
        child.kill();
        child.waitForFinished(60000);
    });
    QVERIFY(velkaron::test::startChild(child, QStringLiteral("ticketWrittenUntilKilled"),
        {named ? QStringLiteral("named") : QStringLiteral("unnamed")}));
    QByteArray output;
    QVERIFY2(velkaron::test::waitForOutput(child, "written\n", &output), output.constData());
    const QStringList live = temporaries();
    QCOMPARE(live.size(), named ? 1 : 0);
    if (named) {
        QCOMPARE(QFileInfo(ticketPath(qPrintable(live.first()))).size(),
            qint64(kandril::maximumTicketBytes));
    }
    QCOMPARE(contentOf(ticketPath("talonchik.png")), pngOf(Qt::black, Qt::white));

    const QByteArray meanwhile = pngOf(Qt::red, Qt::blue);
    {
        PrintBench bench;
        bench.printTicket({{"data", dataUrl(meanwhile)}});
        QCOMPARE(bench.broker.topics(), QStringList {constants::PRINT_SUCCESS});
    }
    QCOMPARE(temporaries(), live);

    QCOMPARE(::kill(pid_t(child.processId()), SIGKILL), 0);
    QVERIFY(child.waitForFinished(60000));
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    QCOMPARE(contentOf(ticketPath("talonchik.png")), meanwhile);
    QCOMPARE(temporaries(), live);

    const QByteArray next = pngOf(Qt::green, Qt::yellow);
    PrintBench bench;
    bench.printTicket({{"data", dataUrl(next)}});
    QCOMPARE(bench.broker.topics(), QStringList {constants::PRINT_SUCCESS});
    QCOMPARE(contentOf(ticketPath("talonchik.png")), next);
    QCOMPARE(temporaries(), QStringList());
}

void tst_PrintHandlers::aTicketNotWrittenWhole_data()
{
    QTest::addColumn<QString>("where"); // of the child ticketNotWrittenWhole
    QTest::addColumn<bool>("named");

    QTest::newRow("beyond the file-size limit") << "limit" << false;
    QTest::newRow("beyond the file-size limit, named temporary files") << "limit" << true;
    QTest::newRow("on a full disk") << "disk" << false;
    QTest::newRow("on a full disk, named temporary files") << "disk" << true;
}

// A ticket whose writing fails midway, beyond the file-size limit (the process lives on) or on
// a full disk: "printer.error" and nothing printed, the old ticket whole, no temporary file
// left or held open, and the disk's space free again. The disk is one of the child's own, on
// systems that give a process a mount namespace.
void tst_PrintHandlers::aTicketNotWrittenWhole()
{
    QFETCH(QString, where);
    QFETCH(bool, named);
    const velkaron::test::ChildResult child
        = velkaron::test::runChild(QStringLiteral("ticketNotWrittenWhole"),
            {where, named ? QStringLiteral("named") : QStringLiteral("unnamed")});
    QDir(Locations::path(Locations::Home)).rmdir(QStringLiteral("small-disk"));
    QVERIFY(child.finished);
    QVERIFY2(child.exitStatus == QProcess::NormalExit, child.standardError.right(4000).constData());
    if (child.exitCode == 77)
        QSKIP(child.standardOutput.trimmed().constData());
    QVERIFY2(child.exitCode == 0, child.standardError.right(4000).constData());
    const QJsonObject report = QJsonDocument::fromJson(child.standardOutput).object();
    QCOMPARE(
        report.value("topics").toVariant().toStringList(), QStringList {constants::PRINT_ERROR});
    QCOMPARE(report.value("printed").toInt(-1), 0);
    QVERIFY(report.value("kept").toBool());
    QCOMPARE(report.value("temporaries").toArray(), QJsonArray());
    QCOMPARE(report.value("held").toInt(-1), 0);
    if (where == QLatin1String("disk")) {
        QVERIFY(report.value("before").toDouble() > 0);
        QCOMPARE(report.value("after").toDouble(), report.value("before").toDouble());
    }
}

// The ticket's name is followed as a page's names are: not through a link out of the home.
void tst_PrintHandlers::ticketLinkedOutOfTheHome()
{
    QTemporaryDir outside;
    QVERIFY(outside.isValid());
    const QString target = outside.filePath(QStringLiteral("target.png"));
    QFile file(target);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write("outside") == 7);
    file.close();
    QVERIFY(QFile::link(target, ticketPath("talonchik.png")));

    PrintBench bench;
    velkaron::test::MessageCapture log("kandril");
    bench.printTicket({{"data", dataUrl(pngOf(Qt::red, Qt::blue))}});
    QCOMPARE(bench.broker.topics(), QStringList {constants::PRINT_ERROR});
    QCOMPARE(bench.printer->calls().count(QStringLiteral("startPrint")), 0);
    QCOMPARE(contentOf(target), QByteArray("outside"));
    QVERIFY(QFileInfo(ticketPath("talonchik.png")).isSymLink());
    QCOMPARE(log.warnings().size(), 1);
    QVERIFY2(log.warnings().first().contains(ticketPath("talonchik.png")),
        qPrintable(log.warnings().first()));
}

// The spooler opens each ticket when asked to print it and reads it once the next request
// has replaced the file: each print still gets its own ticket.
void tst_PrintHandlers::spoolerGetsItsOwnTicket()
{
    PrintBench bench;
    bench.printer->setRun(StandinPrinter::Run::Prints);
    bench.printer->setSpooling(true);
    const QByteArray first = pngOf(Qt::red, Qt::blue);
    const QByteArray second = pngOf(Qt::black, Qt::white);
    bench.broker.request(constants::PRINT, {{"data", dataUrl(first)}});
    bench.broker.request(constants::PRINT, {{"data", dataUrl(second)}});
    QVERIFY(bench.waitForAnswers(2));
    QCOMPARE(
        bench.broker.topics(), QStringList({constants::PRINT_SUCCESS, constants::PRINT_SUCCESS}));
    QVERIFY(bench.printer->spooledContents().isEmpty());
    QVERIFY(QTest::qWaitFor([&] { return bench.printer->spooledContents().size() == 2; }));
    QCOMPARE(bench.printer->spooledContents(), QByteArrayList({first, second}));
}

void tst_PrintHandlers::stateReports_data()
{
    QTest::addColumn<Printer>("printer");
    QTest::addColumn<bool>("connected");
    QTest::addColumn<bool>("ignoreNotConnected");
    // Reported before the request, as in printDecisions.
    QTest::addColumn<int>("errorCode");
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("reply");
    // The attributes of "printer.state.info"; none for another reply.
    QTest::addColumn<QVariantMap>("report");

    const QString info = constants::PRINT_STATE_INFO;
    const auto error = [](const char *state, int code, const QString &text) {
        return QVariantMap {{"state", state}, {"error_code", code}, {"error_message", text}};
    };
    const QString fault = QStringLiteral("fault");
    QTest::newRow("idle") << Printer::Present << true << false << -1 << -1 << info
                          << QVariantMap {{"state", "IDLE"}};
    QTest::newRow("idle, not connected") << Printer::Present << false << false << -1 << -1 << info
                                         << QVariantMap {{"state", "NOT_CONNECTED"}};
    QTest::newRow("idle, check waived")
        << Printer::Present << false << true << -1 << -1 << info << QVariantMap {{"state", "IDLE"}};
    QTest::newRow("in process") << Printer::Present << false << false << -1 << 1 << info
                                << QVariantMap {{"state", "IN_PROCESS"}};
    QTest::newRow("low paper") << Printer::Present << true << false << 2 << -1 << info
                               << error("LOW_PAPER", 2, fault);
    QTest::newRow("no paper") << Printer::Present << true << false << 1 << -1 << info
                              << error("NO_PAPER", 1, fault);
    QTest::newRow("error without a code")
        << Printer::Present << true << false << 0 << -1 << info << error("ERROR", 0, fault);
    QTest::newRow("other fault") << Printer::Present << true << false << 7 << -1 << info
                                 << error("ERROR", 7, fault);
    QTest::newRow("not connected, check waived")
        << Printer::Present << true << true << -1 << 3 << info
        << QVariantMap {{"state", "NOT_CONNECTED"}};
    QTest::newRow("state the printer does not define")
        << Printer::Present << true << false << -1 << 9 << QString() << QVariantMap();
    QTest::newRow("no printer") << Printer::Missing << true << false << -1 << -1
                                << constants::PRINT_NO_PRINTER << QVariantMap();
    QTest::newRow("no printer, check waived")
        << Printer::Missing << true << true << -1 << -1 << info << QVariantMap {{"state", "IDLE"}};
    QTest::newRow("printer of another kind") << Printer::OtherKind << true << false << -1 << -1
                                             << constants::PRINT_NO_PRINTER << QVariantMap();
    QTest::newRow("unwired printer") << Printer::Unwired << true << false << -1 << -1 << info
                                     << QVariantMap {{"state", "NOT_CONNECTED"}};
}

void tst_PrintHandlers::stateReports()
{
    QFETCH(Printer, printer);
    QFETCH(bool, connected);
    QFETCH(bool, ignoreNotConnected);
    QFETCH(int, errorCode);
    QFETCH(int, state);
    QFETCH(QString, reply);
    QFETCH(QVariantMap, report);

    PrintBench bench(printer);
    bench.printer->setConnected(connected);
    if (errorCode >= 0)
        bench.printer->reportError(errorCode, QStringLiteral("fault"));
    if (state >= 0)
        bench.printer->reportState(PrinterState(state));
    bench.printer->calls().clear();

    bench.broker.request(constants::PRINT_STATE, {{"ignore_not_connected", ignoreNotConnected}});
    QCOMPARE(bench.broker.topics(), reply.isEmpty() ? QStringList() : QStringList {reply});
    if (reply == constants::PRINT_STATE_INFO)
        QCOMPARE(bench.broker.published().first().attributes(), report);
    // Asked only in the idle state, unless waived; the state itself never.
    const bool asked = state <= 0 && errorCode < 0 && !ignoreNotConnected;
    QCOMPARE(bench.printer->calls().count(QStringLiteral("connected")),
        asked && printer == Printer::Present ? 1 : 0);
    QCOMPARE(bench.printer->calls().count(QStringLiteral("state")), 0);
    QCOMPARE(bench.printer->calls().count(QStringLiteral("error")), 0);
}

// A printer in a thread of its own plays what it does after each print; both handlers learn
// it in theirs. The error stays however old it is.
void tst_PrintHandlers::printerReportsFromItsThread()
{
    velkaron::test::InThread<StandinPrinter> printer;
    printer->setRun(StandinPrinter::Run::LowPaper);
    printer->run().setInterval(1);
    PrintBench bench(Printer::Present, printer.get());
    const auto stateNow = [&] {
        bench.broker.clear();
        bench.broker.request(constants::PRINT_STATE);
        const QList<QVariantMap> reports = bench.broker.on(constants::PRINT_STATE_INFO);
        return reports.isEmpty() ? QString() : reports.first().value("state").toString();
    };

    bench.printTicket({{"data", dataUrl(pngOf(Qt::red, Qt::blue))}});
    QCOMPARE(bench.broker.topics(), QStringList {constants::PRINT_SUCCESS});
    QTRY_COMPARE(stateNow(), QStringLiteral("LOW_PAPER"));
    QCOMPARE(bench.broker.published().first().attributes().value("error_message").toString(),
        QStringLiteral("Бумага заканчивается"));

    printer->setRun(StandinPrinter::Run::NoPaper);
    bench.broker.clear();
    bench.printTicket({{"data", dataUrl(pngOf(Qt::red, Qt::blue))}});
    QCOMPARE(
        bench.broker.topics(), QStringList({constants::PRINT_LOW_PAPER, constants::PRINT_SUCCESS}));
    QTRY_COMPARE(stateNow(), QStringLiteral("NO_PAPER"));
    bench.broker.clear();
    bench.printTicket({{"data", dataUrl(pngOf(Qt::red, Qt::blue))}});
    QCOMPARE(bench.broker.topics(), QStringList {constants::PRINT_NO_PAPER});
    QVERIFY(bench.broker.allInThisThread());

    // Paper put in: the printer is idle again, the error code stays.
    QMetaObject::invokeMethod(
        printer.get(), [&] { printer->reportState(PrinterState::Idle); },
        Qt::BlockingQueuedConnection);
    QTRY_COMPARE(stateNow(), QStringLiteral("IDLE"));
    printer->setRun(StandinPrinter::Run::Disconnects);
    bench.printTicket({{"data", dataUrl(pngOf(Qt::red, Qt::blue))}});
    QTRY_COMPARE(stateNow(), QStringLiteral("NOT_CONNECTED"));
    bench.broker.clear();
    bench.printTicket({{"data", dataUrl(pngOf(Qt::red, Qt::blue))}});
    QCOMPARE(bench.broker.topics(), QStringList {constants::PRINT_ERROR});
}

// A host may relay the printer's signals directly: emitted in another thread, they are
// taken in the handlers' thread, once it runs its events.
void tst_PrintHandlers::signalsFromAnotherThread()
{
    PrintBench bench;
    IPrinter *proxy = bench.robot.plugin()->printer(Device::ReceiptPrinter).data();
    std::unique_ptr<QThread> relay(QThread::create([proxy] {
        emit proxy->signalError(2, QStringLiteral("Бумага заканчивается"));
        emit proxy->signalState(PrinterState::Error);
    }));
    relay->start();
    QVERIFY(relay->wait(5000));
    bench.broker.request(constants::PRINT_STATE);
    QCOMPARE(
        bench.broker.on(constants::PRINT_STATE_INFO), (QList<QVariantMap> {{{"state", "IDLE"}}}));
    QCoreApplication::processEvents();
    bench.broker.clear();
    bench.broker.request(constants::PRINT_STATE);
    QCOMPARE(bench.broker.on(constants::PRINT_STATE_INFO),
        QList<QVariantMap>({{{"state", "LOW_PAPER"}, {"error_code", 2},
            {"error_message", QStringLiteral("Бумага заканчивается")}}}));
}

// The printer goes on reporting after the handlers are gone (run under AddressSanitizer).
void tst_PrintHandlers::nothingAfterTheHandlersAreGone()
{
    velkaron::test::InThread<StandinPrinter> printer;
    printer->setRun(StandinPrinter::Run::NoPaper);
    printer->run().setInterval(1);
    int states = 0;
    QObject context;
    QObject::connect(printer.get(), &IPrinter::signalState, &context, [&] { ++states; });
    PrintBench bench(Printer::Present, printer.get());
    bench.printTicket({{"data", dataUrl(pngOf(Qt::red, Qt::blue))}});
    bench.removeHandlers();
    // InProcess, then Error.
    QVERIFY(QTest::qWaitFor([&] { return states == 2; }));
    QCoreApplication::processEvents();
    QCOMPARE(bench.broker.topics(), QStringList {constants::PRINT_SUCCESS});
}

VELKARON_TEST_MAIN(tst_PrintHandlers)

#include "tst_printhandlers.moc"
