#pragma once

#include "textranges.h"

#include <QString>
#include <QStringView>

namespace kandril {

class SecretPlace;
struct WithheldSecrets;

// How deep a text stands: within how many JSON texts, and how many of their objects and
// arrays.
struct TextNesting
{
    int texts = 0;
    int containers = 0;
};

/*
 * The secrets of a text, each place withheld named in withheld:
 * - a text that is as a whole a JSON object or array (jsontextsecrets.h) loses the members
 *   whose keys name secrets, and its strings are filtered as texts; beyond maximumJsonTexts
 *   JSON texts within one another's strings, a text is read by the next rule only;
 * - any other text loses the passwords of the forms passwordPlaces() finds.
 * Returns whether anything was withheld: then either places holds what to leave out of the
 * text (the second kind), or places is empty and rewritten holds the text anew (a JSON text).
 * A caller that writes the text elsewhere so writes it once, and a text read where it stands
 * is not copied.
 */
bool withholdInText(QStringView text, const SecretPlace &place, WithheldSecrets *withheld,
    TextNesting nesting, QString *rewritten, TextRanges *places);

// The same, for a text changed where it is: *text is changed only when something was withheld.
bool withholdInText(
    QString *text, const SecretPlace &place, WithheldSecrets *withheld, TextNesting nesting);

// A JSON text inside a string of a JSON text is read too, down to this many: each reads its
// whole text again.
constexpr int maximumJsonTexts = 4;

} // namespace kandril
