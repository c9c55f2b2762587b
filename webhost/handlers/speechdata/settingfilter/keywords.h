#pragma once

#include <QLatin1String>
#include <QStringView>

#include <algorithm>
#include <bitset>
#include <cstddef>
#include <iterator>

// Reading the words of a key ("smtpAPIKey", "DB_PASSWORD", "spring.mail.password"): shared by
// the key rule of maps and JSON members and by the rule of a text's pairs and a query's names.
namespace kandril::keywords {

inline QChar lowerCase(QChar c)
{
    const char16_t unit = c.unicode();
    if (unit >= 'A' && unit <= 'Z')
        return QChar(char16_t(unit + ('a' - 'A')));
    return unit < 0x80 ? c : c.toLower();
}

// A word of a key, as [first, last) of the key.
struct KeyWord
{
    int first = 0;
    int last = 0;

    bool isEmpty() const { return last == first; }
    int size() const { return last - first; }
};

/*
 * Calls take(word) for each word of the key in turn: runs of letters or of digits, split at
 * every other character and where the case changes ("smtpAPIKey": "smtp", "API", "Key"),
 * until take returns true; whether one did. Nothing is stored, so that a key of millions of
 * one-letter words costs what a plain text of its length costs.
 */
template<typename Take> bool forEachWord(QStringView key, Take take)
{
    int start = 0;
    const int size = int(key.size());
    for (int i = 0; i < size; ++i) {
        const QChar c = key.at(i);
        if (!c.isLetterOrNumber()) {
            if (i > start && take(KeyWord {start, i}))
                return true;
            start = i + 1;
            continue;
        }
        if (i > start) {
            const QChar previous = key.at(i - 1);
            const bool next = i + 1 < size && key.at(i + 1).isLower();
            if (previous.isLetter() != c.isLetter()
                || (c.isUpper() && (previous.isLower() || (previous.isUpper() && next)))) {
                if (take(KeyWord {start, i}))
                    return true;
                start = i;
            }
        }
    }
    return size > start && take(KeyWord {start, size});
}

// Whether the key's characters from first on are the text's, in any case. The text is in
// lower case.
inline bool matchesAt(QStringView key, int first, QLatin1String text)
{
    for (int i = 0; i < text.size(); ++i) {
        if (lowerCase(key.at(first + i)) != QLatin1Char(text.at(i)))
            return false;
    }
    return true;
}

// Whether the part [first, last) of the key is the text, in any case.
inline bool partIs(QStringView key, int first, int last, QLatin1String text)
{
    return last - first == text.size() && matchesAt(key, first, text);
}

// Whether the word of the key is the text, in any case.
inline bool wordIs(QStringView key, KeyWord word, QLatin1String text)
{
    return partIs(key, word.first, word.last, text);
}

// Whether the part [first, last) of the key ends in the text, in any case.
inline bool partEndsWith(QStringView key, int first, int last, QLatin1String text)
{
    return last - first >= text.size() && matchesAt(key, last - text.size(), text);
}

// Whether the word of the key ends in the text, in any case.
inline bool wordEndsWith(QStringView key, KeyWord word, QLatin1String text)
{
    return partEndsWith(key, word.first, word.last, text);
}

template<std::size_t count>
bool isOneOf(QStringView key, KeyWord word, const QLatin1String (&words)[count])
{
    return std::any_of(std::begin(words), std::end(words),
        [&](const QLatin1String text) { return wordIs(key, word, text); });
}

// The characters that begin (or end) one of the words: a quick test before the words'.
class CharacterSet
{
public:
    template<std::size_t count> CharacterSet(const QLatin1String (&words)[count], bool last)
    {
        for (const QLatin1String word : words)
            m_set.set(last ? word.back().unicode() : word.front().unicode());
    }

    bool contains(QChar c) const { return c.unicode() < m_set.size() && m_set.test(c.unicode()); }

private:
    // The words are ASCII.
    std::bitset<128> m_set;
};

/*
 * Whether the word ends a run of words that names a credential by itself, given the two words
 * before it (empty where there are none): the files of SSH's private keys, "id rsa", "id dsa",
 * "id ecdsa", "id ed 25519" ("id_rsa", "id_ed25519"), and a SIP account's digest, "ha 1"
 * ("sip_ha1").
 */
bool endsCredentialRun(QStringView key, KeyWord word, KeyWord previous, KeyWord beforePrevious);

} // namespace kandril::keywords
