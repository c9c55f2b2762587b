#pragma once

#include "kandril_export.h"
#include "messagehandler.h"

namespace kandril {

class MessageQueueBrocker;

/*
 * "system.environment.get": answers on "system.environment.load" with "environment", the
 * robot's identity record and its computer: "uuid_robot", "uuid_owner", "name",
 * "date_of_creation" (ISO text, empty when unknown) and "id", the host name as "uname -n"
 * prints it, read without starting a process. Before the host read the record the uuids are
 * null and the texts empty.
 *
 * The broker is not owned and must outlive the handler.
 */
class KANDRIL_EXPORT GetEnvironmentHandler : public MessageHandler
{
public:
    explicit GetEnvironmentHandler(MessageQueueBrocker *brocker);
    ~GetEnvironmentHandler() override;

    QString topic() const;
    void handle(Message message) override;

private:
    MessageQueueBrocker *m_brocker;
};

} // namespace kandril
