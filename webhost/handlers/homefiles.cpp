/*
 * Turns a file name given by the page into a path below the robot's home folder, or refuses it
 * with a reason. The three exported functions differ only in the Use they pass to resolve. resolve
 * first checks that the home folder exists and is not "/", then checks the name's text in
 * relativePart. After that it checks the file system through canonical paths, where
 * existingFileAllowed judges a file as reached through its links.
 */
#include "homefiles.h"

#include <qtvelkaron/locations.h>
#include <qtvelkaron/velkaronhelpers.h>

#include <QDir>
#include <QFileInfo>

namespace kandril {

namespace {

// Load needs an existing file and treats an absolute name as relative. Save needs an existing
// folder. Read also needs a readable file, but it skips the code folder and execute bit checks.
enum class Use { Load, Save, Read };

// It always returns false, so callers can write "return refuse(...)". The reason is written only
// when a pointer was given.
bool refuse(QString *refusal, const QString &name, const char *why)
{
    if (refusal)
        *refusal = QStringLiteral("\"%1\": %2").arg(name, QLatin1String(why));
    return false;
}

// Control characters are written as escapes, so that the reason stays one line.
QString printable(const QString &name)
{
    // For example, a tab in the name is shown as "\x09".
    QString text;
    for (const QChar c : name) {
        if (c.category() == QChar::Other_Control)
            text += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            text += c;
    }
    return text;
}

// The part of the name below the home folder, checked component by component.
bool relativePart(const QString &name, Use use, const QString &home, const QString &canonicalHome,
    QString *relative, QString *refusal)
{
    const QString shown = printable(name);
    if (name.isEmpty())
        return refuse(refusal, shown, "no file name");
    if (velkaron::hasControlCharacter(name))
        return refuse(refusal, shown, "control character in the name");
    // Empty parts are skipped, so "a//b" passes. A ".." anywhere in the name is refused, even in
    // the home prefix of an absolute name.
    const QStringList components = name.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (components.contains(QStringLiteral("..")))
        return refuse(refusal, shown, "\"..\" in the name");

    QString below = name;
    // Both spellings of home are tried, as the plain one may pass through a link. With home "/h",
    // the name "/h/pics/a.png" becomes "pics/a.png". For Load, "/pics/a.png" becomes
    // "<home>/pics/a.png".
    if (use != Use::Load && QDir::isAbsolutePath(name)) {
        bool inside = false;
        for (const QString &root : {home, canonicalHome}) {
            if (!root.isEmpty() && name.startsWith(root + QLatin1Char('/'))) {
                below = name.mid(root.size() + 1);
                inside = true;
                break;
            }
        }
        if (!inside)
            return refuse(refusal, shown, "outside the home folder");
    }
    const QStringList parts = below.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // A trailing "/" names a folder. No parts means the name was only separators, or only the home
    // folder.
    if (parts.isEmpty() || name.endsWith(QLatin1Char('/')))
        return refuse(refusal, shown, "no file name");
    for (const QString &part : parts) {
        // Only components below home are checked, so dots in the home path itself never refuse a
        // Save or Read name.
        if (part.startsWith(QLatin1Char('.')))
            return refuse(refusal, shown, "hidden file or folder");
    }
    *relative = parts.join(QLatin1Char('/'));
    return true;
}

bool inside(const QString &path, const QString &folder)
{
    // The added "/" keeps "/h2/x" from counting as inside "/h". The folder itself is not inside
    // itself.
    return !folder.isEmpty() && path.startsWith(folder + QLatin1Char('/'));
}

// Where the robot keeps code it runs: never written or handed out for the page.
bool inCodeFolder(const QString &canonicalPath)
{
    for (const Locations::VelkaronLocations key : {Locations::Scripts, Locations::Plugin}) {
        // A missing folder's canonical path is empty, and an empty folder matches nothing.
        const QString folder = QFileInfo(Locations::path(key)).canonicalFilePath();
        if (inside(canonicalPath, folder) || (!folder.isEmpty() && canonicalPath == folder))
            return true;
    }
    return false;
}

bool executable(const QFileInfo &file)
{
    return file.permissions()
        & (QFile::ExeOwner | QFile::ExeUser | QFile::ExeGroup | QFile::ExeOther);
}

// The checks of an existing file, reached through its links. A file sent away may be any
// regular file of the home folder; one loaded into or written for the page is no code.
bool existingFileAllowed(Use use, const QFileInfo &file, const QString &canonicalHome,
    const QString &shown, QString *refusal)
{
    // canonicalFilePath is empty when the target does not exist, which for an existing entry means
    // a dangling link.
    const QString canonical = file.canonicalFilePath();
    if (canonical.isEmpty())
        return refuse(refusal, shown, "a link that leads nowhere");
    if (!inside(canonical, canonicalHome))
        return refuse(refusal, shown, "leads outside the home folder");
    const QFileInfo target(canonical);
    if (!target.isFile())
        return refuse(refusal, shown, "not a regular file");
    // A file sent away may be code or executable; only loading and saving refuse those.
    if (use == Use::Read)
        return true;
    if (inCodeFolder(canonical))
        return refuse(refusal, shown, "in a folder of the robot's code");
    if (executable(target))
        return refuse(refusal, shown, "an executable file");
    return true;
}

QString resolve(const QString &name, Use use, QString *refusal)
{
    // cleanPath drops a trailing separator, which keeps the "root + '/'" prefix tests in
    // relativePart exact.
    const QString home = QDir::cleanPath(Locations::path(Locations::Home));
    const QString canonicalHome = QFileInfo(home).canonicalFilePath();
    const QString shown = printable(name);
    // A home folder of "/" would put every file inside it.
    if (canonicalHome.isEmpty() || canonicalHome == QLatin1String("/")) {
        refuse(refusal, shown, "the home folder is missing");
        return QString();
    }
    QString relative;
    if (!relativePart(name, use, home, canonicalHome, &relative, refusal))
        return QString();

    const QString path = home + QLatin1Char('/') + relative;
    const QFileInfo file(path);
    if (use == Use::Save) {
        // Only the folder is canonicalized: the file itself may not exist yet, but links along the
        // folder path are followed before the inside check.
        const QString folder = QFileInfo(file.absolutePath()).canonicalFilePath();
        if (folder.isEmpty()) {
            refuse(refusal, shown, "its folder does not exist");
            return QString();
        }
        const QString target = folder + QLatin1Char('/') + file.fileName();
        if (!inside(target, canonicalHome)) {
            refuse(refusal, shown, "outside the home folder");
            return QString();
        }
        if (inCodeFolder(target)) {
            refuse(refusal, shown, "in a folder of the robot's code");
            return QString();
        }
        // A link, even one that leads nowhere yet, is followed by the writer.
        if ((file.exists() || file.isSymLink())
            && !existingFileAllowed(use, file, canonicalHome, shown, refusal))
            return QString();
        // The path returned is home plus the relative part, not the canonical one.
        return path;
    }

    if (!file.exists()) {
        refuse(refusal, shown, "no such file");
        return QString();
    }
    if (!existingFileAllowed(use, file, canonicalHome, shown, refusal))
        return QString();
    // Only Read asks for readability; a Load file is checked only for existence and the
    // existingFileAllowed rules.
    if (use == Use::Read && !file.isReadable()) {
        refuse(refusal, shown, "cannot be read");
        return QString();
    }
    return path;
}

} // namespace

QString homeFileToLoad(const QString &name, QString *refusal)
{
    return resolve(name, Use::Load, refusal);
}

QString homeFileToSave(const QString &name, QString *refusal)
{
    return resolve(name, Use::Save, refusal);
}

QString homeFileToRead(const QString &name, QString *refusal)
{
    return resolve(name, Use::Read, refusal);
}

} // namespace kandril
