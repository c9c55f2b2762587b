#pragma once

#include "kandril_export.h"

#include <QString>

/*
 * Files that the page names. The page is outside input, so a name it gives reaches a file
 * only inside the robot's home folder (Locations::Home) once every link is followed, and
 * never a hidden file or folder (a component starting with "." below the home folder), a ".."
 * component, a control character or a directory; a file loaded or written for the page is no
 * code the robot runs either (the scripts and plugin folders of Locations, files with an
 * execute bit). Each function gives the path to use, or an empty text with the reason in
 * `refusal`, naming the file.
 */
namespace kandril {

/*
 * A picture to read. The name stays relative to the home folder, as the page has always
 * named it: a leading separator only doubles the separator. The file must exist.
 */
KANDRIL_EXPORT QString homeFileToLoad(const QString &name, QString *refusal = nullptr);

/*
 * A file to write, created or replaced: a relative name lies below the home folder, an
 * absolute one must lie inside it. Its folder must exist; an existing file is followed
 * through its links, which must stay inside the home folder too.
 */
KANDRIL_EXPORT QString homeFileToSave(const QString &name, QString *refusal = nullptr);

/*
 * A file to send away (an e-mail attachment): named as for saving, and an existing regular
 * file that can be read.
 */
KANDRIL_EXPORT QString homeFileToRead(const QString &name, QString *refusal = nullptr);

} // namespace kandril
