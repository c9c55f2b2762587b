#include "handlerplugin_p.h"

#include "kandrildebug.h"
#include <qtappframe/plugininterface.h>

namespace kandril {

PluginInterface *livePlugin(const QPointer<PluginInterface> &plugin, const char *handler)
{
    if (!plugin)
        qCWarning(kandril_debug).noquote()
            << QStringLiteral("%1: the plugin is gone, nothing done").arg(QLatin1String(handler));
    return plugin;
}

} // namespace kandril
