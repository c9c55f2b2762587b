#pragma once

#include "kandril_export.h"
#include <qtvelkaron/faceinfo.h>
#include <qtvelkaron/replica.h>

#include <QString>
#include <QVariant>

#include <memory>

class PluginInterface;

namespace kandril {

class ReplicContextPrivate;

/*
 * What the page's dialogue handlers share about the replica the robot is about to speak: the
 * macro values the page set for it, mirrored into the robot's macros replacer until clear()
 * removes them all, and the requests to the host for a replica by kind or by application
 * step. One per host widget.
 *
 * The plugin is not owned; the context notices when it is destroyed and then works without
 * one until setPlugin() gives it another. Without a plugin, or without a macros replacer in
 * its manager, values are only stored, clear() keeps them for the next clear() that reaches a
 * replacer, and replica requests give null; each such call logs a warning.
 *
 * The replacer is called with a non-recursive lock held: it must not call back into the
 * context. Destroying the context leaves the values set in the replacer.
 */
class KANDRIL_EXPORT ReplicContext
{
public:
    explicit ReplicContext(PluginInterface *plugin);
    ~ReplicContext();
    ReplicContext(const ReplicContext &) = delete;
    ReplicContext &operator=(const ReplicContext &) = delete;

    // Null once the plugin is destroyed.
    PluginInterface *plugin() const;
    void setPlugin(PluginInterface *plugin);

    void putMacrosValue(QString key, QString value);
    // Removes every stored value from the replacer, in the order of the names.
    void clear();

    // The page aborted the robot's replica. A handler that holds replicas it has not handed to
    // the dialogue module yet counts each abort for one replica and may drop the one it meant.
    void noteAbort();
    // Aborts noted so far.
    int aborts() const;

    // Ask the host through the plugin's signals; null when it has no such replica or nothing
    // answers. The category (a name or an ID) is passed on untouched.
    ReplicaPtr getReplic(const Replica::Type &type, const QVariant &category,
        const bool &use_general, const bool &use_biometry, const FaceInfo &info);
    ReplicaPtr getAppReplic(const QString &step, const QVariant &category, const bool &use_general,
        const bool &use_biometry, const FaceInfo &info);

protected:
    explicit ReplicContext(ReplicContextPrivate &dd);

    std::unique_ptr<ReplicContextPrivate> d_ptr;

private:
    Q_DECLARE_PRIVATE(ReplicContext)
};

} // namespace kandril
