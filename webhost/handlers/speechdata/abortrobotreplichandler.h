#pragma once

#include "kandril_export.h"
#include "messagehandler.h"

class PluginInterface;

namespace kandril {

class ReplicContext;

/*
 * "dialog.robot.replic.abort": stops the robot's speech and forgets the macro values the
 * page set for it. No attribute is read and nothing is replied. The context and the plugin
 * are not owned and must outlive the handler.
 */
class KANDRIL_EXPORT AbortRobotReplicHandler : public MessageHandler
{
public:
    AbortRobotReplicHandler(ReplicContext *context, PluginInterface *plugin);
    ~AbortRobotReplicHandler() override;

    QString topic() const;
    void handle(Message message) override;

private:
    PluginInterface *m_plugin;
    ReplicContext *m_context;
};

} // namespace kandril
