/*
 * Reads and writes whole files, lists a folder tree with each entry's content, and inspects this
 * process's descriptors through /proc/self/fd, where each descriptor is a link to what it has
 * open.
 */
#include "testfiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace velkaron::test {

QByteArray fileContent(const QString &path)
{
    QFile file(path);
    // A file that holds the bytes "(missing)" reads the same as one that cannot be opened.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return QDir().mkpath(QFileInfo(path).absolutePath()) && file.open(QIODevice::WriteOnly)
        && file.write(bytes) == bytes.size();
}

QString openedFilePath(const QIODevice *device)
{
    const auto *file = qobject_cast<const QFile *>(device);
    if (!file || file->handle() < 0)
        return QString();
    // The link shows the file's current name, so a file renamed while open gives its new path.
    return QFileInfo(QStringLiteral("/proc/self/fd/%1").arg(file->handle())).symLinkTarget();
}

int openCount(const QString &path)
{
    const QString file = QFileInfo(path).canonicalFilePath();
    // A descriptor on a file that was unlinked or replaced at this path reads as the old path
    // followed by " (deleted)", so those descriptors count too.
    const QString replaced = file + QStringLiteral(" (deleted)");
    const QString folder = QStringLiteral("/proc/self/fd/");
    int count = 0;
    // Every entry: a descriptor's link reads as what it leads to, a file, a folder or a pipe.
    const QStringList descriptors
        = QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &entry : descriptors) {
        const QString target = QFile::symLinkTarget(folder + entry);
        count += target == file || target == replaced ? 1 : 0;
    }
    return count;
}

QStringList folderContents(const QString &folder)
{
    QStringList entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo entry(it.next());
        QString what;
        if (entry.isSymLink())
            what = QStringLiteral("-> ") + entry.symLinkTarget();
        else if (entry.isFile())
            what = QString::fromLatin1(fileContent(entry.filePath()).toHex());
        // A file "a" holding "hi" gives "<folder>/a 6869", and a folder gives its path and a
        // space. Sorting below makes the result independent of the iterator's order.
        entries << entry.filePath() + QLatin1Char(' ') + what;
    }
    entries.sort();
    return entries;
}

} // namespace velkaron::test
