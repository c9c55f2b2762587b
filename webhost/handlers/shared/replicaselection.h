#pragma once

// Not part of the library's interface: what the page's replica requests name besides the
// step or the kind.

#include <qtvelkaron/faceinfo.h>

#include <QVariant>
#include <QVariantMap>

namespace kandril {

/*
 * How the answer base is to choose a replica, read from a request's attributes:
 * - "category": a category name as text, or an identity form {"id", "uuid"} (an object that
 *   names nothing gives the identity 0, not the default); absent, the robot's default
 *   category. The category is handed on as a QVariant holding the text or an ID.
 * - "use_general", "use_biometry": QVariant::toBool; true when absent.
 * - "face": the face record form; an empty record when absent.
 */
struct ReplicaSelection
{
    static ReplicaSelection read(const QVariantMap &attributes);

    QVariant category;
    bool useGeneral = true;
    bool useBiometry = true;
    FaceInfo face;
};

} // namespace kandril
