#pragma once

// Not part of the library's interface: the private part of KandrilQueueBrocker.

#include "kandrilqueuebrocker.h"

#include <QMap>
#include <QVector>

#include <memory>

namespace kandril {

class KandrilQueueBrockerPrivate
{
    Q_DECLARE_PUBLIC(KandrilQueueBrocker)

public:
    struct Subscription
    {
        MessageHandler *handler = nullptr;
        // Expired for a null handler and for one that is gone.
        std::weak_ptr<const bool> alive;
    };

    virtual ~KandrilQueueBrockerPrivate() = default;

    static Subscription subscription(MessageHandler *handler);
    static bool isLogged(const Message &message);
    // Deletes each live handler of the list once.
    static void deleteHandlers(const QVector<Subscription> &handlers);
    // Clears the table and ends every dispatch after the handler it is calling.
    void close();
    void endDispatch();

    QMap<QString, QVector<Subscription>> table;
    // Nesting depth of the publish() calls running now. Each of them holds this object, which
    // thus outlives a broker destroyed under them.
    int dispatchDepth = 0;
    // Cleared during a dispatch; deleted when the outermost publish() returns.
    QVector<Subscription> doomed;
    // Set when the broker is destroyed or retired: nothing is dispatched any more.
    bool closed = false;
    // A retired broker, and what its handlers use, kept until the outermost publish() returns.
    std::unique_ptr<KandrilQueueBrocker> retired;
    std::shared_ptr<void> kept;

    KandrilQueueBrocker *q_ptr = nullptr;
};

} // namespace kandril
