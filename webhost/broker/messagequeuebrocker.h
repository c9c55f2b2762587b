#pragma once

#include "kandril_export.h"
#include "message.h"

#include <QString>

#include <functional>

namespace kandril {

class MessageHandler;

/*
 * The switchboard between the page, the host and the topic handlers: a message published on
 * a topic goes, synchronously, to every handler subscribed to exactly that topic, in
 * subscription order. The broker owns the handlers subscribed to it.
 */
class KANDRIL_EXPORT MessageQueueBrocker
{
public:
    virtual ~MessageQueueBrocker();

    // Returns once every handler of the topic, and everything they published in turn, ran.
    virtual void publish(const Message &message) = 0;
    // Appends the handler to the topic's list (also when it stands there already) and takes
    // ownership of it.
    virtual void subscribe(QString topic, MessageHandler *handler) = 0;
    // Subscribes a handler that calls a copy of the function.
    virtual void subscribe(QString topic, std::function<void(Message)> function) = 0;
    // Removes the handler's first occurrence from the topic's list and hands it back to the
    // caller undeleted.
    virtual void unSubscribe(QString topic, MessageHandler *handler) = 0;
    // Deletes every subscribed handler once and empties the table.
    virtual void clear() = 0;
    // How many handlers the topic's list holds (null ones and gone ones not counted).
    virtual int handlerCount(const QString &topic) const = 0;
};

} // namespace kandril
