#pragma once

#include "kandril_export.h"
#include "messagequeuebrocker.h"

#include <QtGlobal>

#include <memory>

namespace kandril {

class KandrilQueueBrockerPrivate;

/*
 * The broker: a table from topic to the handlers subscribed to it, compared exactly (case
 * included). publish() works on a copy of the topic's list, so handlers subscribed during a
 * dispatch do not receive the message being dispatched.
 *
 * The set may change while a dispatch runs, from a handler or a nested event loop: clear()
 * then empties the table at once and deletes the handlers it removed when the outermost
 * publish() returns, so that the running dispatch still reaches them; a handler deleted by its
 * owner after unSubscribe() is skipped. Null handlers are stored and skipped.
 *
 * The broker itself may go while a dispatch runs: destroyed or retired, it calls no further
 * handler, and each of its handlers is deleted once, when the outermost publish() has
 * returned. A handler still running must not use a destroyed broker; a retired one stays
 * until then, and whatever is published on it reaches nobody.
 *
 * Each message is logged at debug level on "kandril", except face data published in process
 * on "system.general.touch", camera frames and file transfers.
 */
class KANDRIL_EXPORT KandrilQueueBrocker : public MessageQueueBrocker
{
public:
    KandrilQueueBrocker();
    ~KandrilQueueBrocker() override;

    void publish(const Message &message) override;
    void subscribe(QString topic, MessageHandler *handler) override;
    void subscribe(QString topic, std::function<void(Message)> function) override;
    void unSubscribe(QString topic, MessageHandler *handler) override;
    void clear() override;
    int handlerCount(const QString &topic) const override;

    // Deletes the broker, its handlers first and then `kept` (what they were given to use):
    // at once when no publish() of it runs, else when the outermost one returns.
    static void retire(std::unique_ptr<KandrilQueueBrocker> broker, std::shared_ptr<void> kept);

protected:
    explicit KandrilQueueBrocker(KandrilQueueBrockerPrivate &dd);

    // Shared with the publish() calls running, which finish their work on it.
    std::shared_ptr<KandrilQueueBrockerPrivate> d_ptr;

private:
    Q_DECLARE_PRIVATE(KandrilQueueBrocker)
};

} // namespace kandril
