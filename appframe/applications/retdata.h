#pragma once

#include "appframe_export.h"

#include <QMetaType>
#include <QVariant>

/*
 * How an application finished. A plain structure, copied by value. Status values other than
 * Normal are the application's own and are passed on unchanged; any 32-bit number may be
 * stored (static_cast<RetData::FinishStatus>(n)).
 */
struct APPFRAME_EXPORT RetData
{
    enum FinishStatus : qint32 {
        // A freshly created application, and what PluginInterface::stop reports by default.
        Normal = 0,
    };

    FinishStatus status = Normal;
    // What the application returns; invalid when it returns nothing.
    QVariant data;
};

Q_DECLARE_METATYPE(RetData)
Q_DECLARE_METATYPE(RetData::FinishStatus)
