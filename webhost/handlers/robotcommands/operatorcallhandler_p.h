#pragma once

// Not part of the library's interface: the private part of OperatorCallHandler.

#include "operatorcallhandler.h"
#include <qtappframe/plugininterface.h>

#include <QPointer>

namespace kandril {

class OperatorCallHandlerPrivate
{
    Q_DECLARE_PUBLIC(OperatorCallHandler)

public:
    virtual ~OperatorCallHandlerPrivate() = default;

    QPointer<PluginInterface> plugin;

    OperatorCallHandler *q_ptr = nullptr;
};

} // namespace kandril
