/*
 * Wraps the real broker and records each message published on the watched topics, together with
 * the thread it was published in, under a mutex. record() subscribes a lambda for a topic, and
 * requests go out through the same broker. Every query reads a copy taken by published(), so
 * queries can run while other threads keep publishing.
 */
#include "recordingbroker.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>
#include <QThread>
#include <QtTest>

namespace velkaron::test {

RecordingBroker::RecordingBroker(const QStringList &topics)
{
    for (const QString &topic : topics)
        record(topic);
}

void RecordingBroker::record(const QString &topic)
{
    m_broker.subscribe(topic, [this](kandril::Message message) {
        // The callback runs in whichever thread publishes, hence the lock. The message and its
        // thread are appended together, so the two lists keep matching indexes.
        QMutexLocker locker(&m_mutex);
        m_published.append(message);
        m_threads.append(QThread::currentThread());
    });
}

void RecordingBroker::request(const QString &topic, const QVariantMap &attributes)
{
    m_broker.publish(kandril::Message(topic, attributes));
}

void RecordingBroker::requestJson(const QByteArray &json)
{
    // Invalid JSON yields an empty object, which is still published.
    QJsonObject object = QJsonDocument::fromJson(json).object();
    m_broker.publish(kandril::Message::fromJson(object));
}

QList<kandril::Message> RecordingBroker::published() const
{
    QMutexLocker locker(&m_mutex);
    return m_published;
}

QStringList RecordingBroker::topics() const
{
    QStringList list;
    // The loop works on a copy, so the mutex is not held while the list is built.
    for (const kandril::Message &message : published())
        list << message.type();
    return list;
}

QList<QVariantMap> RecordingBroker::on(const QString &topic) const
{
    QList<QVariantMap> list;
    for (const kandril::Message &message : published()) {
        if (message.type() == topic)
            list << message.attributes();
    }
    return list;
}

bool RecordingBroker::waitForCount(int count, int timeoutMs) const
{
    // qWaitFor serves events while it waits, so handlers that reply through the event loop get to
    // run.
    return QTest::qWaitFor([&] { return published().size() >= count; }, timeoutMs);
}

bool RecordingBroker::allInThisThread() const
{
    QMutexLocker locker(&m_mutex);
    for (QThread *thread : m_threads) {
        // An empty record counts as all in this thread.
        if (thread != QThread::currentThread())
            return false;
    }
    return true;
}

void RecordingBroker::clear()
{
    QMutexLocker locker(&m_mutex);
    m_published.clear();
    m_threads.clear();
}

} // namespace velkaron::test
