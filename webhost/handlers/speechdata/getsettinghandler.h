#pragma once

#include "kandril_export.h"
#include "messagehandler.h"

class PluginInterface;

namespace kandril {

class MessageQueueBrocker;

/*
 * "system.settings.get": reads robot ("settings_type" "system") or application
 * ("application") parameters through the plugin's parameter requests: the one named by
 * "group" and "name", or the whole group when "name" is empty. Every request is answered on
 * "system.settings.load" with "settings", a map from fresh uuid keys to entries
 * {"settings_type", "group", "name", "value"}; empty when the request names nothing, the
 * type is another word (compared case-sensitively) or the host has no such parameter.
 *
 * Secrets never reach the page: a parameter whose key ("/group/name") holds a secret word is
 * left out of a group and not asked for alone, with a warning that names the key and never
 * the value. These words count wherever they stand, in any case: "password", "passwd",
 * "passphrase", "passcode", "secret", "token", "apikey", "api_key", "privatekey",
 * "accesskey", "credential", "bearer", "cookie", "totp", "hmac", "certificate", "signing",
 * "keyfile". These count as whole words of the key, split at every character that is no
 * letter or digit, between letters and digits and where the case changes ("userPin",
 * "api-key", "ACCESS_KEY"): "pass", "pwd", "pw", "pin", "key", "keys", "auth",
 * "authorization", "oauth", "otp", "creds", "jwt", "salt", "cert", "certs".
 *
 * The plugin and the broker are not owned and must outlive the handler.
 */
class KANDRIL_EXPORT GetSettingHandler : public MessageHandler
{
public:
    GetSettingHandler(PluginInterface *plugin, MessageQueueBrocker *brocker);
    ~GetSettingHandler() override;

    QString topic() const;
    void handle(Message message) override;

private:
    PluginInterface *m_plugin;
    MessageQueueBrocker *m_brocker;
};

} // namespace kandril
