#pragma once

// Not part of the library's interface: how topic handlers reach the plugin they were given.

#include <QPointer>

class PluginInterface;

namespace kandril {

// The plugin while it lives; null, with a warning naming the handler, once the host has
// destroyed it (the handlers do not own it).
PluginInterface *livePlugin(const QPointer<PluginInterface> &plugin, const char *handler);

} // namespace kandril
