#include "uripasswords.h"

#include "pairkeys.h"

#include <QByteArray>
#include <QString>

namespace kandril {

namespace {

bool isAsciiLetter(char16_t c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isDigit(char16_t c)
{
    return c >= '0' && c <= '9';
}

bool isAsciiLetterOrDigit(char16_t c)
{
    return isAsciiLetter(c) || isDigit(c);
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

bool isBlankOrControl(QChar c)
{
    const char16_t unit = c.unicode();
    if (unit < 0x80)
        return unit <= 0x20 || unit == 0x7f;
    // The control characters beyond ASCII are these.
    return unit <= 0x9f || c.isSpace();
}

// A character RFC 3986 leaves out of every URI.
bool isLeftOut(char16_t c)
{
    switch (c) {
    case '"':
    case '<':
    case '>':
    case '\\':
    case '^':
    case '`':
    case '{':
    case '|':
    case '}':
        return true;
    default:
        return false;
    }
}

// Where a path, query or fragment ends.
bool endsUri(QChar c)
{
    return isBlankOrControl(c) || isLeftOut(c.unicode());
}

// The character at the position; the second half of a surrogate pair gives its first's.
uint characterAt(QStringView text, int at)
{
    const char16_t c = text.at(at).unicode();
    if (QChar::isHighSurrogate(c) && at + 1 < text.size() && text.at(at + 1).isLowSurrogate())
        return QChar::surrogateToUcs4(c, text.at(at + 1).unicode());
    if (QChar::isLowSurrogate(c) && at > 0 && text.at(at - 1).isHighSurrogate())
        return QChar::surrogateToUcs4(text.at(at - 1).unicode(), c);
    return c;
}

// A letter, digit or mark, beyond ASCII too.
bool isWordCharacter(QStringView text, int at)
{
    const uint character = characterAt(text, at);
    return QChar::isLetterOrNumber(character) || QChar::isMark(character);
}

/*
 * A letter of a script written without blanks between words: Han, Kana and Thai. Chinese,
 * Japanese and Thai text goes on right after a link, and a host's label is written in one
 * script, so that such a letter right after an ASCII label or a port is the text's own
 * ("官网https://shop.example.cn邮箱:info@shop.example.cn").
 */
bool isUnspacedScriptLetter(QStringView text, int at)
{
    if (text.at(at).unicode() < 0x80)
        return false;
    const uint character = characterAt(text, at);
    if (!QChar::isLetter(character))
        return false;
    switch (QChar::script(character)) {
    case QChar::Script_Han:
    case QChar::Script_Hiragana:
    case QChar::Script_Katakana:
    case QChar::Script_Thai:
        return true;
    default:
        return false;
    }
}

// RFC 3986's unreserved marks, and the sub-delimiters a password holds as a user name does:
// after a port's digits they go on with a password ("postgres://app:2024!Winter@db"), where the
// other punctuation ends the host.
bool continuesPassword(char16_t c)
{
    return isOneOf(c, "-._~!$*+=%");
}

/*
 * Punctuation that running text puts right after a link, and no host holds: a character RFC
 * 3986 leaves out ("\" only where browsers end a host at it), a bracket outside an IPv6
 * literal, a list's "," or ";", parentheses, "&" and "'", and any character beyond ASCII that
 * is no letter, digit or mark ("，", "。", "）", "،", a symbol). "+", "=", "$", "!", "*", "~"
 * and "%" stay: a user name holds them ("john+kiosk", "HOST$").
 */
bool isTextPunctuation(QStringView text, int at, bool special)
{
    const char16_t c = text.at(at).unicode();
    if (c < 0x80)
        return c == '\\' ? special : isLeftOut(c) || isOneOf(c, "[](),;&'");
    return !isWordCharacter(text, at);
}

// The highest port a URL may name.
constexpr int highestPort = 65535;

// Whether a query parameter's name names a secret, read as it means: percent-decoded
// ("pass%77ord" is "password").
bool isSecretName(QStringView name)
{
    if (!name.contains(QLatin1Char('%')))
        return pairKey(name, KeyPlace::QueryName) == PairKey::Secret;
    const QString decoded = QString::fromUtf8(QByteArray::fromPercentEncoding(name.toUtf8()));
    return pairKey(decoded, KeyPlace::QueryName) == PairKey::Secret;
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

// Whether the scheme is the name, in any case.
bool isScheme(QStringView scheme, const char *name)
{
    return scheme.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

bool isSipScheme(QStringView scheme)
{
    return isScheme(scheme, "sip") || isScheme(scheme, "sips");
}

// The schemes browsers read with any number of "/" or "\" after the ":". "file" is one of
// them too, but its URLs carry no user or password there, and "File:" is a label in text.
bool isSlashFreeScheme(QStringView scheme)
{
    return isScheme(scheme, "http") || isScheme(scheme, "https") || isScheme(scheme, "ftp")
        || isScheme(scheme, "ws") || isScheme(scheme, "wss");
}

// The URIs of a text, read forwards once: one part of one URI at a time.
class UriScanner
{
public:
    explicit UriScanner(QStringView text)
        : m_text(text)
    { }

    TextRanges scan();

private:
    enum class Part { None, Authority, Path, Query, Fragment, SipUser, SipPassword };

    // Begins a new URI at the scheme's ":" when one begins there; the position after it.
    int begin(int colon, int scheme);
    void step(int at, char16_t c);
    void stepAuthority(int at, char16_t c);
    // Whether a scheme, followed by "//" or not, may begin a new URI in the part being read.
    bool mayBegin(bool slashes) const;
    void beginAuthority(int at, bool special);
    // Ends the authority as a host where one stands before the character read; else what was
    // read is a userinfo's.
    void endHost(bool hostBefore);
    // Reads the character as a host would have it.
    void readHost(int at, char16_t c);
    // Ends the URI being read at the position.
    void end(int at);
    void endAuthority();
    void beginParameter(int at);
    void endParameter(int at);
    void drop(int first, int last);

    const QStringView m_text;
    TextRanges m_ranges;
    Part m_part = Part::None;

    // The authority: its first ":" and last "@", and how what stands in it so far reads.
    int m_colon = -1;
    int m_at = -1;
    // http, https, ftp, ws, wss or file, whose authority "\" ends as it ends a host.
    bool m_special = false;
    // How what stands in it from m_hostStart on reads: as a host (a name or address, an IPv6
    // literal in brackets, or such a literal and what follows it) and a port, or not.
    enum class HostPart { Name, Literal, AfterLiteral, Port, None };
    HostPart m_hostPart = HostPart::Name;
    // The host began with an IPv6 literal; its name so far holds a ".".
    bool m_literal = false;
    bool m_hostDot = false;
    // Where a host would begin: the authority's start, or just after an "@".
    int m_hostStart = 0;
    // Where the port begins, and its number so far.
    int m_port = 0;
    int m_portNumber = 0;
    // Ended as a host: what follows is no userinfo, and a URI may begin in it.
    bool m_hostOnly = false;

    // Where the SIP user begins.
    int m_user = 0;
    // The query's parameter being read: where it begins, its "=", and whether its name is
    // a secret's.
    int m_parameter = 0;
    int m_equals = -1;
    bool m_secretValue = false;
};

TextRanges UriScanner::scan()
{
    const int size = int(m_text.size());
    // The run of scheme characters before the position, and whether it holds a letter.
    int run = -1;
    bool letter = false;
    for (int i = 0; i < size; ++i) {
        const char16_t c = m_text.at(i).unicode();
        if (c == ':' && letter) {
            const int next = begin(i, run);
            if (next > i) {
                i = next - 1;
                run = -1;
                letter = false;
                continue;
            }
        }
        if (isSchemeCharacter(c)) {
            if (run < 0)
                run = i;
            letter = letter || isAsciiLetter(c);
        } else {
            run = -1;
            letter = false;
        }
        if (m_part != Part::None)
            step(i, c);
    }
    end(size);
    return std::move(m_ranges);
}

int UriScanner::begin(int colon, int scheme)
{
    const int size = int(m_text.size());
    const auto isSlash = [this](int at) { return m_text.at(at) == QLatin1Char('/'); };
    const bool slashes = colon + 2 < size && isSlash(colon + 1) && isSlash(colon + 2);
    if (!mayBegin(slashes))
        return colon;
    const QStringView name = m_text.mid(scheme, colon - scheme);
    // The schemes named below have two to five letters.
    const bool named = name.size() >= 2 && name.size() <= 5;
    if (named && isSlashFreeScheme(name)) {
        int at = colon + 1;
        while (at < size && (isSlash(at) || m_text.at(at) == QLatin1Char('\\')))
            ++at;
        end(scheme);
        beginAuthority(at, true);
        return at;
    }
    if (slashes) {
        end(scheme);
        beginAuthority(colon + 3, named && isScheme(name, "file"));
        return colon + 3;
    }
    if (named && isSipScheme(name)) {
        end(scheme);
        m_part = Part::SipUser;
        m_user = colon + 1;
        return colon + 1;
    }
    return colon;
}

bool UriScanner::mayBegin(bool slashes) const
{
    switch (m_part) {
    case Part::None:
    case Part::Path:
    case Part::Fragment:
        return true;
    case Part::Authority:
        // No authority holds "//": a scheme and "//" in one end it and begin another URI (a
        // list of URIs). After a host, the text is the text's own.
        return slashes || m_hostOnly;
    case Part::Query:
        return !m_secretValue;
    default:
        // ":" has its own meaning there.
        return false;
    }
}

void UriScanner::beginAuthority(int at, bool special)
{
    m_part = Part::Authority;
    m_colon = m_at = -1;
    m_special = special;
    m_hostPart = HostPart::Name;
    m_hostOnly = m_literal = m_hostDot = false;
    m_hostStart = at;
    m_port = m_portNumber = 0;
}

void UriScanner::step(int at, char16_t c)
{
    switch (m_part) {
    case Part::None:
        break;
    case Part::Authority:
        stepAuthority(at, c);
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
            m_secretValue = isSecretName(m_text.mid(m_parameter, at - m_parameter));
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

/*
 * The authority ends only at "/", "?", "#", a blank or a control character, and its userinfo
 * is what stands before its last "@": a password holds any other character, as browsers read
 * it. Where what stands in it so far reads as a host, a host and a port, or an IPv6 literal
 * and a port, punctuation that no host holds ends it as a host: text after a host, as in
 * "https://shop.example:8443,09:00,info@shop.example" or "[Cam](http://10.0.0.5:8080)[Mail]
 * (mailto:ops@x.example)", is the text's own. Right after the ":", where the port would have
 * its digits, or where no host stands before it, the same character begins a password or a
 * user name ("amqp://robot:,s3cret@mq", "redis://:^s3cret@cache").
 */
void UriScanner::stepAuthority(int at, char16_t c)
{
    if (c == '/' || c == '?' || c == '#' || isBlankOrControl(QChar(c))) {
        endAuthority();
        m_part = c == '/' ? Part::Path
            : c == '?'    ? Part::Query
            : c == '#'    ? Part::Fragment
                          : Part::None;
        if (m_part == Part::Query)
            beginParameter(at + 1);
        return;
    }
    if (m_hostOnly)
        return;
    if (c == '@')
        m_at = at;
    else if (c == ':' && m_colon < 0)
        m_colon = at;
    readHost(at, c);
    // A host begins anew after an "@", unless the authority ended as one there.
    if (c == '@') {
        m_hostStart = at + 1;
        m_hostDot = false;
    }
}

void UriScanner::readHost(int at, char16_t c)
{
    switch (m_hostPart) {
    case HostPart::Name:
        if (c == '[' && at == m_hostStart) {
            m_hostPart = HostPart::Literal;
            m_literal = true;
        } else if (c == ':') {
            m_hostPart = HostPart::Port;
            m_port = at + 1;
        } else if (isTextPunctuation(m_text, at, m_special)) {
            endHost(at > m_hostStart);
        } else if (c == '.') {
            m_hostDot = true;
        } else if (m_hostDot && isAsciiLetterOrDigit(m_text.at(at - 1).unicode())
            && isUnspacedScriptLetter(m_text, at)) {
            // A label that turns from ASCII into Han, Kana or Thai has ended: a domain's name
            // (it has a ".") followed by a word. A first label may still be a user's name
            // ("yoshi𠮷").
            endHost(true);
        }
        break;
    case HostPart::Literal:
        if (c == ']')
            m_hostPart = HostPart::AfterLiteral;
        break;
    case HostPart::AfterLiteral:
        // Only a port follows a literal in a host; no user name is one.
        if (c == ':') {
            m_hostPart = HostPart::Port;
            m_port = at + 1;
        } else {
            endHost(true);
        }
        break;
    case HostPart::Port:
        if (isDigit(c)) {
            m_portNumber = qMin(m_portNumber * 10 + (c - '0'), highestPort + 1);
            if (m_portNumber > highestPort)
                m_hostPart = HostPart::None;
        } else if (at == m_port) {
            // Where the digits would be, a character begins a password; but "\" ends an
            // authority where browsers end it ("file://C:\Data").
            endHost(c == '\\' && m_special && m_port - 1 > m_hostStart);
        } else if ((isWordCharacter(m_text, at) && !isUnspacedScriptLetter(m_text, at))
            || ((c == '@' || c == ':' || continuesPassword(c)) && !m_literal)) {
            // A userinfo's: "robot:2024x@", "robot:12:34@", "app:2024!Winter@"; no user name
            // is an IPv6 literal and port.
            m_hostPart = HostPart::None;
        } else {
            endHost(m_port - 1 > m_hostStart);
        }
        break;
    case HostPart::None:
        break;
    }
}

void UriScanner::endHost(bool hostBefore)
{
    if (hostBefore)
        m_hostOnly = true;
    else
        m_hostPart = HostPart::None;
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
    // The ":" and the password, when the userinfo has a password.
    if (!m_hostOnly && m_at >= 0 && m_colon >= 0 && m_colon + 1 < m_at)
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
        m_ranges.append({first, last});
}

} // namespace

TextRanges uriPasswords(QStringView text)
{
    return UriScanner(text).scan();
}

} // namespace kandril
