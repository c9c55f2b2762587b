#pragma once

#include "application.h"

#include <QList>
#include <QSharedPointer>
#include <QString>

namespace host {

/*
 * The applications installed in a folder: each of its subfolders that holds a description
 * "description.json" (and the icon "icon.ico"), in the order of the subfolders' names. Each
 * is loaded (description and parameter model) and wrapped in an Application; a folder whose
 * description does not read as a JSON object is skipped with a warning.
 */
QList<QSharedPointer<Application>> installedApplications(const QString &folder);

} // namespace host
