/*
 * Keeps the checked entry, its temporary already written, until replace() moves the temporary into
 * the file's place; replace() releases the entry whether or not that works, so it acts only once.
 */
#include "homefilesave.h"

#include "homeentry.h"
#include <qtvelkaron/escapedforlog.h>

namespace kandril {

HomeFileSave::HomeFileSave(std::unique_ptr<HomeEntry> entry, const QString &name)
    : m_entry(std::move(entry))
    , m_name(name)
{ }

// The entry removes a temporary not put in place.
HomeFileSave::~HomeFileSave() = default;

HomeSave HomeFileSave::replace(QString *reason)
{
    QString why;
    if (m_entry && m_entry->replaceWithTemporary(&why)) {
        m_entry.reset();
        return HomeSave::Saved;
    }
    if (!m_entry)
        why = QStringLiteral("saved already");
    // Releasing the entry after a failure removes the temporary right away, leaving any old file
    // as it was.
    m_entry.reset();
    if (reason)
        *reason = QStringLiteral("\"%1\": %2").arg(velkaron::escapedForLog(m_name), why);
    return HomeSave::Failed;
}

} // namespace kandril
