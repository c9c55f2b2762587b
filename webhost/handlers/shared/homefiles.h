#pragma once

#include "kandril_export.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <memory>

/*
 * Files that the page names. The page is outside input, so a name it gives reaches a file
 * only inside the robot's home folder (Locations::Home) once every link is followed, and
 * never a hidden file or folder (a component starting with "." below the home folder), a ".."
 * component, a control character or a directory; a file loaded or written for the page is no
 * code the robot runs either (the scripts and plugin folders of Locations, files with an
 * execute bit). A link is followed only where its target keeps these rules as a name would:
 * a link to a hidden file, into a code folder or to an executable is refused like the name of
 * its target.
 *
 * The functions that open or write the file check it where they open it: they walk from the
 * home folder one component at a time without following a link they have not checked, and
 * read or write the very file they checked, whatever a local process renames or links in the
 * home folder meanwhile. Whoever reads or writes a page's file uses them. The functions that
 * give a path give a name checked at one moment, which another process may swap for a link
 * before it is used: they are only for a caller that must hand a path to another program.
 *
 * A refusal names the file: "\"name\": reason". The functions may be called from any thread.
 */
namespace kandril {

/*
 * A picture to read. The name stays relative to the home folder, as the page has always
 * named it: a leading separator only doubles the separator. The file must exist. Opened
 * read-only where it was checked; null, with the reason in `refusal`, when refused.
 */
KANDRIL_EXPORT std::unique_ptr<QFile> openHomeFileToLoad(
    const QString &name, QString *refusal = nullptr);

/*
 * A file to send away (an e-mail attachment): named as for saving, and an existing regular
 * file that can be read. Opened read-only where it was checked; null, with the reason in
 * `refusal`, when refused.
 */
KANDRIL_EXPORT std::unique_ptr<QFile> openHomeFileToRead(
    const QString &name, QString *refusal = nullptr);

// What became of a save.
enum class HomeSave {
    Saved,
    Refused, // the name: nothing was written
    Failed, // the writing: an old file stays as it was
};

/*
 * Writes a file, created or replaced whole: a relative name lies below the home folder, an
 * absolute one must lie inside it. Its folder must exist; an existing file is followed
 * through its links, which must stay inside the home folder too. The content goes to a
 * temporary file of the checked folder, which then takes the file's place there (with the
 * old file's permissions); the reason of a refusal or a failure in `reason`. A process killed
 * meanwhile leaves nothing: the temporary has no name, or, where the file system cannot make
 * such a file, a hidden one that the next process removes at its first save into the folder.
 */
KANDRIL_EXPORT HomeSave saveHomeFile(
    const QString &name, const QByteArray &content, QString *reason = nullptr);

// The path of the file openHomeFileToLoad() would open, or an empty text.
KANDRIL_EXPORT QString homeFileToLoad(const QString &name, QString *refusal = nullptr);

// The path of the file saveHomeFile() would write, or an empty text; nothing is written.
KANDRIL_EXPORT QString homeFileToSave(const QString &name, QString *refusal = nullptr);

// The path of the file openHomeFileToRead() would open, or an empty text.
KANDRIL_EXPORT QString homeFileToRead(const QString &name, QString *refusal = nullptr);

/*
 * The path of a file the page shows (a picture, sound or video of an application loaded from
 * a file: URL), or an empty text: an absolute path inside the home folder (by either of its
 * names) held to the rules of a picture to load, as openHomeFileToLoad() holds a name. The
 * file is opened and checked without blocking, then closed.
 */
KANDRIL_EXPORT QString homeFileToShow(const QString &path, QString *refusal = nullptr);

} // namespace kandril
