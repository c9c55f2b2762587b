/*
 * Answers a settings request by reading one named parameter, or a whole group, from the plugin's
 * system or application parameters and publishing them as one settings load message. A parameter
 * whose key looks like a credential is left out with a warning. The reply is published for every
 * request, even when it is empty.
 */
#include "getsettinghandler.h"

#include "kandrilconstants.h"
#include "kandrildebug.h"
#include "messagequeuebrocker.h"
#include <qtappframe/plugininterface.h>

#include <QUuid>

namespace kandril {

namespace {

const QString systemType = QStringLiteral("system");
const QString applicationType = QStringLiteral("application");

// Keys ("/group/name") of parameters that hold credentials.
bool secret(const QString &key)
{
    // The match is case-insensitive and runs over the whole "/group/name" key, so "/net/Token" and
    // a parameter of a group called "passwords" are both withheld.
    for (const char *word : {"password", "passwd", "secret", "token", "apikey", "api_key"}) {
        if (key.contains(QLatin1String(word), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

void warnSecret(const QString &key)
{
    qCWarning(kandril_debug) << "GetSettingHandler: the parameter" << key
                             << "holds a secret and is not sent to the page";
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
        // Each entry gets a fresh UUID as its key, so entries never overwrite one another. Each
        // one repeats the request's type and group.
        settings.insert(QUuid::createUuid().toString(),
            QVariantMap {{QStringLiteral("settings_type"), type}, {QStringLiteral("group"), group},
                {QStringLiteral("name"), parameter}, {QStringLiteral("value"), value}});
    };
    const bool system = type == systemType;
    // An empty group, or a type that is neither exactly "system" nor exactly "application", leaves
    // the settings empty.
    if (!group.isEmpty() && (system || type == applicationType)) {
        if (!name.isEmpty()) {
            // For example, group "net" and name "host" give "/net/host".
            const QString key = QStringLiteral("/%1/%2").arg(group, name);
            if (secret(key)) {
                warnSecret(key);
            } else {
                const QVariant value = system ? m_plugin->sysParameter(key, QVariant())
                                              : m_plugin->appParameter(key, QVariant());
                // The default passed is an invalid QVariant, so a parameter the plugin does not
                // have adds no entry.
                if (value.isValid())
                    add(name, value);
            }
        } else {
            const QVariantMap values
                = system ? m_plugin->sysParameterGroup(group) : m_plugin->appParameterGroup(group);
            for (auto value = values.constBegin(); value != values.constEnd(); ++value) {
                // The key is rebuilt for each member so that a whole group goes through the same
                // secret check as a single name.
                const QString key = QStringLiteral("/%1/%2").arg(group, value.key());
                if (secret(key))
                    warnSecret(key);
                else
                    add(value.key(), value.value());
            }
        }
    }
    m_brocker->publish(Message(constants::SETTINGS_LOAD, {{QStringLiteral("settings"), settings}}));
}

} // namespace kandril
