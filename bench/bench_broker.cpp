// The broker against Qt's own signals: publishing a message to one handler, against a direct
// signal carrying the same message to a slot that does the same work (target: at most 3
// times as long). Then the resident memory of the process after 10^4 and after 10^6 page
// messages sent in process through the bridge to the forwarder and out again: it must not grow
// with the number of messages. The "kandril" debug lines are off, as on a robot.
//
// Last, what those debug lines cost a large message, with the category on (its default)
// against off: a page's "printer.print" of a ticket at its bound (5.6 M characters of
// base64) through the bridge to the print handler (target: at most 1.10 times as long). Only
// the call is timed: the handler's thread decodes the ticket afterwards (its bytes are no
// picture, so it is refused there), and each round waits for the answer before the next. Then
// the line's own cost for that message against one of a hundredth of its size (target: at
// most 1.5 times, no growth with the size). The lines go to a message handler that only
// counts them: writing a line is the logger's cost, the same for any line of that length.

#include "benchwebengine.h"

#include <kandril/kandrilconstants.h>
#include <kandril/kandrilmessagehandler.h>
#include <kandril/kandrilproxy.h>
#include <kandril/kandrilqueuebrocker.h>
#include <kandril/message.h>
#include <kandril/messagehandler.h>
#include <kandril/printhandler.h>

#include <QApplication>
#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QWebEnginePage>

#include <algorithm>
#include <cstdio>
#include <functional>

using kandril::Message;
namespace constants = kandril::constants;

namespace {

// The work both receivers do with a message.
qint64 total = 0;
void work(const Message &message)
{
    total += message.attributes().value(QStringLiteral("n")).toInt() + message.type().size();
}

class WorkingHandler : public kandril::MessageHandler
{
public:
    void handle(Message message) override { work(message); }
};

} // namespace

class Sender : public QObject
{
    Q_OBJECT

signals:
    void message(const kandril::Message &message);
};

class Receiver : public QObject
{
    Q_OBJECT

public slots:
    void handle(kandril::Message message) { work(message); }
};

namespace {

// Nanoseconds per call, the best of several rounds.
double nanosecondsPerCall(int calls, const std::function<void()> &call)
{
    double best = 0;
    for (int round = 0; round < 5; ++round) {
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < calls; ++i)
            call();
        const double perCall = double(timer.nsecsElapsed()) / calls;
        best = round == 0 ? perCall : std::min(best, perCall);
    }
    return best;
}

long residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return -1;
}

long loggedLines = 0;
qint64 longestLine = 0;

void countLine(QtMsgType, const QMessageLogContext &, const QString &text)
{
    ++loggedLines;
    longestLine = std::max<qint64>(longestLine, text.size());
}

void setDebugLines(bool on)
{
    QLoggingCategory::setFilterRules(
        on ? QStringLiteral("kandril.debug=true") : QStringLiteral("kandril.debug=false"));
}

// Nanoseconds of the fastest of the rounds, the call timed with the lines on and with them
// off in turn, each first in every other round, so that a busy machine disturbs both alike;
// `between` runs untimed after each call.
std::pair<double, double> fastestOnAndOff(
    int rounds, const std::function<void()> &call, const std::function<void()> &between)
{
    double on = 0;
    double off = 0;
    for (int round = 0; round < rounds; ++round) {
        for (const bool lines : {round % 2 == 0, round % 2 != 0}) {
            setDebugLines(lines);
            QElapsedTimer timer;
            timer.start();
            call();
            const double ns = double(timer.nsecsElapsed());
            setDebugLines(false);
            between();
            double &best = lines ? on : off;
            best = round == 0 ? ns : std::min(best, ns);
        }
    }
    return {on, off};
}

bool loadPage(QWebEnginePage &page, const QUrl &url)
{
    bool finished = false;
    QObject::connect(&page, &QWebEnginePage::loadFinished, [&] { finished = true; });
    page.load(url);
    QElapsedTimer timer;
    timer.start();
    while (!finished && timer.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    return finished;
}

} // namespace

int main(int argc, char *argv[])
{
    bench::prepareWebEngine();
    QApplication application(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("kandril.debug=false"));

    const Message message(constants::SAY, {{"n", 1}, {"text", "hello"}});

    kandril::KandrilQueueBrocker broker;
    broker.subscribe(constants::SAY, new WorkingHandler);
    const double published = nanosecondsPerCall(1000000, [&] { broker.publish(message); });

    Sender sender;
    Receiver receiver;
    QObject::connect(&sender, &Sender::message, &receiver, &Receiver::handle, Qt::DirectConnection);
    const double signalled = nanosecondsPerCall(1000000, [&] { emit sender.message(message); });

    std::printf("direct signal to a slot:    %8.1f ns\n", signalled);
    std::printf("publish to one handler:     %8.1f ns  (%.2f x signal; target at most 3: %s)\n",
        published, published / signalled, published <= 3 * signalled ? "met" : "NOT MET");

    // The bridge serves the page only while it shows the application: give it one.
    QTemporaryDir folder;
    QFile html(folder.filePath(QStringLiteral("index.html")));
    if (!html.open(QIODevice::WriteOnly) || html.write("<html><body>bench</body></html>") < 0)
        return 1;
    html.close();
    const QUrl url = QUrl::fromLocalFile(html.fileName());
    QWebEnginePage page;
    if (!loadPage(page, url)) {
        std::fprintf(stderr, "the page did not load\n");
        return 1;
    }
    kandril::KandrilQueueBrocker pageBroker;
    kandril::KandrilProxy bridge(&pageBroker);
    bridge.serve(&page, url);
    new kandril::KandrilMessageHandler(&bridge);
    long delivered = 0;
    QObject::connect(&bridge, &kandril::KandrilProxy::message, [&] { ++delivered; });

    const QJsonObject pageMessage {{"type", constants::USER_SAID}, {"text", "hello"}, {"n", 1}};
    const auto send = [&](long count) {
        for (long i = 0; i < count; ++i)
            bridge.sendMessage(pageMessage);
    };
    send(10000); // warm-up
    const long before = residentKiB();
    send(10000);
    const long after10k = residentKiB();
    send(990000);
    const long after1m = residentKiB();
    const double perMessage = double(after1m - after10k) * 1024 / 990000;
    std::printf("resident memory: %ld KiB before, %ld KiB after 10^4, %ld KiB after 10^6 page "
                "messages (%.4f bytes per message; target no growth: %s)\n",
        before, after10k, after1m, perMessage, perMessage < 0.05 ? "met" : "NOT MET");
    if (delivered != 1010000)
        std::fprintf(stderr, "only %ld of 1010000 messages were delivered\n", delivered);

    kandril::KandrilQueueBrocker printBroker;
    kandril::KandrilProxy printBridge(&printBroker);
    printBridge.serve(&page, url);
    printBroker.subscribe(constants::PRINT, new kandril::PrintHandler(nullptr, &printBroker));
    int answers = 0;
    for (const QString &topic : {constants::PRINT_NO_PRINTER, constants::PRINT_ERROR})
        printBroker.subscribe(topic, [&answers](Message) { ++answers; });
    QByteArray bytes(int(kandril::maximumTicketBytes), Qt::Uninitialized);
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7919 >> 3);
    const QString ticket
        = QStringLiteral("data:image/png;base64,") + QString::fromLatin1(bytes.toBase64());
    const QJsonObject printMessage {{"type", constants::PRINT}, {"data", ticket}};
    int asked = 0;
    const auto print = [&] {
        printBridge.sendMessage(printMessage);
        ++asked;
    };
    // Until the ticket before is answered: the handler's thread is idle again.
    const auto answered = [&] {
        QElapsedTimer timer;
        timer.start();
        while (answers < asked && timer.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    };
    const QtMessageHandler previous = qInstallMessageHandler(countLine);
    print(); // warm-up
    answered();
    const auto [printOn, printOff] = fastestOnAndOff(40, print, answered);
    const bool printMet = answers == asked && printOn <= 1.10 * printOff;
    std::printf("a page's \"printer.print\" of %lld characters through the bridge to the print "
                "handler: debug lines on %.3f ms, off %.3f ms, %.3f times (target at most 1.10: "
                "%s)\n",
        qint64(ticket.size()), printOn / 1e6, printOff / 1e6, printOn / printOff,
        printMet ? "met" : "NOT MET");
    if (answers != asked)
        std::fprintf(stderr, "%d of %d tickets answered\n", answers, asked);

    // The line alone: its publish on a handler that does nothing, on less off.
    broker.subscribe(constants::CUSTOM_EVENT_JS, new WorkingHandler);
    const auto lineCost = [&](const QString &text) {
        const Message message(constants::CUSTOM_EVENT_JS, {{"data", text}});
        const auto [on, off] = fastestOnAndOff(
            200, [&] { broker.publish(message); }, [] {});
        return (on - off) / 1e3;
    };
    const double largeLine = lineCost(ticket);
    const double smallerLine = lineCost(ticket.left(ticket.size() / 100));
    const bool lineMet = largeLine <= 1.5 * smallerLine;
    std::printf("the debug line alone: %.1f us for that message, %.1f us for a hundredth of it, "
                "%.2f times (target at most 1.5: %s); the longest of %ld lines %lld characters\n",
        largeLine, smallerLine, largeLine / smallerLine, lineMet ? "met" : "NOT MET", loggedLines,
        longestLine);
    qInstallMessageHandler(previous);
    return total > 0 && answers == asked ? 0 : 1;
}

#include "bench_broker.moc"
