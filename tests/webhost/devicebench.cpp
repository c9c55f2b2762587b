/*
 * Registers devices with the application manager. At init() it hands the manager to the plugin and
 * wires each proxy the plugin returns for a registered key to its device, skipping keys added as
 * unwired. Borrowed devices sit behind a shared pointer with an empty deleter, while owned ones
 * sit behind a real one.
 */
#include "devicebench.h"

#include "proxywiring.h"
#include "standinjoystick.h"

#include <QtTest>

namespace velkaron::test {

DeviceRobot::DeviceRobot()
    : m_manager(QSharedPointer<ApplicationManager>::create())
    , m_plugin(std::make_unique<PluginInterface>())
{ }

DeviceRobot::~DeviceRobot()
{
    // The proxies before the devices they are wired to.
    m_plugin.reset();
    // m_otherKind goes last, because the manager holds a non-owning shared pointer to it.
    m_manager.reset();
    m_otherKind.reset();
}

void DeviceRobot::add(Device key, IDevice *device, Wiring wiring)
{
    // The empty deleter leaves the device alive when the last shared pointer goes.
    add(key, QSharedPointer<IDevice>(device, [](IDevice *) {}), wiring);
}

void DeviceRobot::add(Device key, const QSharedPointer<IDevice> &device, Wiring wiring)
{
    m_manager->appendDevice(key, device);
    if (wiring == Unwired)
        m_unwired << key;
}

void DeviceRobot::add(Device key, IDevice *device, Presence presence)
{
    switch (presence) {
    case Presence::Present:
        add(key, device, Wired);
        break;
    case Presence::Unwired:
        add(key, device, Unwired);
        break;
    case Presence::OtherKind:
        // No device handler looks for a joystick.
        m_otherKind = std::make_unique<StandinJoystick>();
        add(key, m_otherKind.get(), Wired);
        break;
    case Presence::Missing:
        break;
    }
}

void DeviceRobot::init()
{
    m_plugin->init(QStringLiteral("sample"), m_manager);
    const QMap<Device, QSharedPointer<IDevice>> devices = m_manager->devices();
    for (auto device = devices.constBegin(); device != devices.constEnd(); ++device) {
        const QSharedPointer<IDevice> proxy = m_plugin->device(device.key());
        // A failed wiring fails the test and returns from init() at once, leaving later devices
        // unwired.
        if (proxy && !m_unwired.contains(device.key()))
            QVERIFY(standins::wireDeviceProxy(proxy.data(), device.value().data()));
    }
}

} // namespace velkaron::test
