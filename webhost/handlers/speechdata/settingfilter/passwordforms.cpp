#include "passwordforms.h"

#include "pairkeys.h"
#include "uripasswords.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace kandril {

namespace {

using Ranges = TextRanges;

bool isInlineBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

// Where a quoted ('...' or "...", a backslash escaping the next character and a doubled
// quote standing for one) or braced ({...}, "}}" standing for "}") run that begins at the
// position ends: after its closing quote or brace, or at last when it has none; -1 when none
// begins there.
int quotedEnd(QStringView text, int at, int last)
{
    const QChar first = text.at(at);
    const bool braced = first == QLatin1Char('{');
    if (!braced && first != QLatin1Char('"') && first != QLatin1Char('\''))
        return -1;
    const QChar closing = braced ? QChar(QLatin1Char('}')) : first;
    for (int i = at + 1; i < last; ++i) {
        if (!braced && text.at(i) == QLatin1Char('\\')) {
            ++i;
        } else if (text.at(i) == closing) {
            if (i + 1 < last && text.at(i + 1) == closing)
                ++i;
            else
                return i + 1;
        }
    }
    return last;
}

/*
 * Whether the "=" at the position is an operator's, not a pair's: "!=", "<=" and ">=" after a
 * key, and "==" or "=>" after a blank ("if (key == value)", "'user' => $user"). Written
 * without a blank, "password==x" is a pair whose value begins with "=", as a generated
 * password may.
 */
bool isOperator(QStringView text, int keyEnd, int equals, int last)
{
    const QChar beforeEquals = text.at(keyEnd - 1);
    if (beforeEquals == QLatin1Char('!') || beforeEquals == QLatin1Char('<')
        || beforeEquals == QLatin1Char('>'))
        return true;
    return equals > keyEnd && equals + 1 < last
        && (text.at(equals + 1) == QLatin1Char('=') || text.at(equals + 1) == QLatin1Char('>'));
}

// Where a word or an unquoted value that begins at the position ends: at the next ";" or blank.
int wordEnd(QStringView text, int at, int last)
{
    while (at < last && text.at(at) != QLatin1Char(';') && !text.at(at).isSpace())
        ++at;
    return at;
}

/*
 * The values of the password pairs of a text, read forwards once, pair by pair. A quoted run
 * that is no password's value, a pair's ("connectionString="...;Password=...;"") or a word's
 * ('psql "host=db password=..."'), is read as a text of its own, once: what stands quoted
 * within it is not read again.
 */
class PairScanner
{
public:
    explicit PairScanner(QStringView text)
        : m_text(text)
    { }

    Ranges scan()
    {
        read(0, int(m_text.size()), false);
        return std::move(m_ranges);
    }

private:
    void read(int first, int last, bool quoted);
    // Reads a quoted run from the position, ending at end, as a text of its own.
    void readQuoted(int at, int end, bool quoted);

    const QStringView m_text;
    Ranges m_ranges;
};

void PairScanner::readQuoted(int at, int end, bool quoted)
{
    if (quoted)
        return;
    const QChar opening = m_text.at(at);
    const bool closed = end - at >= 2
        && m_text.at(end - 1) == (opening == QLatin1Char('{') ? QChar(QLatin1Char('}')) : opening);
    read(at + 1, closed ? end - 1 : end, true);
}

void PairScanner::read(int first, int last, bool quoted)
{
    // Whether the last character that is no blank before the key is a ";".
    bool afterSemicolon = false;
    int i = first;
    while (i < last) {
        const QChar c = m_text.at(i);
        if (c == QLatin1Char(';')) {
            afterSemicolon = true;
            ++i;
            continue;
        }
        if (c.isSpace()) {
            ++i;
            continue;
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            // A quoted word.
            const int end = quotedEnd(m_text, i, last);
            readQuoted(i, end, quoted);
            afterSemicolon = false;
            i = wordEnd(m_text, end, last);
            continue;
        }
        int keyEnd = i;
        while (keyEnd < last && m_text.at(keyEnd) != QLatin1Char('=')
            && m_text.at(keyEnd) != QLatin1Char(';') && !m_text.at(keyEnd).isSpace())
            ++keyEnd;
        int equals = keyEnd;
        while (equals < last && isInlineBlank(m_text.at(equals)))
            ++equals;
        if (keyEnd == i || equals == last || m_text.at(equals) != QLatin1Char('=')
            || isOperator(m_text, keyEnd, equals, last)) {
            // No pair: a word, or the rest of one, up to the next blank or ";".
            afterSemicolon = false;
            i = keyEnd == i ? wordEnd(m_text, keyEnd, last) : keyEnd;
            continue;
        }
        int value = equals + 1;
        while (value < last && isInlineBlank(m_text.at(value)))
            ++value;
        const int quotedValue = value < last ? quotedEnd(m_text, value, last) : -1;
        const int end = quotedValue >= 0 ? quotedValue : wordEnd(m_text, value, last);
        const QStringView key = m_text.mid(i, keyEnd - i);
        bool secret = false;
        // A query's name is read with its URI ("https://api.example/?token=..."): its value
        // ends at "&".
        const bool inUri = std::any_of(key.cbegin(), key.cend(), [](QChar k) {
            return k == QLatin1Char('?') || k == QLatin1Char('&') || k == QLatin1Char('/');
        });
        switch (inUri ? PairKey::Ordinary : pairKey(key, KeyPlace::TextPair)) {
        case PairKey::Ordinary:
            break;
        case PairKey::Secret:
            secret = true;
            break;
        case PairKey::WorkingDirectory: {
            // ODBC's password among pairs separated by ";" only: "PWD=/home/robot
            // HOME=/home/robot" is the shell's.
            int next = end;
            while (next < last && isInlineBlank(m_text.at(next)))
                ++next;
            secret = afterSemicolon || (next < last && m_text.at(next) == QLatin1Char(';'));
            break;
        }
        }
        if (secret && end > value)
            m_ranges.append({value, end});
        else if (quotedValue >= 0)
            readQuoted(value, end, quoted);
        afterSemicolon = false;
        // What follows a closing quote up to the next blank or ";" is no key.
        i = wordEnd(m_text, end, last);
    }
}

/*
 * The bodies of the PEM private keys of a text (RFC 7468), and of OpenPGP's armored ones (RFC
 * 4880): what stands between a line "-----BEGIN ... PRIVATE KEY-----" ("RSA PRIVATE KEY",
 * "OPENSSH PRIVATE KEY"...) or "-----BEGIN PGP PRIVATE KEY BLOCK-----" and its
 * "-----END ...-----" line, or the text's end where none follows. The two lines stay.
 */
Ranges privateKeyBodies(QStringView text)
{
    static const QLatin1String begin("-----BEGIN ");
    static const QLatin1String end("-----END ");
    static const QLatin1String dashes("-----");
    static const QLatin1String privateKey("PRIVATE KEY");
    static const QLatin1String pgpPrivateKey("PGP PRIVATE KEY BLOCK");
    Ranges ranges;
    int at = 0;
    while ((at = int(text.indexOf(begin, at))) >= 0) {
        const int label = at + int(begin.size());
        int close = label;
        while (close < text.size() && text.at(close) != QLatin1Char('\n')
            && text.at(close) != QLatin1Char('-'))
            ++close;
        at = close;
        const QStringView name = text.mid(label, close - label);
        if (!text.mid(close).startsWith(dashes)
            || (!name.endsWith(privateKey) && name != pgpPrivateKey))
            continue;
        // The line break after the BEGIN line stays with it.
        int body = close + int(dashes.size());
        if (body < text.size() && text.at(body) == QLatin1Char('\r'))
            ++body;
        if (body < text.size() && text.at(body) == QLatin1Char('\n'))
            ++body;
        const int bodyEnd = int(text.indexOf(end, body));
        ranges.append({body, bodyEnd < 0 ? int(text.size()) : bodyEnd});
        if (bodyEnd < 0)
            break;
        at = bodyEnd + int(end.size());
    }
    return ranges;
}

} // namespace

TextRanges passwordPlaces(QStringView text)
{
    // A URI has its scheme's ":", a pair its "=": a short text without them costs no more.
    const Ranges lists[] {text.contains(QLatin1Char(':')) ? uriPasswords(text) : Ranges(),
        text.contains(QLatin1Char('=')) ? PairScanner(text).scan() : Ranges(),
        privateKeyBodies(text)};
    // The lists taken in order of their places' starts; where places overlap, their union.
    int next[std::size(lists)] {};
    Ranges places;
    for (;;) {
        int list = -1;
        for (int i = 0; i < int(std::size(lists)); ++i) {
            if (next[i] < lists[i].size()
                && (list < 0 || lists[i].at(next[i]).first < lists[list].at(next[list]).first))
                list = i;
        }
        if (list < 0)
            return places;
        const std::pair<int, int> &range = lists[list].at(next[list]++);
        if (!places.isEmpty() && range.first <= places.last().second)
            places.last().second = qMax(places.last().second, range.second);
        else
            places.append(range);
    }
}

QString withPlacesLeftOut(QStringView text, const TextRanges &places)
{
    QString kept;
    kept.reserve(int(text.size()));
    int copied = 0;
    for (const std::pair<int, int> &range : places) {
        kept += text.mid(copied, range.first - copied);
        copied = range.second;
    }
    kept += text.mid(copied);
    return kept;
}

} // namespace kandril
