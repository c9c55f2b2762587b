#pragma once

// Private implementation of ReplicEventHandler; not part of the library's API.

#include "repliceventhandler.h"

#include <qtvelkaron/answer.h>
#include <qtvelkaron/replica.h>

#include <QList>
#include <QObject>
#include <QPointer>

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

    // Watches the module's stop and end.
    void watch(VelkaronDialogModule *module);
    // Hands over; the first abort noted meanwhile ended what was handed over. False when the
    // handler is gone.
    bool deliver(const Delivery &delivery);
    // Whether what the page sent when the context had noted `sent` aborts may begin: false
    // when an abort that came after it is its own.
    bool begins(int sent);
    // Holds the delivery or the whole message until its turn.
    void hold(std::function<void()> work);
    // Runs what waits, in order, from the event loop.
    void schedule();
    void runPending();
    // The module stopped or ended: nothing held is handed over.
    void dropHeld(const char *why);

    struct Held
    {
        std::function<void()> work;
        // The context's aborts when the page sent it: the later ones may be meant for it.
        int sent = 0;
    };

    // Null once the module is gone.
    QPointer<VelkaronDialogModule> dialogModule;
    PluginInterface *plugin = nullptr;
    ReplicContext *context = nullptr;
    // Deliveries and whole messages waiting for their turn, in arrival order.
    QList<Held> pending;
    // runPending is under way, lower on the stack.
    bool running = false;
    // The context's aborts matched so far, to a replica or to nothing.
    int abortsSettled = 0;
    // `sent` of the held message runPending serves now.
    int servedSent = 0;
    // The module's stops and its end seen so far: a message served across one is cut there.
    int stops = 0;
    // Receives the module's signals; the connections go with the handler.
    QObject moduleWatch;
    // Expires with the handler.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);

    ReplicEventHandler *q_ptr = nullptr;
};

} // namespace kandril
