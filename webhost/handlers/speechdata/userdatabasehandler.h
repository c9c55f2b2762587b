#pragma once

#include "kandril_export.h"
#include "messagehandler.h"

#include <QVariantMap>

#include <optional>

class IUsersDatabase;
class PluginInterface;

namespace kandril {

class MessageQueueBrocker;

/*
 * "database.user.request": the robot's visitors, through the users database the plugin hands
 * out. Each command key present is served, in this order: "get_user" (a face id),
 * "add_user" and "upd_user" (user maps: "id", "name", "gender", "age", "extra_data", and
 * "type" for an update), "del_user" (a face id). One "database.user.response" answers every
 * request: "response" holds each command's result under its key (the user form found, or a
 * bool) and, when one failed, "status": "DB_REQUEST_NOT_SUCCESS", "ID_NOT_FOUND" or "NO_ID"
 * (the last failure's; a failed delete sets none).
 *
 * A face id must be a whole number, as a JSON number or a text: anything else ("abc", true,
 * null, 1.5) would read as face 0 and touch a visitor nobody named, so that command answers
 * false without asking the database, with a warning. A user map that is no object is refused
 * the same way. Without a users database every command answers false with
 * "DB_REQUEST_NOT_SUCCESS".
 *
 * The plugin and the broker are not owned and must outlive the handler.
 */
class KANDRIL_EXPORT UserDatabaseHandler : public MessageHandler
{
public:
    UserDatabaseHandler(PluginInterface *plugin, MessageQueueBrocker *brocker);
    ~UserDatabaseHandler() override;

    QString topic() const;
    void handle(Message message) override;

private:
    // Each fills the response for its command.
    void getUser(IUsersDatabase &users, const QVariant &id, QVariantMap *response) const;
    void addUser(IUsersDatabase &users, const QVariant &user, QVariantMap *response) const;
    void updateUser(IUsersDatabase &users, const QVariant &user, QVariantMap *response) const;
    void deleteUser(IUsersDatabase &users, const QVariant &id, QVariantMap *response) const;

    PluginInterface *m_plugin;
    MessageQueueBrocker *m_brocker;
};

} // namespace kandril
