/*
 * Dispatches messages from a table of topic-to-handler lists, and keeps both the handlers and the
 * private data alive while dispatches re-enter. publish() holds a shared reference to the private
 * part and counts its nesting in dispatchDepth. While that depth is above zero, clear(), close()
 * and retire() do not delete: removed handlers wait in doomed and a retired broker waits in
 * retired. endDispatch() runs at the end of every publish() but cleans up only when the depth
 * reaches zero: it deletes the doomed handlers, then the retired broker, then kept. Each
 * Subscription holds a weak reference to its handler's m_alive flag, so a handler deleted
 * elsewhere is skipped, not called.
 */
#include "kandrilqueuebrocker.h"
#include "kandrilqueuebrocker_p.h"

#include "functionalhandler.h"
#include "kandrilconstants.h"
#include "kandrildebug.h"

#include <QSet>

#include <utility>

namespace kandril {

// A null handler leaves alive empty, so the subscription counts as expired wherever it is checked.
KandrilQueueBrockerPrivate::Subscription KandrilQueueBrockerPrivate::subscription(
    MessageHandler *handler)
{
    Subscription subscription;
    subscription.handler = handler;
    if (handler)
        subscription.alive = handler->m_alive;
    return subscription;
}

// Face data, camera frames and files stay out of the log: they are large, and the face data
// is the visitors'.
bool KandrilQueueBrockerPrivate::isLogged(const Message &message)
{
    const QString &topic = message.type();
    if (topic == constants::GENERAL_TOUCH)
        return !message.attributes().contains(QStringLiteral("rect"))
            && !message.attributes().contains(QStringLiteral("info"));
    return topic != constants::FACE_GENERAL_FRAME && topic != constants::FILESYSTEM_CONTROL_REQUEST
        && topic != constants::FILESYSTEM_CONTROL_RESPONSE;
}

void KandrilQueueBrockerPrivate::deleteHandlers(const QVector<Subscription> &handlers)
{
    // A pointer already deleted in this loop is skipped too, so a handler listed twice (on two
    // topics, or twice on one) is deleted once.
    QSet<MessageHandler *> deleted;
    for (const Subscription &subscription : handlers) {
        // Deleting one handler may have deleted another.
        if (subscription.alive.expired() || deleted.contains(subscription.handler))
            continue;
        deleted.insert(subscription.handler);
        delete subscription.handler;
    }
}

void KandrilQueueBrockerPrivate::close()
{
    // Set before clearing, so a publish() further up the stack stops after its current handler and
    // later publishes dispatch nothing.
    closed = true;
    q_ptr->clear();
}

void KandrilQueueBrockerPrivate::endDispatch()
{
    // Only the outermost publish() cleans up. Example: publish A calls a handler that publishes B;
    // B's exit takes the depth from 2 to 1 and returns, and A's exit takes it to 0 and deletes.
    if (--dispatchDepth > 0)
        return;
    // Moved out before deleting, so a publish() from a handler's destructor, which runs
    // endDispatch() again, never touches the list being walked.
    const QVector<Subscription> handlers = std::exchange(doomed, {});
    deleteHandlers(handlers);
    // In this order: a handler's destructor may still publish on the broker.
    retired.reset();
    kept.reset();
}

KandrilQueueBrocker::KandrilQueueBrocker()
    : KandrilQueueBrocker(*new KandrilQueueBrockerPrivate)
{ }

KandrilQueueBrocker::KandrilQueueBrocker(KandrilQueueBrockerPrivate &dd)
    : d_ptr(&dd)
{
    d_ptr->q_ptr = this;
}

KandrilQueueBrocker::~KandrilQueueBrocker()
{
    Q_D(KandrilQueueBrocker);
    // Deletes the handlers now, or parks them in doomed if a publish() is on the stack; the
    // private part may outlive this object through the references publish() holds.
    d->close();
    // Nulled because the private part may outlive the broker inside a running publish().
    d->q_ptr = nullptr;
}

void KandrilQueueBrocker::retire(
    std::unique_ptr<KandrilQueueBrocker> broker, std::shared_ptr<void> kept)
{
    if (!broker)
        return;
    // Held locally so the private part, and with it kept, survives broker.reset() and goes only
    // when this reference leaves scope, after the handlers.
    const std::shared_ptr<KandrilQueueBrockerPrivate> d = broker->d_ptr;
    d->close();
    d->kept = std::move(kept);
    // Inside a dispatch the broker is parked in its own private part, which makes a cycle that
    // endDispatch() breaks by resetting retired.
    if (d->dispatchDepth > 0)
        d->retired = std::move(broker);
    else
        broker.reset();
    // Without a dispatch the last reference to the kept objects goes with d here.
}

void KandrilQueueBrocker::publish(const Message &message)
{
    // Held until the end: a handler may destroy the broker.
    const std::shared_ptr<KandrilQueueBrockerPrivate> d = d_ptr;
    // The category is checked first, so the log text is built only when debug output is on.
    if (kandril_debug().isDebugEnabled() && KandrilQueueBrockerPrivate::isLogged(message))
        qCDebug(kandril_debug).noquote() << messageLogText(message);

    // Nothing is called after close(), even if a handler subscribed to the broker again
    // afterwards.
    const auto entry = d->table.constFind(message.type());
    if (d->closed || entry == d->table.constEnd())
        return;
    // A copy, so the loop is not disturbed when a handler subscribes, unsubscribes or clears.
    const QVector<KandrilQueueBrockerPrivate::Subscription> handlers = *entry;

    // Its destructor runs endDispatch() even when a handler throws, so the depth count stays
    // balanced.
    struct Dispatch
    {
        KandrilQueueBrockerPrivate *d;
        ~Dispatch() { d->endDispatch(); }
    } dispatch {d.get()};
    ++d->dispatchDepth;
    for (const KandrilQueueBrockerPrivate::Subscription &subscription : handlers) {
        // Checked again before each handler, because the previous handler may have destroyed or
        // retired the broker.
        if (d->closed)
            break;
        // A handler unsubscribed and deleted by its owner, or a null one, is skipped; one merely
        // cleared stays alive until endDispatch() and is still called.
        if (!subscription.alive.expired())
            subscription.handler->handle(message);
    }
}

void KandrilQueueBrocker::subscribe(QString topic, MessageHandler *handler)
{
    Q_D(KandrilQueueBrocker);
    qCDebug(kandril_debug) << "Subsctribe default handler" << topic;
    // Appended even if the handler is listed already, so it is then called twice for each message.
    d->table[topic].append(KandrilQueueBrockerPrivate::subscription(handler));
}

void KandrilQueueBrocker::subscribe(QString topic, std::function<void(Message)> function)
{
    qCDebug(kandril_debug) << "Subsctribe functional handler" << topic;
    subscribe(topic, new FunctionalHandler(std::move(function)));
}

void KandrilQueueBrocker::unSubscribe(QString topic, MessageHandler *handler)
{
    Q_D(KandrilQueueBrocker);
    const auto entry = d->table.find(topic);
    if (entry == d->table.end())
        return;
    // Matches by pointer only; an emptied list stays in the table, and handlerCount() returns 0
    // for it.
    for (int i = 0; i < entry->size(); ++i) {
        if (entry->at(i).handler == handler) {
            entry->remove(i);
            return;
        }
    }
}

void KandrilQueueBrocker::clear()
{
    Q_D(KandrilQueueBrocker);
    if (d->table.isEmpty())
        return;
    qCDebug(kandril_debug) << "Delete handlers";
    // Expired entries are dropped, because their handlers are gone and must not be deleted again.
    QVector<KandrilQueueBrockerPrivate::Subscription> removed;
    for (const auto &handlers : qAsConst(d->table)) {
        for (const KandrilQueueBrockerPrivate::Subscription &subscription : handlers) {
            if (!subscription.alive.expired())
                removed.append(subscription);
        }
    }
    // Emptied first: a handler's destructor may publish or unsubscribe.
    d->table.clear();
    // During a dispatch the handlers wait in doomed, so the loop in publish() can still reach
    // them.
    if (d->dispatchDepth > 0)
        d->doomed += removed;
    else
        KandrilQueueBrockerPrivate::deleteHandlers(removed);
}

int KandrilQueueBrocker::handlerCount(const QString &topic) const
{
    Q_D(const KandrilQueueBrocker);
    int count = 0;
    // value() gives an empty list for an unknown topic, so the count is 0.
    for (const KandrilQueueBrockerPrivate::Subscription &subscription : d->table.value(topic)) {
        if (!subscription.alive.expired())
            ++count;
    }
    return count;
}

} // namespace kandril
