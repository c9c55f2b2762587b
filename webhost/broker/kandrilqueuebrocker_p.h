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
    void endDispatch();

    QMap<QString, QVector<Subscription>> table;
    // Nesting depth of the publish() calls running now.
    int dispatchDepth = 0;
    // Cleared during a dispatch; deleted when the outermost publish() returns.
    QVector<Subscription> doomed;

    KandrilQueueBrocker *q_ptr = nullptr;
};

} // namespace kandril
