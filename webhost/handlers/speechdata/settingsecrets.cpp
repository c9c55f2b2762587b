#include "settingsecrets.h"

#include "pagejson.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>

#include <QRegularExpression>

#include <algorithm>
#include <tuple>
#include <utility>

namespace kandril {

namespace {

// The words of a key in lower case: runs of letters or of digits, split at every other
// character and where the case changes ("smtpAPIKey": "smtp", "api", "key").
QStringList words(const QString &key)
{
    QStringList result;
    QString word;
    for (int i = 0; i < key.size(); ++i) {
        const QChar c = key.at(i);
        if (!c.isLetterOrNumber()) {
            if (!word.isEmpty())
                result << word;
            word.clear();
            continue;
        }
        if (!word.isEmpty()) {
            const QChar previous = key.at(i - 1);
            const bool next = i + 1 < key.size() && key.at(i + 1).isLower();
            if (previous.isLetter() != c.isLetter()
                || (c.isUpper() && (previous.isLower() || (previous.isUpper() && next)))) {
                result << word;
                word.clear();
            }
        }
        word += c.toLower();
    }
    if (!word.isEmpty())
        result << word;
    return result;
}

// A one-piece key often ends in its secret word ("rootpw", "sshkey"); these ordinary words end
// so too and stay readable.
bool endsInSecretWord(const QString &word)
{
    static const QStringList ordinary {QStringLiteral("bypass"), QStringLiteral("compass"),
        QStringLiteral("encompass"), QStringLiteral("overpass"), QStringLiteral("underpass"),
        QStringLiteral("surpass"), QStringLiteral("trespass"), QStringLiteral("lowpass"),
        QStringLiteral("highpass"), QStringLiteral("bandpass"), QStringLiteral("allpass"),
        QStringLiteral("spin"), QStringLiteral("backspin"), QStringLiteral("topspin"),
        QStringLiteral("tailspin"), QStringLiteral("hairpin"), QStringLiteral("kingpin"),
        QStringLiteral("linchpin"), QStringLiteral("pushpin"), QStringLiteral("monkey"),
        QStringLiteral("monkeys"), QStringLiteral("donkey"), QStringLiteral("donkeys"),
        QStringLiteral("turkey"), QStringLiteral("hockey"), QStringLiteral("jockey"),
        QStringLiteral("whiskey"), QStringLiteral("turnkey"), QStringLiteral("hotkey"),
        QStringLiteral("hotkeys")};
    for (const char *ending : {"pass", "pwd", "pw", "pin", "key", "keys", "psk"}) {
        if (word.endsWith(QLatin1String(ending)))
            return !ordinary.contains(word);
    }
    return false;
}

bool holdsRun(const QStringList &keyWords, const QStringList &run)
{
    for (int i = 0; i + run.size() <= keyWords.size(); ++i) {
        if (std::equal(run.cbegin(), run.cend(), keyWords.cbegin() + i))
            return true;
    }
    return false;
}

// Schemes whose addresses have no "//" before their user ("sip:robot@pbx", "mailto:").
bool isSchemeWithoutAuthority(QStringView name)
{
    for (const char *scheme : {"sip", "sips", "mailto", "xmpp", "im", "pres", "tel", "h323"}) {
        if (name.compare(QLatin1String(scheme), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Whether the "//" at slashes begins an address's authority: it stands first, or after
// "scheme:" ("relay=smtp://..." holds one).
bool beginsAuthority(QStringView word, int start, int slashes)
{
    if (slashes == start)
        return true;
    if (word.at(slashes - 1) != QLatin1Char(':'))
        return false;
    int scheme = slashes - 1;
    while (scheme > start
        && (word.at(scheme - 1).isLetterOrNumber()
            || QStringLiteral("+-.").contains(word.at(scheme - 1))))
        --scheme;
    while (scheme < slashes - 1 && !word.at(scheme).isLetter())
        ++scheme;
    return scheme < slashes - 1;
}

// Where the password of the "user:password@host" form in a word stands, as [first, last);
// first == last when the word holds none. The password may hold any character but a blank
// ("@", ":", "/" included): the form's "@" is the word's last one.
std::pair<int, int> userinfoPassword(QStringView word)
{
    const int at = word.lastIndexOf(QLatin1Char('@'));
    if (at < 0)
        return {0, 0};
    int start = 0;
    while (start < at && QStringLiteral("\"'<([{").contains(word.at(start)))
        ++start;
    const int slashes = word.left(at).indexOf(QLatin1String("//"), start);
    if (slashes >= 0 && beginsAuthority(word, start, slashes)) {
        start = slashes + 2;
    } else {
        const int colon = word.left(at).indexOf(QLatin1Char(':'), start);
        if (colon >= 0 && isSchemeWithoutAuthority(word.mid(start, colon - start)))
            start = colon + 1;
    }
    const int colon = word.left(at).indexOf(QLatin1Char(':'), start);
    if (colon < 0 || colon + 1 == at)
        return {0, 0};
    // "host/page:2@x" and "[::1]:80@x" have no user before the ":".
    const QStringView user = word.mid(start, colon - start);
    if (std::any_of(
            user.begin(), user.end(), [](QChar c) { return QStringLiteral("/?#[]").contains(c); }))
        return {0, 0};
    // "host:8443/x?to=a@b": a port, then the path.
    int digits = colon + 1;
    while (digits < at && word.at(digits).isDigit())
        ++digits;
    if (digits > colon + 1 && digits < at && QStringLiteral("/?#").contains(word.at(digits)))
        return {0, 0};
    return {colon + 1, at};
}

// Where the value of a "password=" pair stands, as [first, last), searched from the position
// from; first == -1 when there is none. The key is "password", "passwd" or "pwd" in any case,
// also at the end of a longer key ("DbPassword"), and the value runs to the next ";" or blank,
// or to its closing quote when it is quoted.
std::pair<int, int> pairPassword(const QString &text, int from)
{
    static const QRegularExpression key(QStringLiteral(R"((?:password|passwd|pwd)\s*=[ \t]*)"),
        QRegularExpression::CaseInsensitiveOption);
    for (QRegularExpressionMatch match = key.match(text, from); match.hasMatch();
         match = key.match(text, match.capturedEnd())) {
        const int first = match.capturedEnd();
        if (first == text.size())
            break;
        const QChar quote = text.at(first);
        int last = first;
        if (quote == QLatin1Char('\'') || quote == QLatin1Char('"')) {
            last = first + 1;
            while (last < text.size() && text.at(last) != quote)
                last += text.at(last) == QLatin1Char('\\') ? 2 : 1;
            last = qMin(int(text.size()), last + 1);
        } else {
            while (
                last < text.size() && text.at(last) != QLatin1Char(';') && !text.at(last).isSpace())
                ++last;
        }
        if (last > first)
            return {first, last};
    }
    return {-1, -1};
}

// The text without the passwords of its "user:password@host" forms and "password=" pairs.
QString withoutPasswords(const QString &text)
{
    QString kept;
    int copied = 0;
    for (int begin = 0; begin < text.size();) {
        if (text.at(begin).isSpace()) {
            ++begin;
            continue;
        }
        int end = begin;
        while (end < text.size() && !text.at(end).isSpace())
            ++end;
        const auto [first, last] = userinfoPassword(QStringView(text).mid(begin, end - begin));
        if (first < last) {
            // The ":" before the password goes with it.
            kept += QStringView(text).mid(copied, begin + first - 1 - copied);
            copied = begin + last;
        }
        begin = end;
    }
    if (copied > 0)
        kept += QStringView(text).mid(copied);
    else
        kept = text;

    QString result;
    copied = 0;
    for (auto [first, last] = pairPassword(kept, 0); first >= 0;
         std::tie(first, last) = pairPassword(kept, last)) {
        result += QStringView(kept).mid(copied, first - copied);
        copied = last;
    }
    if (copied == 0)
        return kept;
    result += QStringView(kept).mid(copied);
    return result;
}

// Leaves out what the page may not see; true when there was something.
bool withhold(QJsonValue *value, const QString &path, WithheldSecrets *withheld)
{
    bool changed = false;
    switch (value->type()) {
    case QJsonValue::Object: {
        QJsonObject object = value->toObject();
        for (auto entry = object.begin(); entry != object.end();) {
            const QString entryPath = path + QLatin1Char('/') + entry.key();
            if (isSecretKey(entry.key())) {
                withheld->entries << entryPath;
                entry = object.erase(entry);
                changed = true;
                continue;
            }
            QJsonValue inner = entry.value();
            if (withhold(&inner, entryPath, withheld)) {
                entry.value() = inner;
                changed = true;
            }
            ++entry;
        }
        if (changed)
            *value = object;
        break;
    }
    case QJsonValue::Array: {
        QJsonArray array = value->toArray();
        for (int i = 0; i < array.size(); ++i) {
            QJsonValue item = array.at(i);
            if (withhold(&item, QStringLiteral("%1[%2]").arg(path).arg(i), withheld)) {
                array.replace(i, item);
                changed = true;
            }
        }
        if (changed)
            *value = array;
        break;
    }
    case QJsonValue::String: {
        const QString text = value->toString();
        const QString kept = withoutPasswords(text);
        if (kept != text) {
            withheld->passwords << path;
            *value = kept;
            changed = true;
        }
        break;
    }
    default:
        break;
    }
    return changed;
}

} // namespace

bool isSecretKey(const QString &key)
{
    for (const char *part : {"password", "passwd", "passphrase", "passcode", "secret", "token",
             "apikey", "api_key", "privatekey", "accesskey", "credential", "bearer", "cookie",
             "totp", "hmac", "certificate", "signing", "keyfile", "pincode"}) {
        if (key.contains(QLatin1String(part), Qt::CaseInsensitive))
            return true;
    }
    static const QList<QStringList> runs {{QStringLiteral("auth")},
        {QStringLiteral("authorization")}, {QStringLiteral("oauth")}, {QStringLiteral("otp")},
        {QStringLiteral("creds")}, {QStringLiteral("jwt")}, {QStringLiteral("salt")},
        {QStringLiteral("cert")}, {QStringLiteral("certs")},
        {QStringLiteral("ha"), QStringLiteral("1")}, {QStringLiteral("id"), QStringLiteral("rsa")},
        {QStringLiteral("id"), QStringLiteral("dsa")},
        {QStringLiteral("id"), QStringLiteral("ecdsa")},
        {QStringLiteral("id"), QStringLiteral("ed"), QStringLiteral("25519")}};
    const QStringList keyWords = words(key);
    return std::any_of(keyWords.cbegin(), keyWords.cend(), endsInSecretWord)
        || std::any_of(runs.cbegin(), runs.cend(),
            [&keyWords](const QStringList &run) { return holdsRun(keyWords, run); });
}

QVariant withoutSecrets(const QVariant &value, const QString &path, WithheldSecrets *withheld)
{
    QJsonValue json = pagejson::fromVariant(value);
    if (!withhold(&json, path, withheld))
        return value;
    return QVariant::fromValue(json);
}

} // namespace kandril
