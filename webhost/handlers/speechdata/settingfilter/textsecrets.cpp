#include "textsecrets.h"

#include "jsontextsecrets.h"
#include "passwordforms.h"
#include "secretplace.h"
#include "withheldsecrets.h"

#include <algorithm>

namespace kandril {

bool withholdInText(QStringView text, const SecretPlace &place, WithheldSecrets *withheld,
    TextNesting nesting, QString *rewritten, TextRanges *places)
{
    // Every form has a ":" or a "=" (a JSON member's ":" too), unless escaped in JSON, but a
    // private key's lines of "-".
    const bool holdsNone = std::none_of(text.cbegin(), text.cend(), [](QChar c) {
        return c == QLatin1Char(':') || c == QLatin1Char('=') || c == QLatin1Char('\\')
            || c == QLatin1Char('-');
    });
    if (holdsNone)
        return false;
    if (nesting.texts < maximumJsonTexts) {
        JsonTextSecrets json(text, nesting);
        if (json.isJsonText()) {
            if (!json.withhold(place, withheld))
                return false;
            *rewritten = json.text();
            places->clear();
            return true;
        }
    }
    *places = passwordPlaces(text);
    if (places->isEmpty())
        return false;
    withheld->addText(place);
    return true;
}

bool withholdInText(
    QString *text, const SecretPlace &place, WithheldSecrets *withheld, TextNesting nesting)
{
    QString rewritten;
    TextRanges places;
    if (!withholdInText(*text, place, withheld, nesting, &rewritten, &places))
        return false;
    *text = places.isEmpty() ? rewritten : withPlacesLeftOut(*text, places);
    return true;
}

} // namespace kandril
