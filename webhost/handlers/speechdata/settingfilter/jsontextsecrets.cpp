/*
 * Reads a text as strict JSON by recursive descent over a string view. When asked, it records
 * edits that leave out secrets: it cuts members whose keys isSecretKey names, together with their
 * comma, and passes string values to withholdInText, which cuts their secret parts in place or
 * rewrites them. isJsonText only checks the form. withhold runs the same read with a place and a
 * WithheldSecrets to fill, and text() then applies the recorded edits to a copy. Every reader
 * shares the position m_at and the edit list, advances m_at past what it accepts, and returns
 * false on any malformed input.
 */
#include "jsontextsecrets.h"

#include "passwordforms.h"
#include "secretplace.h"
#include "settingsecrets.h"
#include "withheldsecrets.h"

namespace kandril {

namespace {

bool isDigit(QChar c)
{
    // Only ASCII digits count; other Unicode digits that QChar::isDigit accepts do not.
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

int hexValue(QChar c)
{
    const char16_t unit = c.unicode();
    if (unit >= '0' && unit <= '9')
        return unit - '0';
    if (unit >= 'a' && unit <= 'f')
        return unit - 'a' + 10;
    if (unit >= 'A' && unit <= 'F')
        return unit - 'A' + 10;
    return -1;
}

QString escape(char16_t unit)
{
    return QStringLiteral("\\u%1").arg(int(unit), 4, 16, QLatin1Char('0'));
}

// A text as a JSON string: quotes, backslashes and control characters escaped, and a
// surrogate without its pair, so that the page reads back the same text. Runs of characters
// that need no escape are copied whole.
QString jsonString(QStringView text)
{
    QString json;
    json.reserve(text.size() + 2);
    json += QLatin1Char('"');
    // run is the start of units not yet copied. Each escape copies them and moves run past the
    // escaped unit: for a"b, it copies a, adds \", and copies b at the end, giving "a\"b".
    int run = 0;
    for (int i = 0; i < text.size(); ++i) {
        const char16_t unit = text.at(i).unicode();
        if (unit >= 0x20 && unit != '"' && unit != '\\' && !QChar::isSurrogate(unit))
            continue;
        // A high surrogate followed by a low one is a valid pair and stays in the run; i skips the
        // low one so it is not treated as lone.
        if (QChar::isHighSurrogate(unit) && i + 1 < text.size()
            && text.at(i + 1).isLowSurrogate()) {
            ++i;
            continue;
        }
        json += text.mid(run, i - run);
        run = i + 1;
        switch (unit) {
        case '"':
            json += QLatin1String("\\\"");
            break;
        case '\\':
            json += QLatin1String("\\\\");
            break;
        case '\b':
            json += QLatin1String("\\b");
            break;
        case '\f':
            json += QLatin1String("\\f");
            break;
        case '\n':
            json += QLatin1String("\\n");
            break;
        case '\r':
            json += QLatin1String("\\r");
            break;
        case '\t':
            json += QLatin1String("\\t");
            break;
        default:
            // Another control character, or a surrogate without its pair.
            json += escape(unit);
        }
    }
    json += text.mid(run);
    json += QLatin1Char('"');
    return json;
}

} // namespace

inline void JsonTextSecrets::skipWhiteSpace()
{
    // Only the four JSON white-space characters are skipped; a no-break space, for example, stops
    // here and then fails the expected token.
    while (m_at < m_text.size()) {
        const char16_t unit = m_text.at(m_at).unicode();
        if (unit != ' ' && unit != '\t' && unit != '\n' && unit != '\r')
            return;
        ++m_at;
    }
}

inline bool JsonTextSecrets::next(char c)
{
    // On a mismatch, m_at is left past the white space, which later reads would skip anyway.
    skipWhiteSpace();
    if (m_at == m_text.size() || m_text.at(m_at) != QLatin1Char(c))
        return false;
    ++m_at;
    return true;
}

JsonTextSecrets::JsonTextSecrets(QStringView text, TextNesting nesting)
    : m_text(text)
    , m_nesting(nesting)
{ }

bool JsonTextSecrets::isJsonText()
{
    // The same read with no place, so no edits or entries are recorded.
    return read(nullptr);
}

bool JsonTextSecrets::withhold(const SecretPlace &place, WithheldSecrets *withheld)
{
    m_withheld = withheld;
    // m_withheld is set only for this read, and the edits start empty, so each call reports its
    // own result.
    m_edits.clear();
    read(&place);
    m_withheld = nullptr;
    // Returns true when anything was cut or rewritten.
    return !m_edits.empty();
}

QString JsonTextSecrets::text() const
{
    QString text;
    text.reserve(m_text.size());
    int copied = 0;
    // Edits are applied in the order read pushed them, which follows the text. For example, in
    // {"a":1,"pw":2} where pw names a secret, the edit {6, 13, empty} gives {"a":1}.
    for (const Edit &edit : m_edits) {
        text += m_text.mid(copied, edit.first - copied);
        text += edit.replacement;
        copied = edit.last;
    }
    text += m_text.mid(copied);
    return text;
}

// Reads the whole text; withholds only when given the place (and withheld), so that only a
// text known to be JSON is read for its secrets.
bool JsonTextSecrets::read(const SecretPlace *place)
{
    m_at = 0;
    // A leading byte order mark is skipped, so a text saved with one still counts as JSON.
    if (!m_text.isEmpty() && m_text.at(0) == QChar(0xfeff))
        ++m_at;
    skipWhiteSpace();
    // Only an object or an array counts; a bare string, number or word is not taken as JSON text.
    if (m_at == m_text.size()
        || (m_text.at(m_at) != QLatin1Char('{') && m_text.at(m_at) != QLatin1Char('[')))
        return false;
    static const QString noKey;
    // Without a place, a place with an empty key is passed and kept is false, so the read only
    // checks the form.
    static const SecretPlace none(noKey);
    // Depth starts at the containers the text is already nested in, so enclosing texts count
    // toward maximumJsonDepth.
    if (!value(place ? *place : none, place != nullptr, m_nesting.containers))
        return false;
    skipWhiteSpace();
    // Trailing text that is not white space, as in {} x, means the text is not JSON.
    return m_at == m_text.size();
}

bool JsonTextSecrets::value(const SecretPlace &place, bool kept, int depth)
{
    skipWhiteSpace();
    if (m_at == m_text.size())
        return false;
    const QChar first = m_text.at(m_at);
    if (first == QLatin1Char('{') || first == QLatin1Char('[')) {
        // Beyond maximumJsonDepth the text is refused rather than read deeper, which bounds the
        // recursion.
        if (depth >= maximumJsonDepth)
            return false;
        return first == QLatin1Char('{') ? object(place, kept, depth + 1)
                                         : array(place, kept, depth + 1);
    }
    if (first == QLatin1Char('"')) {
        // Outside a kept place, or in a check-only read, the string is only skipped.
        if (!kept || !m_withheld)
            return string(nullptr);
        const int start = m_at;
        QString decoded;
        QStringView text;
        if (!string(&decoded, &text))
            return false;
        QString rewritten;
        TextRanges places;
        // The string's text is searched one text level deeper at this container depth; when
        // withholdInText returns false, the string stays as written.
        if (!withholdInText(
                text, place, m_withheld, {m_nesting.texts + 1, depth}, &rewritten, &places))
            return true;
        // With no places, rewritten replaces the whole quoted string, re-escaped. Without escapes,
        // places map one past the quote: for "ab" starting at 10, the range (1, 2) cuts position
        // 12, the b.
        if (places.isEmpty()) {
            m_edits.push_back({start, m_at, jsonString(rewritten)});
        } else if (decoded.isNull()) {
            // A string without escapes stands in the JSON text as it reads: its places are left
            // out where they stand.
            for (const std::pair<int, int> &range : places)
                m_edits.push_back({start + 1 + range.first, start + 1 + range.second, QString()});
        } else {
            // With escapes, the places are offsets into the decoded text, which do not match the
            // JSON text, so the string is rebuilt without them and re-escaped.
            m_edits.push_back({start, m_at, jsonString(withPlacesLeftOut(text, places))});
        }
        return true;
    }
    if (first == QLatin1Char('t'))
        return word("true");
    if (first == QLatin1Char('f'))
        return word("false");
    if (first == QLatin1Char('n'))
        return word("null");
    // Anything else must be a number, so a stray character fails there.
    return number();
}

bool JsonTextSecrets::object(const SecretPlace &place, bool kept, int depth)
{
    ++m_at;
    if (next('}'))
        return true;
    // keptBefore tells whether a kept member has been met. previousEnd is where the last value
    // ended, which is where the comma after it starts.
    bool keptBefore = false;
    int previousEnd = -1;
    for (int index = 0;; ++index) {
        skipWhiteSpace();
        const int start = m_at;
        if (m_at == m_text.size() || m_text.at(m_at) != QLatin1Char('"'))
            return false;
        const bool reading = kept && m_withheld;
        QString key;
        // The key is decoded only when secrets are looked for; a check-only read just skips over
        // it.
        if (!string(reading ? &key : nullptr) || !next(':'))
            return false;
        const bool secret = reading && isSecretKey(key);
        // For example, in {"pw":1,"a":2} with pw secret, the first edit cuts "pw":1 and this one
        // cuts the comma up to "a", leaving {"a":2}.
        if (reading && !secret && !keptBefore) {
            // The first member kept goes without the "," before it.
            if (index > 0)
                m_edits.push_back({previousEnd, start, QString()});
            keptBefore = true;
        }
        const SecretPlace member(place, key);
        // A secret member's value is read with kept false: the whole member is cut, so nothing
        // inside it is searched.
        if (!value(member, kept && !secret, depth))
            return false;
        if (secret) {
            m_withheld->addEntry(member);
            // With the "," before it, or for the first member the one after it (left out with
            // the next member kept).
            m_edits.push_back({index > 0 ? previousEnd : start, m_at, QString()});
        }
        previousEnd = m_at;
        if (next('}'))
            return true;
        if (!next(','))
            return false;
    }
}

bool JsonTextSecrets::array(const SecretPlace &place, bool kept, int depth)
{
    ++m_at;
    if (next(']'))
        return true;
    for (int index = 0;; ++index) {
        // Each element gets the array's place extended by its index; elements are never cut, only
        // their strings are searched.
        if (!value(SecretPlace(place, index), kept, depth))
            return false;
        if (next(']'))
            return true;
        if (!next(','))
            return false;
    }
}

bool JsonTextSecrets::string(QString *decoded, QStringView *view)
{
    const int size = int(m_text.size());
    // run marks units not yet appended to decoded. decoded stays null until the first escape, so a
    // null result means the string had none.
    int run = ++m_at;
    while (m_at < size) {
        const char16_t unit = m_text.at(m_at).unicode();
        if (unit == '"') {
            // Without escapes, the result points into m_text without a copy, so it is valid only
            // while the viewed text lives.
            if (decoded && decoded->isNull()) {
                // Without escapes, the text itself, read where it stands.
                const QStringView raw = m_text.mid(run, m_at - run);
                if (view)
                    *view = raw;
                else
                    *decoded = QString::fromRawData(raw.data(), int(raw.size()));
            } else if (decoded) {
                decoded->append(m_text.data() + run, m_at - run);
                if (view)
                    *view = *decoded;
            }
            ++m_at;
            return true;
        }
        // A control character unescaped is taken, as Qt's reader takes it (RFC 8259 lets a
        // reader take more than JSON): a hand-written value often holds a tab or a line break.
        if (unit != '\\') {
            ++m_at;
            continue;
        }
        if (decoded) {
            // The first escape turns decoded from null into empty, which marks that the string had
            // escapes.
            if (decoded->isNull())
                *decoded = QLatin1String("");
            decoded->append(m_text.data() + run, m_at - run);
        }
        if (m_at + 1 == size)
            return false;
        const char16_t escaped = m_text.at(m_at + 1).unicode();
        char16_t character = 0;
        int length = 2;
        switch (escaped) {
        case '"':
        case '\\':
        case '/':
            character = escaped;
            break;
        case 'b':
            character = '\b';
            break;
        case 'f':
            character = '\f';
            break;
        case 'n':
            character = '\n';
            break;
        case 'r':
            character = '\r';
            break;
        case 't':
            character = '\t';
            break;
        case 'u':
            if (m_at + 6 > size)
                return false;
            for (int i = m_at + 2; i < m_at + 6; ++i) {
                const int digit = hexValue(m_text.at(i));
                if (digit < 0)
                    return false;
                character = char16_t(character * 16 + digit);
            }
            length = 6;
            break;
        default:
            // Any other escape is not JSON, so the string fails.
            return false;
        }
        if (decoded)
            decoded->append(QChar(character));
        m_at += length;
        run = m_at;
    }
    // The end came before a closing quote.
    return false;
}

bool JsonTextSecrets::number()
{
    const int size = int(m_text.size());
    const auto digits = [&] {
        const int start = m_at;
        while (m_at < size && isDigit(m_text.at(m_at)))
            ++m_at;
        return m_at > start;
    };
    // Follows the JSON number grammar: -0.5e+3 passes, while +1, .5 and 1. fail. In 01 only the 0
    // is read, and the 1 then fails the caller's check for a comma or a bracket.
    if (m_at < size && m_text.at(m_at) == QLatin1Char('-'))
        ++m_at;
    if (m_at < size && m_text.at(m_at) == QLatin1Char('0'))
        ++m_at;
    else if (!digits())
        return false;
    if (m_at < size && m_text.at(m_at) == QLatin1Char('.')) {
        ++m_at;
        if (!digits())
            return false;
    }
    if (m_at < size
        && (m_text.at(m_at) == QLatin1Char('e') || m_text.at(m_at) == QLatin1Char('E'))) {
        ++m_at;
        if (m_at < size
            && (m_text.at(m_at) == QLatin1Char('+') || m_text.at(m_at) == QLatin1Char('-')))
            ++m_at;
        if (!digits())
            return false;
    }
    return true;
}

bool JsonTextSecrets::word(const char *word)
{
    // Compares unit by unit, so tru at the end or True fails; text after the word, as in truex, is
    // left for the caller to refuse.
    for (; *word; ++word, ++m_at) {
        if (m_at == m_text.size() || m_text.at(m_at) != QLatin1Char(*word))
            return false;
    }
    return true;
}

} // namespace kandril
