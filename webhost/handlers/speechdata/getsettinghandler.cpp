#include "getsettinghandler.h"

#include "kandrilconstants.h"
#include "kandrildebug.h"
#include "messagequeuebrocker.h"
#include <qtappframe/plugininterface.h>
#include <qtvelkaron/escapedforlog.h>

#include <QUuid>

#include <algorithm>

namespace kandril {

namespace {

const QString systemType = QStringLiteral("system");
const QString applicationType = QStringLiteral("application");

// The words of a key in lower case: runs of letters or of digits, split at every other
// character and where the case changes ("smtpAPIKey": "smtp", "api", "key").
QStringList words(const QString &key)
{
    QStringList result;
    QString word;
    for (int i = 0; i < key.size(); ++i) {
        const QChar c = key.at(i);
        if (!c.isLetterOrNumber()) {
            if (!word.isEmpty())
                result << word;
            word.clear();
            continue;
        }
        if (!word.isEmpty()) {
            const QChar previous = key.at(i - 1);
            const bool next = i + 1 < key.size() && key.at(i + 1).isLower();
            if (previous.isLetter() != c.isLetter()
                || (c.isUpper() && (previous.isLower() || (previous.isUpper() && next)))) {
                result << word;
                word.clear();
            }
        }
        word += c.toLower();
    }
    if (!word.isEmpty())
        result << word;
    return result;
}

// Keys ("/group/name") of parameters that hold credentials. Words no harmless word holds count
// wherever they stand ("smtppassword", "sslkeyfile"), the others only as whole words ("pin",
// not "spinner"; "cert", not "concert"; "salt", not "consultant").
bool secret(const QString &key)
{
    for (const char *part : {"password", "passwd", "passphrase", "passcode", "secret", "token",
             "apikey", "api_key", "privatekey", "accesskey", "credential", "bearer", "cookie",
             "totp", "hmac", "certificate", "signing", "keyfile"}) {
        if (key.contains(QLatin1String(part), Qt::CaseInsensitive))
            return true;
    }
    static const QStringList wholeWords {QStringLiteral("pass"), QStringLiteral("pwd"),
        QStringLiteral("pin"), QStringLiteral("key"), QStringLiteral("keys"),
        QStringLiteral("auth"), QStringLiteral("authorization"), QStringLiteral("oauth"),
        QStringLiteral("otp"), QStringLiteral("creds"), QStringLiteral("jwt"), QStringLiteral("pw"),
        QStringLiteral("salt"), QStringLiteral("cert"), QStringLiteral("certs")};
    const QStringList keyWords = words(key);
    return std::any_of(keyWords.cbegin(), keyWords.cend(),
        [](const QString &word) { return wholeWords.contains(word); });
}

void warnSecret(const QString &key)
{
    qCWarning(kandril_debug).noquote()
        << "GetSettingHandler: the parameter" << velkaron::debugFormForLog(key)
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
        settings.insert(QUuid::createUuid().toString(),
            QVariantMap {{QStringLiteral("settings_type"), type}, {QStringLiteral("group"), group},
                {QStringLiteral("name"), parameter}, {QStringLiteral("value"), value}});
    };
    const bool system = type == systemType;
    if (!group.isEmpty() && (system || type == applicationType)) {
        if (!name.isEmpty()) {
            const QString key = QStringLiteral("/%1/%2").arg(group, name);
            if (secret(key)) {
                warnSecret(key);
            } else {
                const QVariant value = system ? m_plugin->sysParameter(key, QVariant())
                                              : m_plugin->appParameter(key, QVariant());
                if (value.isValid())
                    add(name, value);
            }
        } else {
            const QVariantMap values
                = system ? m_plugin->sysParameterGroup(group) : m_plugin->appParameterGroup(group);
            for (auto value = values.constBegin(); value != values.constEnd(); ++value) {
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
