#pragma once

// Not part of the library's interface: the private part of DriveControlHandler.

#include "drivecontrolhandler.h"
#include <qtappframe/plugininterface.h>

#include <QPointer>
#include <QVariant>

namespace kandril {

class DriveControlHandlerPrivate
{
    Q_DECLARE_PUBLIC(DriveControlHandler)

public:
    virtual ~DriveControlHandlerPrivate() = default;

    void driveToPoint(const QVariant &point);

    QPointer<PluginInterface> plugin;

    DriveControlHandler *q_ptr = nullptr;
};

} // namespace kandril
