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

protected:
    explicit KandrilQueueBrocker(KandrilQueueBrockerPrivate &dd);

    std::unique_ptr<KandrilQueueBrockerPrivate> d_ptr;

private:
    Q_DECLARE_PRIVATE(KandrilQueueBrocker)
};

} // namespace kandril
