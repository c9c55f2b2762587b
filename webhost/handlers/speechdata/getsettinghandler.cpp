/*
 * Serves a page's settings request. For one parameter, or for each member of a group, it builds
 * the key "/group/name" and reads the system or application value through the plugin. Each value
 * it reads becomes an entry of a map, published on the load topic. Keys that isSecretKey names are
 * skipped with a warning. Other values go through pageValue, which strips the secrets inside them
 * and logs each withheld place by its path only. A reply is published on every request, empty when
 * the request is incomplete or names an unknown type.
 */
#include "getsettinghandler.h"

#include "kandrilconstants.h"
#include "kandrildebug.h"
#include "messagequeuebrocker.h"
#include "settingsecrets.h"
#include <qtappframe/plugininterface.h>
#include <qtvelkaron/escapedforlog.h>

#include <QUuid>

namespace kandril {

namespace {

// Compared exactly with "settings_type", so "System" matches neither type and gets an empty reply.
const QString systemType = QStringLiteral("system");
const QString applicationType = QStringLiteral("application");

// Names the place of a secret kept back from the page, never the secret.
void warnKeptBack(const char *place, const QString &path, const char *what)
{
    qCWarning(kandril_debug).noquote()
        << "GetSettingHandler:" << place << velkaron::debugFormForLog(path) << what;
}

// Shared by the warnings for a whole parameter and for a map entry inside a value.
const char heldSecret[] = "holds a secret and is not sent to the page";

// The parameter's value without the secrets inside it.
QVariant pageValue(const QString &key, const QVariant &value)
{
    WithheldSecrets withheld;
    // The withheld paths are filled in while the value is copied, so they are logged only after
    // the copy is complete.
    const QVariant result = withoutSecrets(value, key, &withheld);
    for (const QString &path : qAsConst(withheld.entries))
        warnKeptBack("the entry", path, heldSecret);
    for (const QString &path : qAsConst(withheld.texts))
        warnKeptBack("the text", path, "holds a password, which is not sent to the page");
    // Places beyond the named ones are only counted, so one line reports how many more there were,
    // however many.
    if (withheld.unnamed > 0) {
        qCWarning(kandril_debug).noquote()
            << "GetSettingHandler:" << withheld.unnamed << "more places in"
            << velkaron::debugFormForLog(key) << "hold secrets, which are not sent to the page";
    }
    return result;
}

} // namespace

GetSettingHandler::GetSettingHandler(PluginInterface *plugin, MessageQueueBrocker *brocker)
    : m_plugin(plugin)
    , m_brocker(brocker)
{ }

GetSettingHandler::~GetSettingHandler() = default;

QString GetSettingHandler::topic() const
{
    return constants::SETTINGS_GET;
}

void GetSettingHandler::handle(Message message)
{
    qCDebug(kandril_debug).noquote() << handlerLogLine("GetSettingHandler", message);
    const QVariantMap attributes = message.attributes();
    const QString group = attributes.value(QStringLiteral("group")).toString();
    const QString type = attributes.value(QStringLiteral("settings_type")).toString();
    const QString name = attributes.value(QStringLiteral("name")).toString();

    QVariantMap settings;
    const auto add = [&](const QString &parameter, const QVariant &value) {
        // Each entry gets a fresh uuid as its key, so two entries never collide. Because the map
        // orders entries by key, their order follows the uuids and not the request.
        settings.insert(QUuid::createUuid().toString(),
            QVariantMap {{QStringLiteral("settings_type"), type}, {QStringLiteral("group"), group},
                {QStringLiteral("name"), parameter}, {QStringLiteral("value"), value}});
    };
    const bool system = type == systemType;
    if (!group.isEmpty() && (system || type == applicationType)) {
        if (!name.isEmpty()) {
            // For example, group "net" and name "proxy" give the key "/net/proxy", which is both
            // checked for secrecy and asked of the plugin.
            const QString key = QStringLiteral("/%1/%2").arg(group, name);
            if (isSecretKey(key)) {
                warnKeptBack("the parameter", key, heldSecret);
            } else {
                const QVariant value = system ? m_plugin->sysParameter(key, QVariant())
                                              : m_plugin->appParameter(key, QVariant());
                // An invalid value, such as the invalid default passed above, adds no entry at all
                // rather than a null one.
                if (value.isValid())
                    add(name, pageValue(key, value));
            }
        } else {
            const QVariantMap values
                = system ? m_plugin->sysParameterGroup(group) : m_plugin->appParameterGroup(group);
            // Group members are not checked for validity; every member the plugin returns is added
            // unless its key is secret.
            for (auto value = values.constBegin(); value != values.constEnd(); ++value) {
                const QString key = QStringLiteral("/%1/%2").arg(group, value.key());
                if (isSecretKey(key))
                    warnKeptBack("the parameter", key, heldSecret);
                else
                    add(value.key(), pageValue(key, value.value()));
            }
        }
    }
    // Published even when settings is empty, so every request gets exactly one reply.
    m_brocker->publish(Message(constants::SETTINGS_LOAD, {{QStringLiteral("settings"), settings}}));
}

} // namespace kandril
