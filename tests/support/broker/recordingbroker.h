#pragma once

// The web-application host's real broker with a record of what is published on the topics a
// test watches, such as the replies of the handlers subscribed through it: each message in
// order, also one published in another thread, and whether all came in the test's thread.
//
//     RecordingBroker broker({constants::PRINT_SUCCESS, constants::PRINT_ERROR});
//     broker.add(new kandril::PrintHandler(plugin, broker.get()));
//     broker.request(constants::PRINT, {{"data", picture}});
//     QCOMPARE(broker.topics(), QStringList {constants::PRINT_SUCCESS});

#include "kandrilqueuebrocker.h"
#include "message.h"

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QStringList>
#include <QVariantMap>

class QThread;

namespace velkaron::test {

class RecordingBroker
{
public:
    explicit RecordingBroker(const QStringList &topics = {});
    RecordingBroker(const RecordingBroker &) = delete;
    RecordingBroker &operator=(const RecordingBroker &) = delete;

    kandril::KandrilQueueBrocker *get() { return &m_broker; }
    // Subscribes the handler under the topic it serves; the broker owns it.
    template<class Handler> Handler *add(Handler *handler)
    {
        m_broker.subscribe(handler->topic(), handler);
        return handler;
    }
    // Takes the handler back and deletes it.
    template<class Handler> void remove(Handler *handler)
    {
        m_broker.unSubscribe(handler->topic(), handler);
        delete handler;
    }
    // Records what is published on the topic from now on.
    void record(const QString &topic);

    // Publishes a request as the page's bridge does.
    void request(const QString &topic, const QVariantMap &attributes = QVariantMap());
    // A request as the page writes it: a JSON object with its "type", numbers as doubles.
    void requestJson(const QByteArray &json);

    // The recorded messages, in order.
    QList<kandril::Message> published() const;
    QStringList topics() const;
    // The attributes of every recorded message of the topic, in order.
    QList<QVariantMap> on(const QString &topic) const;
    // Until that many messages were recorded; false when the time ran out first.
    bool waitForCount(int count, int timeoutMs = 5000) const;
    // Whether every recorded message was published in the thread of the test.
    bool allInThisThread() const;
    void clear();

private:
    mutable QMutex m_mutex;
    QList<kandril::Message> m_published;
    QList<QThread *> m_threads;
    // Last, so that it goes first: its handlers may still publish while they are deleted.
    kandril::KandrilQueueBrocker m_broker;
};

} // namespace velkaron::test
