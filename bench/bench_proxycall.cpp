// The cost of reaching a device through its proxy: one value-returning signal with one
// direct receiver, and one blocking queued call into the device's thread, each against a
// direct virtual call to the same device. Prints nanoseconds per call and the ratios; the
// best of several rounds counts, so that a busy machine disturbs the figures less.

#include "printerproxy.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>

namespace {

class BenchPrinter : public IPrinter
{
public:
    bool connected() const override { return answer; }
    PrinterState state() const override { return PrinterState::Idle; }
    int error() const override { return 0; }
    QString errorString() const override { return QString(); }
    bool startPrint(const QString &) override { return true; }

    bool answer = true;
};

// Hidden from the optimiser, so that the direct call stays a virtual call.
std::atomic<IPrinter *> opaque {nullptr};

double nanosecondsPerCall(int calls, const std::function<bool(IPrinter *)> &call, IPrinter *printer)
{
    double best = 0;
    for (int round = 0; round < 5; ++round) {
        opaque.store(printer);
        IPrinter *target = opaque.load();
        int answered = 0;
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < calls; ++i)
            answered += call(target);
        const double perCall = double(timer.nsecsElapsed()) / calls;
        if (answered != calls)
            std::fprintf(stderr, "only %d of %d calls were answered\n", answered, calls);
        best = round == 0 ? perCall : std::min(best, perCall);
    }
    return best;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const auto connected = [](IPrinter *printer) { return printer->connected(); };

    BenchPrinter device;
    const double direct = nanosecondsPerCall(2000000, connected, &device);

    PrinterProxy proxy;
    QObject::connect(
        &proxy, &PrinterProxy::connected, &device, &IPrinter::connected, Qt::DirectConnection);
    const double throughProxy = nanosecondsPerCall(500000, connected, &proxy);

    BenchPrinter remoteDevice;
    PrinterProxy remoteProxy;
    QThread thread;
    remoteDevice.moveToThread(&thread);
    thread.start();
    QObject::connect(&remoteProxy, &PrinterProxy::connected, &remoteDevice, &IPrinter::connected,
        Qt::BlockingQueuedConnection);
    const double blockingQueued = nanosecondsPerCall(5000, connected, &remoteProxy);
    thread.quit();
    thread.wait();

    std::printf("direct virtual call:               %10.1f ns\n", direct);
    std::printf("proxy, one direct receiver:        %10.1f ns  (%.1f x direct)\n", throughProxy,
        throughProxy / direct);
    std::printf("proxy, blocking queued, 2 threads: %10.1f ns  (%.1f x direct, %.1f x proxy)\n",
        blockingQueued, blockingQueued / direct, blockingQueued / throughProxy);
    return 0;
}
