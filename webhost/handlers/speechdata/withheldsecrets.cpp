/*
 * Records where secrets were withheld, naming at most maximumNamed paths across entries and texts
 * together and only counting the rest in unnamed.
 */
#include "withheldsecrets.h"

#include "secretplace.h"

namespace kandril {

bool WithheldSecrets::mayName() const
{
    return entries.size() + texts.size() < maximumNamed;
}

void WithheldSecrets::addEntry(const SecretPlace &place)
{
    if (mayName())
        entries << place.path();
    else
        ++unnamed;
}

void WithheldSecrets::addText(const SecretPlace &place)
{
    if (mayName())
        texts << place.path();
    else
        ++unnamed;
}

void WithheldSecrets::add(const WithheldSecrets &other)
{
    for (const QString &path : other.entries) {
        if (mayName())
            entries << path;
        else
            ++unnamed;
    }
    for (const QString &path : other.texts) {
        if (mayName())
            texts << path;
        else
            ++unnamed;
    }
    // Example: with maximumNamed 3 and two paths already named, merging three paths and one
    // unnamed names one path and adds 2 + 1 to unnamed.
    unnamed += other.unnamed;
}

} // namespace kandril
