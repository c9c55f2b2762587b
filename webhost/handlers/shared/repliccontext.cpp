/*
 * Keeps the page's macro values for the coming replica, mirrors each into the plugin's macros
 * replacer and forwards replica requests to the host through the plugin's signals. The values map
 * and the plugin pointer are written under one mutex. Every replacer call happens while that mutex
 * is held, so puts and clears from different threads reach the replacer in the order they took the
 * lock. The replacer is asked of the plugin anew on each call, not kept.
 */
#include "repliccontext.h"
#include "repliccontext_p.h"

#include "kandrildebug.h"
#include <qtvelkaron/escapedforlog.h>

#include <QMutexLocker>

namespace kandril {

QSharedPointer<IMacrosReplacer> ReplicContextPrivate::currentReplacer(const char *call) const
{
    if (!plugin) {
        qCWarning(kandril_debug).nospace()
            << "ReplicContext " << call << ": no plugin, the macros replacer is out of reach";
        return {};
    }
    QSharedPointer<IMacrosReplacer> current = plugin->macrosReplacer();
    if (!current)
        qCWarning(kandril_debug).nospace()
            << "ReplicContext " << call << ": the robot has no macros replacer";
    return current;
}

// Delegates to the d-pointer constructor so the private part, with its mutex, exists before
// setPlugin locks it.
ReplicContext::ReplicContext(PluginInterface *plugin)
    : ReplicContext(*new ReplicContextPrivate)
{
    setPlugin(plugin);
}

ReplicContext::ReplicContext(ReplicContextPrivate &dd)
    : d_ptr(&dd)
{
    d_ptr->q_ptr = this;
}

ReplicContext::~ReplicContext() = default;

void ReplicContext::noteAbort()
{
    Q_D(ReplicContext);
    ++d->aborts;
}

int ReplicContext::aborts() const
{
    Q_D(const ReplicContext);
    return d->aborts;
}

PluginInterface *ReplicContext::plugin() const
{
    Q_D(const ReplicContext);
    return d->plugin;
}

void ReplicContext::setPlugin(PluginInterface *plugin)
{
    Q_D(ReplicContext);
    QMutexLocker locker(&d->mutex);
    d->plugin = plugin;
}

void ReplicContext::putMacrosValue(QString key, QString value)
{
    Q_D(ReplicContext);
    qCDebug(kandril_debug).noquote()
        << "ReplicContext putMacrosValue" << velkaron::debugFormForLog(key)
        << velkaron::debugFormForLog(value);
    QMutexLocker locker(&d->mutex);
    // The value is stored before the replacer is asked, so a value set while no replacer exists is
    // still removed by a later clear() that finds one. A repeated key overwrites the stored value.
    d->values.insert(key, value);
    if (const QSharedPointer<IMacrosReplacer> replacer = d->currentReplacer("putMacrosValue"))
        replacer->putMacrosValue(key, value);
}

void ReplicContext::clear()
{
    Q_D(ReplicContext);
    qCDebug(kandril_debug) << "ReplicContext.clear()";
    QMutexLocker locker(&d->mutex);
    if (d->values.isEmpty())
        return;
    // Kept until a replacer can take them back.
    const QSharedPointer<IMacrosReplacer> replacer = d->currentReplacer("clear");
    if (!replacer)
        return;
    // QMap iterates in key order, so removal goes by name. The map is emptied only after every key
    // has gone to the replacer.
    for (auto value = d->values.constBegin(); value != d->values.constEnd(); ++value) {
        qCDebug(kandril_debug).noquote()
            << "ReplicContext remove" << velkaron::debugFormForLog(value.key());
        replacer->removeMacrosValue(value.key());
    }
    d->values.clear();
}

ReplicaPtr ReplicContext::getReplic(const Replica::Type &type, const QVariant &category,
    const bool &use_general, const bool &use_biometry, const FaceInfo &info)
{
    Q_D(ReplicContext);
    qCDebug(kandril_debug) << "ReplicContext getReplic" << int(type);
    if (!d->plugin) {
        qCWarning(kandril_debug) << "ReplicContext getReplic: no plugin to ask, no replica";
        return {};
    }
    // A signal with a return value yields what the last connected slot returned, and a
    // default-constructed, null ReplicaPtr when no slot is connected.
    return emit d->plugin->signalGetReplica(type, category, use_general, use_biometry, info);
}

ReplicaPtr ReplicContext::getAppReplic(const QString &step, const QVariant &category,
    const bool &use_general, const bool &use_biometry, const FaceInfo &info)
{
    Q_D(ReplicContext);
    qCDebug(kandril_debug).noquote()
        << "ReplicContext getAppReplic" << velkaron::debugFormForLog(step);
    if (!d->plugin) {
        qCWarning(kandril_debug) << "ReplicContext getAppReplic: no plugin to ask, no replica";
        return {};
    }
    return emit d->plugin->signalGetAppReplica(step, category, use_general, use_biometry, info);
}

} // namespace kandril
