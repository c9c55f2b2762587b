#include "webapplicationstep.h"

#include <kandril/kandril.h>
#include <kandril/kandrilconstants.h>
#include <kandril/kandrilmessagehandler.h>
#include <kandril/kandrilproxy.h>
#include <kandril/messagequeuebrocker.h>
#include <qtvelkaron/locations.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSharedPointer>
#include <QTimer>
#include <QWebEngineView>

#include <functional>
#include <optional>

#include <unistd.h>

namespace constants = kandril::constants;
using kandril::Message;

namespace {

QString webApplicationFolder()
{
    const QString folder = qEnvironmentVariable("VELKARON_WEBAPP_DIR");
    if (!folder.isEmpty())
        return folder;
    return QDir::cleanPath(
        QCoreApplication::applicationDirPath() + QStringLiteral("/../share/velkaron/webapp"));
}

QString compact(const QJsonObject &json)
{
    return QString::fromUtf8(QJsonDocument(json).toJson(QJsonDocument::Compact));
}

// Runs the event loop until the condition holds; false when the time ran out first.
bool waitUntil(const std::function<bool()> &condition, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

// The value of a script run in the page; an invalid value when none came in time.
QVariant evaluate(QWebEnginePage *page, const QString &script)
{
    const auto result = QSharedPointer<std::optional<QVariant>>::create();
    page->runJavaScript(script, [result](const QVariant &value) { *result = value; });
    waitUntil([&] { return result->has_value(); }, 5000);
    return result->value_or(QVariant());
}

} // namespace

void host::prepareBrowserEngine()
{
    if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    if (qgetenv("QT_QPA_PLATFORM") != "offscreen")
        return;
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
        qputenv("QT_QUICK_BACKEND", "software");
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
}

bool host::showWebApplication(QTextStream &out)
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
    auto *bridge = widget.findChild<kandril::KandrilProxy *>();
    new kandril::KandrilMessageHandler(bridge);
    QObject::connect(bridge, &kandril::KandrilProxy::message, [&out](const QJsonObject &json) {
        out << "  robot -> page: " << compact(json) << Qt::endl;
    });
    int requests = 0;
    widget.registerEventHandler(constants::CUSTOM_EVENT_JS, [&](Message message) {
        ++requests;
        out << "  page -> robot: " << compact(message.toJson()) << Qt::endl;
        widget.brocker()->publish(Message(constants::CUSTOM_EVENT_CORE,
            {{"answer", "received"}, {"text", message.attributes().value("text")}}));
    });
    widget.load(url.toString());

    if (!waitUntil([&] { return requests > 0; }, 60000)) {
        out << "  the page did not connect to the bridge" << Qt::endl;
        return false;
    }
    widget.brocker()->publish(Message(constants::USER_SAID, {{"text", "Hello, robot!"}}));
    widget.brocker()->publish(Message(constants::SYSTEM_INFO_WAVE_START));

    QWebEnginePage *page = widget.findChild<QWebEngineView *>()->page();
    const auto listed = [&] {
        return evaluate(
            page, QStringLiteral("document.querySelectorAll('#journal li.received').length"))
            .toInt();
    };
    const bool shown = waitUntil([&] { return listed() >= 3; }, 30000);
    out << "  page lists " << listed() << " received messages" << Qt::endl;

    const QString picture
        = QDir(Locations::path(Locations::Home)).filePath(QStringLiteral("web-application.png"));
    const bool saved = widget.grab().save(picture);
    out << "  screenshot: " << (saved ? picture : QStringLiteral("not saved")) << Qt::endl;
    return shown && saved;
}
