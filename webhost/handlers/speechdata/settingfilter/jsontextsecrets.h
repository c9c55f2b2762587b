#pragma once

#include "textsecrets.h"

#include <QString>

#include <vector>

namespace kandril {

/*
 * A text read as JSON (RFC 8259) to withhold the secrets in it as in a map: each member whose
 * key names a secret (isSecretKey()) is left out with its value, at any depth, and each
 * string value is filtered as a text (withholdInText()). Only what is withheld changes: a
 * member goes with the "," that parts it from its neighbour, and a string changed is written
 * anew; every other byte, spacing and order included, stays as it was.
 *
 * Each step reads the text once, forwards. A byte order mark before it is taken, as RFC 8259
 * lets a reader take it and Qt's reader does, and stays where it is. A control character
 * unescaped in a string is taken (as Qt's reader takes it); a text nested deeper than
 * maximumJsonDepth objects and arrays, counting those of the JSON texts it stands in, is no
 * JSON text (nor is it to Qt's reader): a JSON text in a string is read while the text around
 * it is, and the bound keeps the two within the thread's stack.
 */
class JsonTextSecrets
{
public:
    static constexpr int maximumJsonDepth = 1024;

    // The text must outlive the reader.
    JsonTextSecrets(QStringView text, TextNesting nesting);

    // Whether the text is as a whole a JSON object or array, white space around it allowed
    // (and a byte order mark before it).
    bool isJsonText();
    // Withholds the secrets of a JSON text, naming each place in withheld; whether there were
    // any. text() is then the text without them.
    bool withhold(const SecretPlace &place, WithheldSecrets *withheld);
    QString text() const;

private:
    struct Edit
    {
        int first;
        int last;
        QString replacement;
    };

    // The value at the position. Its secrets are withheld when withheld is given, unless kept
    // is false (a member left out as a whole).
    bool value(const SecretPlace &place, bool kept, int depth);
    bool object(const SecretPlace &place, bool kept, int depth);
    bool array(const SecretPlace &place, bool kept, int depth);
    // A string; decoded, a null text when given, is given its text. Given view too, a string
    // without escapes leaves decoded null and view is the string where it stands in the text;
    // otherwise view is decoded.
    bool string(QString *decoded, QStringView *view = nullptr);
    bool number();
    bool word(const char *word);
    void skipWhiteSpace();
    bool next(char c);
    bool read(const SecretPlace *place);

    const QStringView m_text;
    const TextNesting m_nesting;
    int m_at = 0;
    WithheldSecrets *m_withheld = nullptr;
    std::vector<Edit> m_edits;
};

} // namespace kandril
