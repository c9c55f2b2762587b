#include "textsecrets.h"

#include "jsontextsecrets.h"
#include "passwordforms.h"
#include "secretplace.h"
#include "withheldsecrets.h"

#include <algorithm>

namespace kandril {

bool withholdInText(
    QString *text, const SecretPlace &place, WithheldSecrets *withheld, TextNesting nesting)
{
    // Every form has a ":" or a "=" (a JSON member's ":" too), unless escaped in JSON, but a
    // private key's lines of "-".
    const auto holdsNone = [](const QString &value) {
        return std::none_of(value.cbegin(), value.cend(), [](QChar c) {
            return c == QLatin1Char(':') || c == QLatin1Char('=') || c == QLatin1Char('\\')
                || c == QLatin1Char('-');
        });
    };
    if (holdsNone(*text))
        return false;
    if (nesting.texts < maximumJsonTexts) {
        JsonTextSecrets json(*text, nesting);
        if (json.isJsonText()) {
            if (!json.withhold(place, withheld))
                return false;
            *text = json.text();
            return true;
        }
    }
    if (!withholdPasswords(text))
        return false;
    withheld->addText(place);
    return true;
}

} // namespace kandril
