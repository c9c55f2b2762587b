#pragma once

// Files for tests: reading and writing them whole, and what a folder holds, to tell that
// nothing was written, removed or linked below it.

#include <QByteArray>
#include <QString>
#include <QStringList>

class QIODevice;

namespace velkaron::test {

// A file's bytes; "(missing)" when it cannot be read.
QByteArray fileContent(const QString &path);

// Writes the file whole, making its folders; false when that failed.
bool writeFile(const QString &path, const QByteArray &bytes);

// Every entry below the folder, hidden ones too, sorted, each with what it is: a link with
// its target, a file with its bytes in hex, a folder with nothing more.
QStringList folderContents(const QString &folder);

// The path of the file that a QFile device has open, as the system names it now; an empty
// text for any other device or none.
QString openedFilePath(const QIODevice *device);

// How many descriptors of this process are open on the file at the path.
int openDescriptors(const QString &path);

} // namespace velkaron::test
