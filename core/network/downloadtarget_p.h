#pragma once

// Private implementation of DownloadTarget; not part of the library's API.

#include "downloadtarget.h"

#include "foldertemporary.h"
#include "sweptfolders.h"

#include <QByteArray>
#include <QString>

class QFile;

class DownloadTargetPrivate
{
public:
    DownloadTargetPrivate() = default;
    virtual ~DownloadTargetPrivate();

    // Opens the folder, checks the target and opens `file` on a new temporary file there.
    QString create(QFile &file);
    // Closes the folder and forgets the temporary file, removing its name unless it was
    // committed.
    void release();

    QString path;
    // The target's folder, opened once: the temporary file and the target are named in it.
    int folder = -1;
    QByteArray name;
    velkaron::FolderTemporary temporary {QByteArrayLiteral(".download-")};
    // The folders this target has looked through for dead temporary files.
    velkaron::SweptFolders swept;
    DownloadTarget *q_ptr = nullptr;
};
