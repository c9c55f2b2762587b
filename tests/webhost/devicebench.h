#pragma once

// The device handlers' surroundings in a test: the broker with a recorder of what is
// published on it, and a plugin whose device proxies a test registers and wires as a host
// does.

#include "applicationmanager.h"
#include "kandrilqueuebrocker.h"
#include "plugininterface.h"

#include <QList>
#include <QMutex>
#include <QSharedPointer>
#include <QStringList>
#include <QThread>
#include <QVariantMap>

#include <memory>

namespace velkaron::test {

// One message as it was published: topic, attributes and the publishing thread.
struct Published
{
    QString topic;
    QVariantMap attributes;
    QThread *thread = nullptr;
};

// The real broker, with a recorder subscribed to the topics a test watches.
class RecordedBroker
{
public:
    explicit RecordedBroker(const QStringList &topics);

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
    // Publishes a request as the page's bridge does.
    void request(const QString &topic, const QVariantMap &attributes = QVariantMap());

    QList<Published> published() const;
    QStringList topics() const;
    // The attributes of every message published on the topic, in order.
    QList<QVariantMap> on(const QString &topic) const;
    // Until that many messages were recorded; false when the time ran out first.
    bool waitForCount(int count, int timeoutMs = 5000) const;
    // Whether every recorded message was published in the thread of the test.
    bool allInThisThread() const;
    void clear();

private:
    kandril::KandrilQueueBrocker m_broker;
    mutable QMutex m_mutex;
    QList<Published> m_published;
};

/*
 * A running application's plugin and the devices the host registered for it: each is wired
 * to its proxy as the stand-in host wires it, or left unwired (the proxy answers defaults).
 * Devices are added before init(); a device may live in another thread.
 */
class DeviceRobot
{
public:
    enum Wiring { Wired, Unwired };
    // How the host has the device a handler looks for.
    enum class Presence {
        Present, // registered and wired
        Missing,
        Unwired, // registered, its proxy not wired: the proxy answers defaults
        OtherKind, // another kind of device registered under the key
    };

    DeviceRobot();
    ~DeviceRobot();

    // The robot does not own the device; it must outlive the robot.
    void add(Device key, IDevice *device, Wiring wiring = Wired);
    // Owns the device.
    void add(Device key, const QSharedPointer<IDevice> &device, Wiring wiring = Wired);
    void add(Device key, IDevice *device, Presence presence);
    // Initialises the plugin with the manager and wires the proxies.
    void init();

    PluginInterface *plugin() { return m_plugin.get(); }
    QSharedPointer<ApplicationManager> manager() const { return m_manager; }

private:
    QSharedPointer<ApplicationManager> m_manager;
    std::unique_ptr<PluginInterface> m_plugin;
    QList<Device> m_unwired;
    std::unique_ptr<IDevice> m_otherKind;
};

} // namespace velkaron::test

Q_DECLARE_METATYPE(velkaron::test::DeviceRobot::Presence)
