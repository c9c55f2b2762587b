#pragma once

#include "kandril_export.h"
#include "messagehandler.h"

#include <QPointer>

class PluginInterface;
class VelkaronDialogModule;

namespace kandril {

class ReplicContext;

/*
 * "dialog.robot.replic.abort": stops the robot's speech and the replica under way, whose
 * sound the dialogue module may be waiting for or whose hand-over the say handler holds until
 * the page's call has returned, and forgets the macro values the page set for it. No attribute is
 * read and nothing is replied. The context and the plugin are not owned and must outlive the
 * handler; the dialogue module (not owned either) may go first.
 */
class KANDRIL_EXPORT AbortRobotReplicHandler : public MessageHandler
{
public:
    AbortRobotReplicHandler(
        ReplicContext *context, PluginInterface *plugin, VelkaronDialogModule *dialogModule);
    ~AbortRobotReplicHandler() override;

    QString topic() const;
    void handle(Message message) override;

private:
    PluginInterface *m_plugin;
    ReplicContext *m_context;
    // Null once the module is gone.
    QPointer<VelkaronDialogModule> m_dialogModule;
};

} // namespace kandril
