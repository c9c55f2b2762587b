/*
 * Prepares the browser engine's environment and shows the sample web application in the host
 * widget. Every bridge message to the page is printed; the default handler set is installed first
 * and the host's own handlers after it; the topic summary is built next, and then the page is
 * loaded. The first custom event from the page marks it connected, after which the scenes run in a
 * fixed order and their results are ANDed. Every scene runs even when an earlier one failed; only
 * a missing index file or an unconnected page returns early.
 */
#include "webapplicationstep.h"

#include "robotcommandscene.h"
#include "topicsummary.h"
#include "waiting.h"
#include "webapplicationscene.h"
#include "webdatascene.h"

#include <kandril/kandril.h>
#include <kandril/kandrilconstants.h>
#include <kandril/kandrilproxy.h>
#include <kandril/messagequeuebrocker.h>
#include <qtappframe/plugininterface.h>
#include <qtvelkaron/locations.h>
#include <qtvelkarondialogmodule/velkarondialogmodule.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>

#include <unistd.h>

namespace constants = kandril::constants;
using kandril::Message;

namespace {

QString webApplicationFolder()
{
    // An empty variable counts as unset and falls back to the folder beside the host.
    const QString folder = qEnvironmentVariable("VELKARON_WEBAPP_DIR");
    if (!folder.isEmpty())
        return folder;
    return QDir::cleanPath(
        QCoreApplication::applicationDirPath() + QStringLiteral("/../share/velkaron/webapp"));
}

// A picture sent as a data URL is shown by its length.
QJsonObject shortened(QJsonObject json)
{
    // Recurses into nested objects but not arrays; toString gives an empty string for non-strings,
    // so only strings are shortened. A 10000-character data URL prints as its first 32 characters
    // followed by "... (10000 characters)".
    for (auto value = json.begin(); value != json.end(); ++value) {
        const QString text = value->toString();
        if (value->isObject())
            *value = shortened(value->toObject());
        else if (text.startsWith(QLatin1String("data:")) && text.size() > 64)
            *value = QStringLiteral("%1... (%2 characters)").arg(text.left(32)).arg(text.size());
    }
    return json;
}

QString compact(const QJsonObject &json)
{
    return QString::fromUtf8(QJsonDocument(shortened(json)).toJson(QJsonDocument::Compact));
}

} // namespace

void host::prepareBrowserEngine()
{
    // Only when running as root and the sandbox setting has not been given.
    if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    if (qgetenv("QT_QPA_PLATFORM") != "offscreen")
        return;
    // Everything offscreen draws in software: no GL driver, even where DISPLAY is set.
    if (!qEnvironmentVariableIsSet("QT_QPA_OFFSCREEN_NO_GLX"))
        qputenv("QT_QPA_OFFSCREEN_NO_GLX", "1");
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
        qputenv("QT_QUICK_BACKEND", "software");
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
}

bool host::showWebApplication(PluginInterface &plugin, VelkaronDialogModule &module,
    QTextStream &out, const std::function<bool(kandril::Kandril &)> &more)
{
    const QString index = QDir(webApplicationFolder()).filePath(QStringLiteral("index.html"));
    const QUrl url = QUrl::fromLocalFile(index);
    out << "web application: " << url.toString() << Qt::endl;
    if (!QFileInfo::exists(index)) {
        out << "  not installed" << Qt::endl;
        return false;
    }

    kandril::Kandril widget;
    widget.setWindowTitle(QStringLiteral("Web application"));
    widget.resize(1024, 600);
    widget.show();
    // Every message the bridge sends to the page is printed as it goes.
    auto *bridge = widget.findChild<kandril::KandrilProxy *>();
    QObject::connect(bridge, &kandril::KandrilProxy::message, [&out](const QJsonObject &json) {
        out << "  robot -> page: " << compact(json) << Qt::endl;
    });
    widget.defaultHandlers(&plugin, &module);
    out << "  default handlers for the plugin " << plugin.metaObject()->className() << Qt::endl;

    // The host's own handlers come after the default set, which would delete them.
    int requests = 0;
    // Counts the page's custom events; the first one shows the page is connected. Each is answered
    // with "received" and its own text echoed back.
    widget.registerEventHandler(constants::CUSTOM_EVENT_JS, [&](Message message) {
        ++requests;
        out << "  page -> robot: " << compact(message.toJson()) << Qt::endl;
        widget.brocker()->publish(Message(constants::CUSTOM_EVENT_CORE,
            {{"answer", "received"}, {"text", message.attributes().value("text")}}));
    });
    // After the question handler: printed once the dialogue module has the answer.
    widget.registerEventHandler(constants::QUESTION_ANSWER, [&out](Message message) {
        out << "  page -> robot: " << compact(message.toJson()) << Qt::endl;
    });
    // Built before the page loads, so it sees the page's first requests.
    TopicSummary topics(widget, plugin);
    widget.load(url.toString());

    // Up to 60 seconds for the page to load and send its first custom event.
    if (!waitUntil([&] { return requests > 0; }, 60000)) {
        out << "  the page did not connect to the bridge" << Qt::endl;
        return false;
    }
    // Robot events, robot commands, a screenshot, the data requests, then any further scenes; the
    // topic summary prints last, so it covers all of them.
    const bool played = playRobotEvents(widget, module, out);
    const bool commanded = playRobotCommands(widget, plugin, out);

    const QString picture
        = QDir(Locations::path(Locations::Home)).filePath(QStringLiteral("web-application.png"));
    const bool saved = widget.grab().save(picture);
    out << "  screenshot: " << (saved ? picture : QStringLiteral("not saved")) << Qt::endl;
    const bool served = playDataRequests(widget, plugin, module, out);
    // With no further scenes, this part counts as played.
    const bool morePlayed = !more || more(widget);
    const bool everyTopic = topics.print(out);
    return played && commanded && saved && served && morePlayed && everyTopic;
}
