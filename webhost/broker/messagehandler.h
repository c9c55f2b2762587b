#pragma once

#include "kandril_export.h"
#include "message.h"

#include <memory>

namespace kandril {

class KandrilQueueBrockerPrivate;

/*
 * Base of every topic handler: the broker calls handle() with its own copy of each message
 * on a topic the handler is subscribed to. A subscribed handler belongs to the broker, which
 * deletes it once when cleared or destroyed.
 *
 * A handler that an owner deletes during a dispatch (after unsubscribing it) is not called
 * by that dispatch: the base lets the broker see that it is gone.
 */
class KANDRIL_EXPORT MessageHandler
{
public:
    MessageHandler();
    virtual ~MessageHandler();
    MessageHandler(const MessageHandler &) = delete;
    MessageHandler &operator=(const MessageHandler &) = delete;

    virtual void handle(Message message) = 0;

private:
    friend class KandrilQueueBrockerPrivate;

    // Expires with the handler; the broker holds weak references to it.
    std::shared_ptr<const bool> m_alive;
};

} // namespace kandril
