/*
 * Turns a replica request's attributes into a ReplicaSelection, taking each field from its key or
 * from its default when the key is absent.
 */
#include "replicaselection.h"

#include "pageforms.h"
#include "pagevalues.h"
#include <qtvelkaron/databasedefaults.h>
#include <qtvelkaron/escapedforlog.h>

#include <QDebug>

namespace kandril {

ReplicaSelection ReplicaSelection::read(const QVariantMap &attributes)
{
    ReplicaSelection selection;
    const auto category = attributes.constFind(QStringLiteral("category"));
    // A text is kept as the category name. Any other value, a number included, is read as an
    // identity form, and a value that is not a map gives an empty form.
    if (category == attributes.constEnd())
        selection.category = QVariant::fromValue(DatabaseDefaults::defaultCategory());
    else if (category->userType() == QMetaType::QString)
        selection.category = category->toString();
    else
        selection.category = QVariant::fromValue(pageforms::identityFrom(jsonObject(*category)));

    selection.useGeneral = attributes.value(QStringLiteral("use_general"), true).toBool();
    selection.useBiometry = attributes.value(QStringLiteral("use_biometry"), true).toBool();

    const auto face = attributes.constFind(QStringLiteral("face"));
    if (face != attributes.constEnd()) {
        const QJsonObject form = jsonObject(*face);
        // The face form is logged in its escaped debug form before the record is built from it.
        qDebug().noquote() << "face_map" << velkaron::debugFormForLog(form);
        selection.face = pageforms::faceRecordFrom(form);
    }
    return selection;
}

} // namespace kandril
