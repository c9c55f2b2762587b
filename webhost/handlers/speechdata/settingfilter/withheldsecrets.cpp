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

} // namespace kandril
