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
 * Secrets never reach the page (settingsecrets.h): a parameter whose key ("/group/name")
 * names a secret is left out of a group and not asked for alone; within a value, a map entry
 * whose key names one is left out at any depth, and a text loses the secret parts of the
 * standard forms it holds (a URI's password, a connection string's, the members of a JSON
 * text). A warning names each place kept back, never the value; past
 * WithheldSecrets::maximumNamed places of one value, one more warning counts the rest.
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
