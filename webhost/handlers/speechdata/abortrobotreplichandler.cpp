#include "abortrobotreplichandler.h"

#include "kandrilconstants.h"
#include "kandrildebug.h"
#include "repliccontext.h"
#include <qtappframe/plugininterface.h>
#include <qtvelkarondialogmodule/velkarondialogmodule.h>

namespace kandril {

AbortRobotReplicHandler::AbortRobotReplicHandler(
    ReplicContext *context, PluginInterface *plugin, VelkaronDialogModule *dialogModule)
    : m_plugin(plugin)
    , m_context(context)
    , m_dialogModule(dialogModule)
{ }

AbortRobotReplicHandler::~AbortRobotReplicHandler() = default;

QString AbortRobotReplicHandler::topic() const
{
    return constants::ABORT_ROBOT_REPLIC;
}

void AbortRobotReplicHandler::handle(Message message)
{
    qCDebug(kandril_debug).noquote() << handlerLogLine("AbortRobotReplicHandler", message);
    emit m_plugin->signalTTSCancel();
    // The speech's cancel does not reach a sound that the replica plays before its speech, nor
    // a replica the page's say handler holds until the page's call has returned.
    m_context->noteAbort();
    if (m_dialogModule)
        m_dialogModule->abortReplica();
    m_context->clear();
}

} // namespace kandril
