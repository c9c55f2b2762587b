#include "iasrservice.h"
#include "iinteractionservice.h"
#include "interviewitem.h"
#include "ittsservice.h"

/*
 * Registers the argument types of the service interfaces when the library is loaded, so that
 * a host may connect services living in other threads with queued connections, also by
 * signature text, which looks types up by name. ID and Replica::Type, the other argument
 * types of ITTSService::start, are registered with the value types.
 */
static void registerServiceMetaTypes()
{
    qRegisterMetaType<ASRResult>();
    qRegisterMetaType<Interaction::Reason>();
    qRegisterMetaType<Interaction::Filter>();
    // Only under its full name: a bare "State" would stand for every other class's State in
    // this process (see IInteractionService::stateChanged).
    qRegisterMetaType<IInteractionService::State>();
    qRegisterMetaType<InteractionFilter *>();
    qRegisterMetaType<QList<InteractionFilter *>>();
    qRegisterMetaType<InterviewItemPtr>();
    qRegisterMetaType<QVector<InterviewItemPtr>>();
}
Q_CONSTRUCTOR_FUNCTION(registerServiceMetaTypes)
