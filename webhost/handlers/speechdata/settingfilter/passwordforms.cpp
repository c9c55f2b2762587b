#include "passwordforms.h"

#include "uripasswords.h"

#include <utility>

namespace kandril {

namespace {

using Ranges = TextRanges;

bool isInlineBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

// Where a pair's value that begins at the position ends.
int valueEnd(QStringView text, int value)
{
    const int size = int(text.size());
    if (value == size)
        return value;
    const QChar first = text.at(value);
    if (first == QLatin1Char('"') || first == QLatin1Char('\'')) {
        for (int i = value + 1; i < size; ++i) {
            if (text.at(i) == QLatin1Char('\\')) {
                ++i;
            } else if (text.at(i) == first) {
                if (i + 1 < size && text.at(i + 1) == first)
                    ++i;
                else
                    return i + 1;
            }
        }
        return size;
    }
    if (first == QLatin1Char('{')) {
        for (int i = value + 1; i < size; ++i) {
            if (text.at(i) == QLatin1Char('}')) {
                if (i + 1 < size && text.at(i + 1) == QLatin1Char('}'))
                    ++i;
                else
                    return i + 1;
            }
        }
        return size;
    }
    int end = value;
    while (end < size && text.at(end) != QLatin1Char(';') && !text.at(end).isSpace())
        ++end;
    return end;
}

bool isKey(QStringView key, const char *name)
{
    return key.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

// The values of the password pairs of connection strings, read forwards once, pair by pair.
Ranges pairPasswords(QStringView text)
{
    Ranges ranges;
    const int size = int(text.size());
    // Whether the last character that is no blank before the key is a ";".
    bool afterSemicolon = false;
    int i = 0;
    while (i < size) {
        const QChar c = text.at(i);
        if (c == QLatin1Char(';')) {
            afterSemicolon = true;
            ++i;
            continue;
        }
        if (c.isSpace()) {
            ++i;
            continue;
        }
        int keyEnd = i;
        while (keyEnd < size && text.at(keyEnd) != QLatin1Char('=')
            && text.at(keyEnd) != QLatin1Char(';') && !text.at(keyEnd).isSpace())
            ++keyEnd;
        int equals = keyEnd;
        while (equals < size && isInlineBlank(text.at(equals)))
            ++equals;
        if (keyEnd == i || equals == size || text.at(equals) != QLatin1Char('=')) {
            // No pair: a word, or the rest of one, up to the next blank or ";".
            if (keyEnd == i) {
                while (keyEnd < size && text.at(keyEnd) != QLatin1Char(';')
                    && !text.at(keyEnd).isSpace())
                    ++keyEnd;
            }
            afterSemicolon = false;
            i = keyEnd;
            continue;
        }
        int value = equals + 1;
        while (value < size && isInlineBlank(text.at(value)))
            ++value;
        const int end = valueEnd(text, value);
        const QStringView key = text.mid(i, keyEnd - i);
        bool secret = isKey(key, "password") || isKey(key, "passwd");
        if (!secret && isKey(key, "pwd")) {
            int next = end;
            while (next < size && isInlineBlank(text.at(next)))
                ++next;
            secret = afterSemicolon || (next < size && text.at(next) == QLatin1Char(';'));
        }
        if (secret && end > value)
            ranges.emplace_back(value, end);
        afterSemicolon = false;
        // What follows a closing quote up to the next blank or ";" is no key.
        i = end;
        while (i < size && text.at(i) != QLatin1Char(';') && !text.at(i).isSpace())
            ++i;
    }
    return ranges;
}

} // namespace

bool withholdPasswords(QString *text)
{
    const Ranges uris = uriPasswords(*text);
    const Ranges pairs = pairPasswords(*text);
    if (uris.empty() && pairs.empty())
        return false;

    // The two lists merged in order; where they overlap, the union goes.
    QString kept;
    kept.reserve(text->size());
    int copied = 0;
    auto uri = uris.cbegin();
    auto pair = pairs.cbegin();
    while (uri != uris.cend() || pair != pairs.cend()) {
        const bool takeUri
            = pair == pairs.cend() || (uri != uris.cend() && uri->first < pair->first);
        const std::pair<int, int> range = takeUri ? *uri++ : *pair++;
        if (range.first > copied)
            kept += QStringView(*text).mid(copied, range.first - copied);
        copied = qMax(copied, range.second);
    }
    kept += QStringView(*text).mid(copied);
    *text = kept;
    return true;
}

} // namespace kandril
