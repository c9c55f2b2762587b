/*
 * Turns a name given by a page into a file of the robot's home folder, for loading, reading or
 * saving. Each public function checks the name as text in relativePart, reduces it to a path below
 * the home folder, then lets HomeEntry walk there one component at a time from a descriptor of the
 * home folder. Loading and reading open the file in the folder that was checked and hand it over
 * as a QFile. The path variants make the same checks and return the path under the cleaned home
 * path, not the canonical one. Saving writes a temporary in the folder it found and leaves putting
 * it in place to HomeFileSave.
 */
#include "homefiles.h"

#include "homeentry.h"
#include "homefilesave.h"
#include <qtvelkaron/escapedforlog.h>
#include <qtvelkaron/locations.h>
#include <qtvelkaron/sweptfolders.h>
#include <qtvelkaron/velkaronhelpers.h>

#include <QDir>
#include <QFileInfo>

namespace kandril {

namespace {

using Use = HomeEntry::Use;

// How a name that starts with a separator is read.
enum class Absolute {
    BelowHome, // the separator only doubles: a picture to load, as pages have always named it
    InsideHome, // a path that must lie inside the home folder
};

// A null refusal is allowed: the caller then learns only that the name was refused.
bool refuse(QString *refusal, const QString &name, const QString &why)
{
    if (refusal)
        *refusal = QStringLiteral("\"%1\": %2").arg(name, why);
    return false;
}

bool refuse(QString *refusal, const QString &name, const char *why)
{
    return refuse(refusal, name, QLatin1String(why));
}

// Line breaks and other hidden characters are written as escapes, so that the reason stays
// one line in a reply and in the log.
QString printable(const QString &name)
{
    return velkaron::escapedForLog(name);
}

// The part of the name below the home folder, checked component by component.
bool relativePart(const QString &name, Absolute absolute, const QString &home,
    const QString &canonicalHome, QString *relative, QString *refusal)
{
    // Escaped before any check, so that every refusal quotes the name on one line.
    const QString shown = printable(name);
    if (name.isEmpty())
        return refuse(refusal, shown, "no file name");
    if (velkaron::hasControlCharacter(name))
        return refuse(refusal, shown, "control character in the name");
    const QStringList components = name.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // ".." is refused wherever it stands, even inside an absolute name, before any match with the
    // home path is tried.
    if (components.contains(QStringLiteral("..")))
        return refuse(refusal, shown, "\"..\" in the name");

    QString below = name;
    // Only InsideHome strips a home prefix; with home "/home/robot", "/home/robot/maps/a.yaml"
    // gives "maps/a.yaml" and "/tmp/a" is refused. Under BelowHome, "/pics/a.png" stays as it is
    // and ends as "pics/a.png".
    if (absolute == Absolute::InsideHome && QDir::isAbsolutePath(name)) {
        bool inside = false;
        for (const QString &root : {home, canonicalHome}) {
            // The '/' required after the root means the home folder itself never matches, and
            // "/home/robot/" leaves no parts, so it is refused as having no file name.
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
    // A trailing '/' names a folder, and "/" or "//" leave no parts at all.
    if (parts.isEmpty() || name.endsWith(QLatin1Char('/')))
        return refuse(refusal, shown, "no file name");
    for (const QString &part : parts) {
        if (part.startsWith(QLatin1Char('.')))
            return refuse(refusal, shown, "hidden file or folder");
    }
    *relative = parts.join(QLatin1Char('/'));
    return true;
}

// The entry the name leads to, found for that use; its path as named. False with the refusal.
bool find(const QString &name, Use use, Absolute absolute, HomeEntry *entry, QString *path,
    QString *refusal)
{
    // canonicalHome is empty when the home folder is missing; a home that resolves to "/" is
    // refused as well.
    const QString home = QDir::cleanPath(Locations::path(Locations::Home));
    const QString canonicalHome = QFileInfo(home).canonicalFilePath();
    const QString shown = printable(name);
    if (canonicalHome.isEmpty() || canonicalHome == QLatin1String("/"))
        return refuse(refusal, shown, "the home folder is missing");
    QString relative;
    if (!relativePart(name, absolute, home, canonicalHome, &relative, refusal))
        return false;
    QString why;
    // The canonical path comes first because HomeEntry opens it; the cleaned path is kept for
    // absolute link targets. relative has no empty parts, so a plain split is enough.
    if (!entry->find({canonicalHome, home}, relative.split(QLatin1Char('/')), use, &why))
        return refuse(refusal, shown, why);
    *path = home + QLatin1Char('/') + relative;
    return true;
}

// The file opened where it was checked, and its path as named.
std::unique_ptr<QFile> open(
    const QString &name, Use use, Absolute absolute, QString *refusal, QString *path)
{
    // The entry's folder descriptors close on return; only the file descriptor outlives it.
    HomeEntry entry;
    if (!find(name, use, absolute, &entry, path, refusal))
        return nullptr;
    QString why;
    Descriptor descriptor = entry.open(&why);
    if (!descriptor.isValid()) {
        refuse(refusal, printable(name), why);
        return nullptr;
    }
    auto file = std::make_unique<QFile>();
    // With AutoCloseHandle the QFile owns the descriptor once it opens; release() keeps Descriptor
    // from closing it a second time.
    if (!file->open(descriptor.get(), QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        refuse(refusal, printable(name), file->errorString());
        return nullptr;
    }
    descriptor.release();
    return file;
}

QString pathToOpen(const QString &name, Use use, Absolute absolute, QString *refusal)
{
    QString path;
    // The file is opened only to check it and is closed at once; only the path is returned.
    return open(name, use, absolute, refusal, &path) ? path : QString();
}

} // namespace

std::unique_ptr<QFile> openHomeFileToLoad(const QString &name, QString *refusal)
{
    QString path;
    return open(name, Use::Load, Absolute::BelowHome, refusal, &path);
}

std::unique_ptr<QFile> openHomeFileToRead(const QString &name, QString *refusal)
{
    QString path;
    return open(name, Use::Read, Absolute::InsideHome, refusal, &path);
}

std::unique_ptr<HomeFileSave> prepareHomeFile(const QString &name, const QByteArray &content,
    velkaron::SweptFolders *swept, HomeSave *result, QString *reason)
{
    // On the heap because HomeFileSave takes it, keeping its folder and temporary open until
    // replace().
    auto entry = std::make_unique<HomeEntry>();
    QString path;
    // A refused name gives Refused, a failed write gives Failed.
    if (!find(name, Use::Save, Absolute::InsideHome, entry.get(), &path, reason)) {
        *result = HomeSave::Refused;
        return nullptr;
    }
    QString why;
    if (!entry->writeTemporary(content, swept, &why)) {
        // find() has already prefixed its own reasons; writeTemporary's reason still needs the
        // name.
        refuse(reason, printable(name), why);
        *result = HomeSave::Failed;
        return nullptr;
    }
    *result = HomeSave::Saved;
    return std::make_unique<HomeFileSave>(std::move(entry), name);
}

HomeSave saveHomeFile(const QString &name, const QByteArray &content, QString *reason)
{
    // A process looks through each folder it saves into once.
    static velkaron::SweptFolders swept;
    HomeSave result = HomeSave::Failed;
    const std::unique_ptr<HomeFileSave> save
        = prepareHomeFile(name, content, &swept, &result, reason);
    // When the temporary is written, replace() decides the outcome; otherwise it is whatever
    // prepareHomeFile set.
    return save ? save->replace(reason) : result;
}

QString homeFileToLoad(const QString &name, QString *refusal)
{
    return pathToOpen(name, Use::Load, Absolute::BelowHome, refusal);
}

QString homeFileToSave(const QString &name, QString *refusal)
{
    // Nothing is written: a file that does not exist yet passes as long as its folder exists.
    HomeEntry entry;
    QString path;
    return find(name, Use::Save, Absolute::InsideHome, &entry, &path, refusal) ? path : QString();
}

QString homeFileToRead(const QString &name, QString *refusal)
{
    return pathToOpen(name, Use::Read, Absolute::InsideHome, refusal);
}

QString homeFileToShow(const QString &path, QString *refusal)
{
    // A relative path is refused, then checked as a Load: no code folder and no executable file.
    if (!QDir::isAbsolutePath(path)) {
        refuse(refusal, printable(path), "outside the home folder");
        return QString();
    }
    return pathToOpen(path, Use::Load, Absolute::InsideHome, refusal);
}

} // namespace kandril
