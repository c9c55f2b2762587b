#pragma once

// Not part of the library's API.

#include <QString>

#include <memory>

class QFile;
class DownloadTargetPrivate;

/*
 * The file a download replaces, inside its folder: the data go to a temporary file of the
 * same folder, which takes the target's name only once committed, so a download that fails
 * leaves the previous file as it was. Both are reached through a descriptor of the folder and
 * never through a link: a link in the target's place is refused, not followed, so nothing
 * outside the folder is written.
 *
 * The temporary file (velkaron::FolderTemporary) has no name until it is committed
 * (O_TMPFILE), so a process killed mid-download leaves nothing behind. Where the file system
 * cannot make such a file, it is a hidden file named ".download-" and 16 lower-case
 * hexadecimal digits, locked with flock() while its process lives. A target's first open in a
 * folder removes from it the files of exactly that name form that no live process holds
 * (regular files of this user with a single link, and nothing else, nor anything put in the
 * place of one meanwhile); its later opens there leave the folder alone.
 */
class DownloadTarget
{
public:
    DownloadTarget();
    // Discards what is not committed.
    virtual ~DownloadTarget();

    // Opens `file` for writing on a new temporary file beside `path`. Empty, or why not: the
    // folder cannot be opened, or the name is a link or something else than a regular file.
    QString open(const QString &path, QFile &file);
    // Closes `file`, puts it on disk and gives it the target's name. Empty, or why not; the
    // temporary file is gone either way.
    QString commit(QFile &file);
    // Closes `file` and removes the temporary file.
    void discard(QFile &file);
    // The target's path given to open().
    QString path() const;

    // Whether a temporary file may be one without a name (the default). Off, it is always a
    // named one, as on a file system that cannot make the other kind.
    void setUnnamedTemporaries(bool allowed);

protected:
    explicit DownloadTarget(DownloadTargetPrivate &dd);

    std::unique_ptr<DownloadTargetPrivate> d_ptr;

private:
    DownloadTarget(const DownloadTarget &) = delete;
    DownloadTarget &operator=(const DownloadTarget &) = delete;
};
