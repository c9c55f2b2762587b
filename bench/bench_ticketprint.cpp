// The cost of a print ticket at its bound ("printer.print" of maximumTicketBytes): a PNG of
// noise taking the bound exactly (5.6 MB of base64 from the page) and an HTML page of as many
// bytes, each decoded, checked and written in another thread, then handed to the
// stand-in receipt printer, which renders nothing (its own rendering is the platform's). For
// each, the best of five rounds of the time until the page has the answer, the GUI thread's
// longest pause meanwhile (a timer's ticks) and the process's peak resident memory above its
// level before, against the baseline of the same message to a handler that does nothing: the
// request's own trip from the page. Target: the pause at most 50 ms above the baseline. The
// "kandril" debug lines are off, as on a robot.

#include "benchround.h"

#include <kandril/kandril.h>
#include <kandril/kandrilconstants.h>
#include <kandril/message.h>
#include <kandril/messagequeuebrocker.h>
#include <kandril/printhandler.h>
#include <qtappframe/applicationmanager.h>
#include <qtappframe/plugininterface.h>

#include "proxywiring.h"
#include "standinprinter.h"
#include "testpictures.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <cstdio>

using kandril::Message;
namespace constants = kandril::constants;

using velkaron::test::pngOfBytes;

namespace {

// The page's script: print(type, ticket) sends window.tickets[ticket] on the topic and
// leaves, once an answer came (any message), the milliseconds since the request and the
// answer's topic in window.result.
const char script[] = R"(
    window.tickets = {};
    var started = 0;
    bridge.message.connect(function (message) {
        if (window.result === null)
            window.result = (performance.now() - started) + " " + message.type;
    });
    window.print = function (type, ticket) {
        window.result = null;
        var message = Object.assign({type: type}, window.tickets[ticket]);
        started = performance.now();
        bridge.sendMessage(message, function () { });
    };)";

bench::PageRound print(QWebEnginePage *page, const QString &topic, const char *ticket)
{
    return bench::measuredRound(
        page, QStringLiteral("print(\"%1\", \"%2\")").arg(topic, QLatin1String(ticket)), 5);
}

} // namespace

int main(int argc, char *argv[])
{
    // The tickets go into the robot's home: a folder of the bench's own.
    QTemporaryDir home;
    bench::prepareHomeBench(home.path());
    QApplication application(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("kandril.debug=false"));

    StandinPrinter printer;
    const auto manager = QSharedPointer<ApplicationManager>::create();
    manager->appendDevice(
        Device::ReceiptPrinter, QSharedPointer<IDevice>(&printer, [](IDevice *) {}));
    PluginInterface plugin;
    plugin.init(QStringLiteral("bench"), manager);
    if (!standins::wireDeviceProxy(plugin.device(Device::ReceiptPrinter).data(), &printer)) {
        std::fprintf(stderr, "the printer was not wired\n");
        return 1;
    }

    kandril::Kandril host;
    host.registerEventHandler(constants::PRINT, new kandril::PrintHandler(&plugin, host.brocker()));
    // The baseline: the same message, answered at once without a look at it.
    host.registerEventHandler(constants::CUSTOM_EVENT_JS,
        [&](Message) { host.brocker()->publish(Message(constants::CUSTOM_EVENT_CORE)); });
    QWebEnginePage *view = bench::showBridgePage(host, home.path(), script);
    if (!view) {
        std::fprintf(stderr, "the page did not load\n");
        return 1;
    }
    const qint64 bound = kandril::maximumTicketBytes;
    const QString picture = QStringLiteral("data:image/png;base64,")
        + QString::fromLatin1(pngOfBytes(bound).toBase64());
    bench::evaluate(view,
        QStringLiteral("window.tickets.picture = {data: \"%1\"}; "
                       "window.tickets.page = {mime_type: \"text/html\", data: \"<p>\" + "
                       "\"x\".repeat(%2) + \"</p>\"}; true")
            .arg(picture)
            .arg(bound - 7));
    print(view, constants::PRINT, "page");

    std::printf("a print ticket at its bound, %lld bytes:\n", qint64(bound));
    bool met = true;
    for (const char *ticket : {"picture", "page"}) {
        // Alternating, so that a busy machine disturbs both alike.
        QList<bench::PageRound> printedRounds;
        QList<bench::PageRound> baselineRounds;
        for (int i = 0; i < 5; ++i) {
            printedRounds << print(view, constants::PRINT, ticket);
            baselineRounds << print(view, constants::CUSTOM_EVENT_JS, ticket);
        }
        const bench::PageRound printed = bench::bestOf(printedRounds);
        const bench::PageRound baseline = bench::bestOf(baselineRounds);
        const bool roundMet = printed.answer() == constants::PRINT_SUCCESS
            && printed.longestPauseMs <= baseline.longestPauseMs + 50;
        met = met && roundMet;
        std::printf("%-7s: \"%s\" in %5.0f ms; GUI thread's longest pause %4lld ms, peak memory "
                    "+%4.0f MiB; the message's trip alone: answered in %5.0f ms, pause %4lld ms, "
                    "+%4.0f MiB; target a pause at most 50 ms above it: %s\n",
            ticket, qPrintable(printed.answer()), printed.milliseconds(),
            qint64(printed.longestPauseMs), printed.peakMiB, baseline.milliseconds(),
            qint64(baseline.longestPauseMs), baseline.peakMiB, roundMet ? "met" : "NOT MET");
    }
    return met ? 0 : 1;
}
