#pragma once

// Not part of the library's interface: the private part of ReplicContext.

#include "repliccontext.h"
#include <qtappframe/plugininterface.h>
#include <qtvelkaron/imacrosreplacer.h>

#include <QMap>
#include <QMutex>
#include <QPointer>
#include <QSharedPointer>

namespace kandril {

class ReplicContextPrivate
{
    Q_DECLARE_PUBLIC(ReplicContext)

public:
    virtual ~ReplicContextPrivate() = default;

    // The replacer the plugin hands out now; null (with a warning naming the call) when
    // there is no plugin or no replacer.
    QSharedPointer<IMacrosReplacer> currentReplacer(const char *call) const;

    // Guards the values and every call into the replacer.
    QMutex mutex;
    QMap<QString, QString> values;
    QPointer<PluginInterface> plugin;
    // Read and written on the GUI thread only, by the handlers.
    int aborts = 0;

    ReplicContext *q_ptr = nullptr;
};

} // namespace kandril
