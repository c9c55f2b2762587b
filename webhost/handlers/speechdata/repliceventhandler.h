#pragma once

#include "kandril_export.h"
#include "messagehandler.h"

#include <memory>

class PluginInterface;
class VelkaronDialogModule;

namespace kandril {

class ReplicContext;
class ReplicEventHandlerPrivate;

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
 * A replica whose sound the module waits for is handed over from the event loop once the
 * page's call has returned, with what follows it: waiting inside the call would hold the page's
 * view, and every message of the page (its abort too), as long as the sound plays. Messages
 * that come meanwhile are served after it, in the order the page sent them.
 *
 * Each abort the replica context notes ends one replica: the first the page sent before the
 * abort that is neither over nor ended by an earlier abort. That is the one whose sound plays,
 * which the module ends, or else the first one held, which is dropped unbegun (a message held
 * whole counts as one). What came after it goes on.
 *
 * The module's stop (stopDialog) and its end drop everything held, as the module drops its
 * own queue; what the page sends afterwards is served. Once the module is gone, replicas and
 * answers are dropped with a warning.
 *
 * The context and the plugin are not owned and must outlive the handler; the dialogue module
 * (not owned either) may go first.
 */
class KANDRIL_EXPORT ReplicEventHandler : public MessageHandler
{
public:
    ReplicEventHandler(
        ReplicContext *context, PluginInterface *plugin, VelkaronDialogModule *dialogModule);
    ~ReplicEventHandler() override;

    QString topic() const;
    void handle(Message message) override;

protected:
    ReplicEventHandler(ReplicEventHandlerPrivate &dd, ReplicContext *context,
        PluginInterface *plugin, VelkaronDialogModule *dialogModule);

    std::unique_ptr<ReplicEventHandlerPrivate> d_ptr;

private:
    // The message's work, from the macros on.
    void serve(const Message &message);

    Q_DECLARE_PRIVATE(ReplicEventHandler)
};

} // namespace kandril
