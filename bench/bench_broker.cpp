// The broker against Qt's own signals: publishing a message to one handler, against a direct
// signal carrying the same message to a slot that does the same work (target: at most 3
// times as long). Then the resident memory of the process after 10^4 and after 10^6 page
// messages sent in process through the bridge to the forwarder and out again: it must not grow
// with the number of messages. The "kandril" debug lines are off, as on a robot.

#include "benchwebengine.h"

#include <kandril/kandrilconstants.h>
#include <kandril/kandrilmessagehandler.h>
#include <kandril/kandrilproxy.h>
#include <kandril/kandrilqueuebrocker.h>
#include <kandril/message.h>
#include <kandril/messagehandler.h>

#include <QApplication>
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
    return total > 0 ? 0 : 1;
}

#include "bench_broker.moc"
