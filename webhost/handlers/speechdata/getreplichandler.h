#pragma once

#include "kandril_export.h"
#include "messagehandler.h"

namespace kandril {

class MessageQueueBrocker;
class ReplicContext;

/*
 * "dialog.replica.get": fetches a replica from the robot's answer base without speaking it:
 * the one of the application step "step", else of the kind "replica_type" (a Replica::Type
 * number, also as numeric text), chosen with "category", "use_general", "use_biometry" and
 * "face" as for "dialog.say". The replica form comes back on "dialog.replica.load"; when
 * there is none, or neither key is given, nothing is replied.
 *
 * The context and the broker are not owned and must outlive the handler.
 */
class KANDRIL_EXPORT GetReplicHandler : public MessageHandler
{
public:
    GetReplicHandler(ReplicContext *context, MessageQueueBrocker *brocker);
    ~GetReplicHandler() override;

    QString topic() const;
    void handle(Message message) override;

private:
    ReplicContext *m_context;
    MessageQueueBrocker *m_brocker;
};

} // namespace kandril
