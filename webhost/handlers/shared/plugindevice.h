#pragma once

// Not part of the library's interface: how the device handlers take their device.

#include <qtappframe/plugininterface.h>
#include <qtvelkaron/device.h>

#include <QSharedPointer>

namespace kandril {

/*
 * The plugin's device under the key, when it is of the interface's kind: a device of another
 * kind registered under the key counts as none, as does a missing plugin.
 */
template<class Interface>
QSharedPointer<Interface> pluginDevice(const PluginInterface *plugin, Device key)
{
    return plugin ? qSharedPointerObjectCast<Interface>(plugin->device(key))
                  : QSharedPointer<Interface>();
}

} // namespace kandril
