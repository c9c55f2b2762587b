#include "settingsecrets.h"

#include "pagejson.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>

#include <algorithm>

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

// The text without the passwords of the URLs in it.
QString withoutUrlPasswords(const QString &text)
{
    const QString separator = QStringLiteral("://");
    QString result;
    int copied = 0;
    bool found = false;
    for (int scheme = text.indexOf(separator); scheme >= 0;) {
        const int start = scheme + separator.size();
        int end = start;
        while (end < text.size() && !QStringLiteral("/?#").contains(text.at(end))
            && !text.at(end).isSpace())
            ++end;
        const int at = text.lastIndexOf(QLatin1Char('@'), end - 1);
        const int colon = text.indexOf(QLatin1Char(':'), start);
        if (at >= start && colon >= 0 && colon < at) {
            result += text.midRef(copied, colon - copied);
            copied = at;
            found = true;
        }
        scheme = text.indexOf(separator, end);
    }
    if (!found)
        return text;
    result += text.midRef(copied);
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
        const QString kept = withoutUrlPasswords(text);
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
