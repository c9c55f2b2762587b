#include "abortrobotreplichandler.h"

#include "kandrilconstants.h"
#include "kandrildebug.h"
#include "repliccontext.h"
#include <qtappframe/plugininterface.h>

namespace kandril {

AbortRobotReplicHandler::AbortRobotReplicHandler(ReplicContext *context, PluginInterface *plugin)
    : m_plugin(plugin)
    , m_context(context)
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
    m_context->clear();
}

} // namespace kandril
