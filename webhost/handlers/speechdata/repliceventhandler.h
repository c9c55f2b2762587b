#pragma once

#include "kandril_export.h"
#include "messagehandler.h"

class PluginInterface;
class VelkaronDialogModule;

namespace kandril {

class ReplicContext;

/*
 * "dialog.say": the page makes the robot speak. Its attributes, each optional, are served in
 * this order, none stopping the next:
 * - "macroses" (name to value) go into the replica context, "text" is spoken as it is;
 * - "step" asks the host for the application step's replica ("category", "use_general",
 *   "use_biometry", "face" choose it), which the dialogue module speaks;
 * - "replica" (the replica form) and "answer" (the answer form) go to the dialogue module,
 *   without the actions a page may not ask for (dropRefusedPageActions): the module carries
 *   out a replica's actions as if the answer base had given them.
 * "terminate" (true when absent) cuts the speech under way. Nothing is replied: the page
 * hears of the robot's speech through the replica start and finish events.
 *
 * The context, the plugin and the dialogue module are not owned and must outlive the handler.
 */
class KANDRIL_EXPORT ReplicEventHandler : public MessageHandler
{
public:
    ReplicEventHandler(
        ReplicContext *context, PluginInterface *plugin, VelkaronDialogModule *dialogModule);
    ~ReplicEventHandler() override;

    QString topic() const;
    void handle(Message message) override;

private:
    VelkaronDialogModule *m_dialogModule;
    PluginInterface *m_plugin;
    ReplicContext *m_context;
};

} // namespace kandril
