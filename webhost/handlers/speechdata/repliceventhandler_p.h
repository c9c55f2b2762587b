#pragma once

// Private implementation of ReplicEventHandler; not part of the library's API.

#include "repliceventhandler.h"

#include <qtvelkaron/answer.h>
#include <qtvelkaron/replica.h>

#include <QList>

#include <functional>
#include <memory>

namespace kandril {

class ReplicEventHandlerPrivate
{
    Q_DECLARE_PUBLIC(ReplicEventHandler)

public:
    virtual ~ReplicEventHandlerPrivate();

    // What a message hands to the dialogue module: a replica to speak (its anchor follows) or
    // an answer. It touches nothing of the handler, which may be gone once the module returns.
    using Delivery = std::function<void()>;
    Delivery replicaDelivery(const ReplicaPtr &replica, bool terminate) const;
    Delivery answerDelivery(const AnswerPtr &answer) const;

    // Runs what waits, in order, from the event loop.
    void schedule();
    void runPending();

    VelkaronDialogModule *dialogModule = nullptr;
    PluginInterface *plugin = nullptr;
    ReplicContext *context = nullptr;
    // Deliveries and whole messages waiting for their turn, in arrival order.
    QList<std::function<void()>> pending;
    // runPending is under way, lower on the stack.
    bool running = false;
    // The context's aborts when the first of the pending deliveries was held: an abort noted
    // before it is handed over is that replica's.
    int abortsWhenHeld = 0;
    // Expires with the handler.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);

    ReplicEventHandler *q_ptr = nullptr;
};

} // namespace kandril
