#include "passwordforms.h"

#include "settingsecrets.h"

#include <utility>
#include <vector>

namespace kandril {

namespace {

// Places of the text to leave out, as [first, last), in order.
using Ranges = std::vector<std::pair<int, int>>;

bool isAsciiLetter(char16_t c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isAsciiLetterOrDigit(char16_t c)
{
    return isAsciiLetter(c) || (c >= '0' && c <= '9');
}

bool isOneOf(char16_t c, const char *characters)
{
    for (; *characters; ++characters) {
        if (c == char16_t(*characters))
            return true;
    }
    return false;
}

bool isSchemeCharacter(char16_t c)
{
    return isAsciiLetterOrDigit(c) || isOneOf(c, "+-.");
}

// A character no URI holds: a blank, a control character, or one RFC 3986 leaves out.
// Letters beyond ASCII stay in (internationalised addresses carry them).
bool endsUri(QChar c)
{
    const char16_t unit = c.unicode();
    return unit < 0x20 || unit == 0x7f || isOneOf(unit, "\"<>\\^`{|}") || c.isSpace();
}

// RFC 3261: unreserved, escaped ("%"), and what each part allows besides.
bool isSipUnreserved(char16_t c)
{
    return isAsciiLetterOrDigit(c) || isOneOf(c, "-_.!~*'()%");
}

bool isSipUserCharacter(char16_t c)
{
    return isSipUnreserved(c) || isOneOf(c, "&=+$,;?/");
}

bool isSipPasswordCharacter(char16_t c)
{
    return isSipUnreserved(c) || isOneOf(c, "&=+$,");
}

bool isSipScheme(QStringView scheme)
{
    return scheme.compare(QLatin1String("sip"), Qt::CaseInsensitive) == 0
        || scheme.compare(QLatin1String("sips"), Qt::CaseInsensitive) == 0;
}

// The URIs of a text, read forwards once: one part of one URI at a time.
class UriScanner
{
public:
    explicit UriScanner(QStringView text)
        : m_text(text)
    { }

    Ranges scan();

private:
    enum class Part { None, Authority, Path, Query, Fragment, SipUser, SipPassword };

    void step(int at, char16_t c);
    // Whether a scheme here begins a new URI.
    bool mayBegin() const;
    // Ends the URI being read at the position.
    void end(int at);
    void endAuthority();
    void beginParameter(int at);
    void endParameter(int at);
    void drop(int first, int last);

    const QStringView m_text;
    Ranges m_ranges;
    Part m_part = Part::None;
    // The authority's first ":", last "@" and first bracket; the SIP password's ":".
    int m_colon = -1;
    int m_at = -1;
    int m_bracket = -1;
    // Where the SIP user begins.
    int m_user = 0;
    // The query's parameter being read: where it begins, its "=", and whether its name is
    // a secret's.
    int m_parameter = 0;
    int m_equals = -1;
    bool m_secretValue = false;
};

Ranges UriScanner::scan()
{
    const int size = int(m_text.size());
    // The run of scheme characters before the position, and its first letter.
    int run = -1;
    int letter = -1;
    for (int i = 0; i < size; ++i) {
        const char16_t c = m_text.at(i).unicode();
        if (c == ':' && letter >= 0 && mayBegin()) {
            if (i + 2 < size && m_text.at(i + 1) == QLatin1Char('/')
                && m_text.at(i + 2) == QLatin1Char('/')) {
                end(run);
                m_part = Part::Authority;
                m_colon = m_at = m_bracket = -1;
                i += 2;
                run = letter = -1;
                continue;
            }
            if (run == letter && isSipScheme(m_text.mid(run, i - run))) {
                end(run);
                m_part = Part::SipUser;
                m_user = i + 1;
                run = letter = -1;
                continue;
            }
        }
        if (isSchemeCharacter(c)) {
            if (run < 0)
                run = i;
            if (letter < 0 && isAsciiLetter(c))
                letter = i;
        } else {
            run = letter = -1;
        }
        step(i, c);
    }
    end(size);
    return std::move(m_ranges);
}

bool UriScanner::mayBegin() const
{
    switch (m_part) {
    case Part::None:
    case Part::Path:
    case Part::Fragment:
        return true;
    case Part::Query:
        return !m_secretValue;
    default:
        // ":" has its own meaning there.
        return false;
    }
}

void UriScanner::step(int at, char16_t c)
{
    switch (m_part) {
    case Part::None:
        break;
    case Part::Authority:
        if (c == '/' || c == '?' || c == '#' || endsUri(QChar(c))) {
            endAuthority();
            m_part = c == '/' ? Part::Path
                : c == '?'    ? Part::Query
                : c == '#'    ? Part::Fragment
                              : Part::None;
            if (m_part == Part::Query)
                beginParameter(at + 1);
        } else if (c == '@') {
            m_at = at;
        } else if (c == ':' && m_colon < 0) {
            m_colon = at;
        } else if ((c == '[' || c == ']') && m_bracket < 0) {
            m_bracket = at;
        }
        break;
    case Part::Path:
        if (c == '?') {
            m_part = Part::Query;
            beginParameter(at + 1);
        } else if (c == '#') {
            m_part = Part::Fragment;
        } else if (endsUri(QChar(c))) {
            m_part = Part::None;
        }
        break;
    case Part::Query:
        if (c == '&' || c == '#' || endsUri(QChar(c))) {
            endParameter(at);
            if (c == '&')
                beginParameter(at + 1);
            else
                m_part = c == '#' ? Part::Fragment : Part::None;
        } else if (c == '=' && m_equals < 0) {
            m_equals = at;
            m_secretValue = isSecretKey(m_text.mid(m_parameter, at - m_parameter).toString());
        }
        break;
    case Part::Fragment:
        if (endsUri(QChar(c)))
            m_part = Part::None;
        break;
    case Part::SipUser:
        // A user without a password, or no userinfo: nothing to withhold.
        if (c == ':' && at > m_user) {
            m_colon = at;
            m_part = Part::SipPassword;
        } else if (!isSipUserCharacter(c)) {
            m_part = Part::None;
        }
        break;
    case Part::SipPassword:
        // An empty password withholds nothing ("sip:robot:@pbx" stays whole).
        if (c == '@' && at > m_colon + 1)
            drop(m_colon, at);
        if (!isSipPasswordCharacter(c))
            m_part = Part::None;
        break;
    }
}

void UriScanner::end(int at)
{
    if (m_part == Part::Authority)
        endAuthority();
    else if (m_part == Part::Query)
        endParameter(at);
    m_part = Part::None;
}

void UriScanner::endAuthority()
{
    // The ":" and the password, when the userinfo has a password; a bracket belongs to a host
    // ("[::1]:80@x" has no userinfo).
    if (m_at >= 0 && m_colon >= 0 && m_colon + 1 < m_at && (m_bracket < 0 || m_bracket > m_at))
        drop(m_colon, m_at);
}

void UriScanner::beginParameter(int at)
{
    m_parameter = at;
    m_equals = -1;
    m_secretValue = false;
}

void UriScanner::endParameter(int at)
{
    if (m_secretValue)
        drop(m_equals + 1, at);
}

void UriScanner::drop(int first, int last)
{
    if (last > first)
        m_ranges.emplace_back(first, last);
}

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
    const Ranges uris = UriScanner(*text).scan();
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
