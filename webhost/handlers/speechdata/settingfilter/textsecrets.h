#pragma once

#include <QString>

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
 * A text without its secrets, each place withheld named in withheld:
 * - a text that is as a whole a JSON object or array (jsontextsecrets.h) loses the members
 *   whose keys name secrets, and its strings are filtered as texts; beyond maximumJsonTexts
 *   JSON texts within one another's strings, a text is read by the next rule only;
 * - any other text loses the passwords of the forms withholdPasswords() reads.
 * Returns whether anything was withheld; *text is changed only then.
 */
bool withholdInText(
    QString *text, const SecretPlace &place, WithheldSecrets *withheld, TextNesting nesting);

// A JSON text inside a string of a JSON text is read too, down to this many: each reads its
// whole text again.
constexpr int maximumJsonTexts = 4;

} // namespace kandril
