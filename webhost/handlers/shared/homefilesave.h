#pragma once

// Not part of the library's interface: a page's file saved in two steps.

#include "homefiles.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace velkaron {
class SweptFolders;
}

namespace kandril {

class HomeEntry;

/*
 * A file of the home folder whose new content is written but not yet in place, for a writer
 * that learns only afterwards whether it is still wanted (a handler's job, whose handler may
 * go meanwhile). replace() puts the content in the file's place, in the folder that was
 * checked; a save destroyed before that removes its temporary file, and an old file stays as
 * it was. Either may be done in any thread.
 */
class HomeFileSave
{
public:
    // The entry found for saving, its temporary written; `name` as the page named it.
    HomeFileSave(std::unique_ptr<HomeEntry> entry, const QString &name);
    ~HomeFileSave();
    HomeFileSave(const HomeFileSave &) = delete;
    HomeFileSave &operator=(const HomeFileSave &) = delete;

    // Saved, or Failed with the reason as saveHomeFile() gives it; only once.
    HomeSave replace(QString *reason = nullptr);

private:
    std::unique_ptr<HomeEntry> m_entry;
    QString m_name;
};

/*
 * The first step of saveHomeFile(): the name checked and the content written, synced, to a
 * temporary file of the checked folder, which the save returned puts in the file's place.
 * The temporary has no name meanwhile, or a hidden one that a later save into the folder
 * removes once its process is gone: its first save with a record that has not looked through
 * the folder yet (`swept`, one per writer). Null, with what became of it in `result` (Refused
 * or Failed) and the reason, when the name is refused or the writing fails. Defined beside
 * saveHomeFile(), whose checks it shares.
 */
std::unique_ptr<HomeFileSave> prepareHomeFile(const QString &name, const QByteArray &content,
    velkaron::SweptFolders *swept, HomeSave *result, QString *reason = nullptr);

} // namespace kandril
