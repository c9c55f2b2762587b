/*
 * Answers a page's request for a replica without speaking it. The replica comes from the
 * application step when "step" is present, and otherwise from the kind when "replica_type" is
 * present. Both lookups use the selection read from the same attributes. The found replica is
 * published as its page form on the load topic; when none is found, nothing is published.
 */
#include "getreplichandler.h"

#include "kandrilconstants.h"
#include "kandrildebug.h"
#include "messagequeuebrocker.h"
#include "pageforms.h"
#include "pagejson.h"
#include "replicaselection.h"
#include "repliccontext.h"

namespace kandril {

GetReplicHandler::GetReplicHandler(ReplicContext *context, MessageQueueBrocker *brocker)
    : m_context(context)
    , m_brocker(brocker)
{ }

GetReplicHandler::~GetReplicHandler() = default;

QString GetReplicHandler::topic() const
{
    return constants::GET_REPLICA;
}

void GetReplicHandler::handle(Message message)
{
    qCDebug(kandril_debug).noquote() << handlerLogLine("GetReplicHandler", message);
    const QVariantMap attributes = message.attributes();
    // The selection is read once, and the same fields go to whichever lookup runs.
    const ReplicaSelection selection = ReplicaSelection::read(attributes);

    // Stays null when neither "step" nor "replica_type" is present, which leads to the early
    // return below.
    ReplicaPtr replica;
    const auto step = attributes.constFind(QStringLiteral("step"));
    // The kind is later converted with toInt(), so numeric text works too, and any other text
    // becomes Replica::Type(0).
    const auto type = attributes.constFind(QStringLiteral("replica_type"));
    // A step without a replica is not looked for by kind.
    if (step != attributes.constEnd())
        replica = m_context->getAppReplic(step->toString(), selection.category,
            selection.useGeneral, selection.useBiometry, selection.face);
    else if (type != attributes.constEnd())
        replica = m_context->getReplic(Replica::Type(type->toInt()), selection.category,
            selection.useGeneral, selection.useBiometry, selection.face);

    if (!replica) {
        qCDebug(kandril_debug) << "NO REPLIC";
        return;
    }
    // The reply carries only the converted form under "replica", not the replica object itself.
    m_brocker->publish(Message(constants::LOAD_REPLICA,
        {{QStringLiteral("replica"), pagejson::toVariantMap(pageforms::replica(*replica))}}));
}

} // namespace kandril
