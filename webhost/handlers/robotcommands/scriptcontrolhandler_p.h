#pragma once

// Not part of the library's interface: the private part of ScriptControlHandler.

#include "scriptcontrolhandler.h"
#include <qtappframe/plugininterface.h>

#include <QPointer>
#include <QStringList>

namespace kandril {

class ScriptControlHandlerPrivate
{
    Q_DECLARE_PUBLIC(ScriptControlHandler)

public:
    virtual ~ScriptControlHandlerPrivate() = default;

    QStringList start(PluginInterface *plugin, const QString &name) const;

    QPointer<PluginInterface> plugin;
    MessageQueueBrocker *brocker = nullptr;

    ScriptControlHandler *q_ptr = nullptr;
};

} // namespace kandril
