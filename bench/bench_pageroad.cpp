// The road of a page request: the page sends a request and waits for the reply before it
// sends the next, one at a time. Once through the host widget (bridge, broker, a replying
// handler, forwarder) and once through a bare web channel whose object answers with the same
// JSON through the same QJsonObject signature. Prints round trips per second and the ratio
// (target: the host widget at least 1/1.2 of the bare channel); the best of several rounds
// counts. The "kandril" debug lines are off, as on a robot.
//
// A third road is the host widget with the full default handler set subscribed beside the
// replying handler: its round trips per second against the host widget with that handler
// alone, measured in the same rounds (target: at least 0.9).

#include "benchwebengine.h"

#include <kandril/kandril.h>
#include <kandril/kandrilconstants.h>
#include <kandril/kandrilmessagehandler.h>
#include <kandril/kandrilproxy.h>
#include <kandril/message.h>
#include <kandril/messagequeuebrocker.h>
#include <qtappframe/applicationmanager.h>
#include <qtappframe/plugininterface.h>
#include <qtvelkarondialogmodule/velkarondialogmodule.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QUuid>
#include <QWebChannel>
#include <QWebEngineView>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>

using kandril::Message;
namespace constants = kandril::constants;

// The bare channel's object: the same methods and signal as the bridge, answering at once.
class EchoBridge : public QObject
{
    Q_OBJECT

public:
    Q_INVOKABLE bool sendMessage(QJsonObject data)
    {
        emit message(QJsonObject {{"id", QUuid::createUuid().toString()},
            {"type", constants::CUSTOM_EVENT_CORE}, {"echo", data.value("text")}});
        return false;
    }

signals:
    void message(QJsonObject message);
};

namespace {

using bench::evaluate;
using bench::waitUntil;

// The page: run(n) makes n round trips and leaves the time they took in window.result.
const char page[] = R"(<!DOCTYPE html><html><head><meta charset="utf-8">
<script src="qrc:///qtwebchannel/qwebchannel.js"></script>
<script>
window.ready = false;
window.result = null;
new QWebChannel(qt.webChannelTransport, function (channel) {
    var bridge = channel.objects._velkaron_internal;
    var left = 0, started = 0;
    function next() {
        bridge.sendMessage({type: "system.custom.event.js", text: "ping " + left}, function () { });
    }
    bridge.message.connect(function (message) {
        if (message.type !== "system.custom.event.core" || left <= 0)
            return;
        if (--left > 0)
            next();
        else
            window.result = performance.now() - started;
    });
    window.run = function (n) {
        window.result = null;
        left = n;
        started = performance.now();
        next();
    };
    window.ready = true;
});
</script></head><body>bench</body></html>)";

bool loaded(QWebEngineView *view)
{
    return waitUntil(
        [&] { return evaluate(view->page(), QStringLiteral("window.ready === true")).toBool(); },
        30000);
}

// Round trips per second of n requests, or 0 when they did not finish.
double roundTripsPerSecond(QWebEngineView *view, int n)
{
    evaluate(view->page(), QStringLiteral("run(%1)").arg(n));
    double milliseconds = 0;
    waitUntil(
        [&] {
            const QVariant result = evaluate(view->page(), QStringLiteral("window.result"));
            milliseconds = result.toDouble();
            return result.isValid() && !result.isNull();
        },
        120000);
    return milliseconds > 0 ? n * 1000.0 / milliseconds : 0;
}

} // namespace

int main(int argc, char *argv[])
{
    bench::prepareWebEngine();
    QApplication application(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("kandril.debug=false"));

    QTemporaryDir folder;
    QFile html(folder.filePath(QStringLiteral("road.html")));
    if (!html.open(QIODevice::WriteOnly) || html.write(page) < 0)
        return 1;
    html.close();
    const QUrl url = QUrl::fromLocalFile(html.fileName());

    // The replying handler of the host widgets' roads.
    const auto replyOn = [](kandril::Kandril &widget) {
        widget.registerEventHandler(constants::CUSTOM_EVENT_JS, [&widget](Message request) {
            widget.brocker()->publish(Message(constants::CUSTOM_EVENT_CORE,
                {{"echo", request.attributes().value(QStringLiteral("text"))}}));
        });
    };
    kandril::Kandril host;
    host.resize(320, 240);
    host.show();
    new kandril::KandrilMessageHandler(host.findChild<kandril::KandrilProxy *>());
    replyOn(host);
    host.load(url.toString());

    // The full set for a plugin of an application manager of its own and a dialogue module.
    PluginInterface plugin;
    plugin.init(QStringLiteral("bench"), QSharedPointer<ApplicationManager>::create());
    VelkaronDialogModule module;
    kandril::Kandril fullSet;
    fullSet.resize(320, 240);
    fullSet.show();
    fullSet.defaultHandlers(&plugin, &module);
    replyOn(fullSet);
    fullSet.load(url.toString());

    QWebEngineView bare;
    bare.resize(320, 240);
    bare.show();
    QWebChannel channel;
    EchoBridge echo;
    channel.registerObject(QStringLiteral("_velkaron_internal"), &echo);
    bare.page()->setWebChannel(&channel);
    bare.load(url);

    QWebEngineView *hostView = host.findChild<QWebEngineView *>();
    QWebEngineView *fullSetView = fullSet.findChild<QWebEngineView *>();
    if (!loaded(hostView) || !loaded(&bare) || !loaded(fullSetView)) {
        std::fprintf(stderr, "the pages did not load\n");
        return 1;
    }
    // Short rounds, alternating which road goes first, so that a busy machine disturbs both
    // alike; the best round of each counts.
    const int trips = 500;
    roundTripsPerSecond(hostView, 200);
    roundTripsPerSecond(&bare, 200);
    roundTripsPerSecond(fullSetView, 200);
    double throughHost = 0, throughBare = 0, throughFullSet = 0;
    for (int round = 0; round < 12; ++round) {
        if (round % 2 == 0) {
            throughHost = std::max(throughHost, roundTripsPerSecond(hostView, trips));
            throughBare = std::max(throughBare, roundTripsPerSecond(&bare, trips));
            throughFullSet = std::max(throughFullSet, roundTripsPerSecond(fullSetView, trips));
        } else {
            throughFullSet = std::max(throughFullSet, roundTripsPerSecond(fullSetView, trips));
            throughBare = std::max(throughBare, roundTripsPerSecond(&bare, trips));
            throughHost = std::max(throughHost, roundTripsPerSecond(hostView, trips));
        }
    }
    if (throughHost <= 0 || throughBare <= 0 || throughFullSet <= 0) {
        std::fprintf(stderr, "the round trips did not finish\n");
        return 1;
    }
    std::printf("bare web channel echo:  %8.0f round trips/s\n", throughBare);
    std::printf("host widget road:       %8.0f round trips/s  (%.2f of bare; target at least "
                "%.2f: %s)\n",
        throughHost, throughHost / throughBare, 1 / 1.2,
        throughHost * 1.2 >= throughBare ? "met" : "NOT MET");
    std::printf("full default set:       %8.0f round trips/s  (%.2f of one handler; target at "
                "least 0.90: %s)\n",
        throughFullSet, throughFullSet / throughHost,
        throughFullSet >= 0.9 * throughHost ? "met" : "NOT MET");
    return 0;
}

#include "bench_pageroad.moc"
