#pragma once

// The device handlers' robot in a test: a plugin whose device proxies a test registers and
// wires as a host does. What the handlers publish, a RecordingBroker records.

#include "applicationmanager.h"
#include "plugininterface.h"

#include <QList>
#include <QSharedPointer>

#include <memory>

namespace velkaron::test {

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
