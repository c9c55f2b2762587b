#include "settingsecrets.h"

#include "keywords.h"
#include "pagejson.h"
#include "secretplace.h"
#include "textsecrets.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>

namespace kandril {

namespace {

using namespace keywords;

// A one-piece key often ends in its secret word ("rootpw", "sshkey"); these ordinary words end
// so too and stay readable.
bool endsInSecretWord(QStringView key, KeyWord word)
{
    static const QLatin1String pass[] {QLatin1String("bypass"), QLatin1String("compass"),
        QLatin1String("encompass"), QLatin1String("overpass"), QLatin1String("underpass"),
        QLatin1String("surpass"), QLatin1String("trespass"), QLatin1String("lowpass"),
        QLatin1String("highpass"), QLatin1String("bandpass"), QLatin1String("allpass")};
    static const QLatin1String pin[] {QLatin1String("spin"), QLatin1String("backspin"),
        QLatin1String("topspin"), QLatin1String("tailspin"), QLatin1String("hairpin"),
        QLatin1String("kingpin"), QLatin1String("linchpin"), QLatin1String("pushpin")};
    static const QLatin1String keyWords[] {QLatin1String("monkey"), QLatin1String("donkey"),
        QLatin1String("turkey"), QLatin1String("hockey"), QLatin1String("jockey"),
        QLatin1String("whiskey"), QLatin1String("turnkey"), QLatin1String("hotkey")};
    static const QLatin1String keys[] {
        QLatin1String("monkeys"), QLatin1String("donkeys"), QLatin1String("hotkeys")};
    const auto endsWith
        = [&](const char *text) { return wordEndsWith(key, word, QLatin1String(text)); };
    switch (lowerCase(key.at(word.last - 1)).unicode()) {
    case 's':
        if (endsWith("pass"))
            return !isOneOf(key, word, pass);
        return endsWith("keys") && !isOneOf(key, word, keys);
    case 'd':
        return endsWith("pwd");
    case 'w':
        return endsWith("pw");
    case 'n':
        return endsWith("pin") && !isOneOf(key, word, pin);
    case 'y':
        return endsWith("key") && !isOneOf(key, word, keyWords);
    case 'k':
        return endsWith("psk");
    default:
        return false;
    }
}

// Whether a run of words that names a secret ends with the word, given the two words before
// it (empty where there are none): "auth", "authorization", "oauth", "otp", "creds", "jwt",
// "salt", "cert", "certs" alone, or a credential's run ("id rsa", "ha 1").
bool endsSecretRun(QStringView key, KeyWord word, KeyWord previous, KeyWord beforePrevious)
{
    static const QLatin1String alone[] {QLatin1String("auth"), QLatin1String("authorization"),
        QLatin1String("oauth"), QLatin1String("otp"), QLatin1String("creds"), QLatin1String("jwt"),
        QLatin1String("salt"), QLatin1String("cert"), QLatin1String("certs")};
    if (endsCredentialRun(key, word, previous, beforePrevious))
        return true;
    if (word.size() < 3 || word.size() > 13)
        return false;
    static const CharacterSet firsts(alone, false);
    return firsts.contains(lowerCase(key.at(word.first))) && isOneOf(key, word, alone);
}

// Whether a word of the key may end after its letter at the position: where its run of
// letters ends, where the case changes as forEachWord() splits, and after a run of capitals before
// small letters ("TOTPvalue", "PASSword").
bool wordEndsAfter(QStringView key, int at)
{
    if (at + 1 == key.size() || !key.at(at + 1).isLetter())
        return true;
    const QChar c = key.at(at);
    const QChar next = key.at(at + 1);
    if (next.isUpper()
        && (c.isLower() || (c.isUpper() && at + 2 < key.size() && key.at(at + 2).isLower())))
        return true;
    return c.isUpper() && next.isLower() && at > 0 && key.at(at - 1).isUpper();
}

// Whether the key's letters from runStart up to end end in one of the words, in any case (at
// a word's start, when atWordStart).
template<std::size_t count>
bool endsIn(
    QStringView key, const QLatin1String (&words)[count], int runStart, int end, bool atWordStart)
{
    const char16_t last = lowerCase(key.at(end - 1)).unicode();
    for (const QLatin1String word : words) {
        const int start = end - word.size();
        if (start < runStart || last != word.back().unicode()
            || (atWordStart && start > runStart && !wordEndsAfter(key, start - 1)))
            continue;
        int i = 0;
        while (i < word.size() && lowerCase(key.at(start + i)) == word.at(i))
            ++i;
        if (i == word.size())
            return true;
    }
    return false;
}

// Whether a word of the key is one of the words that name a secret, its plural, or ends in
// it, within a run of letters: "passwords", "dbpassword", "rootSecret", never "secretary" or
// "tokenizer". Read on the key itself: most keys that name a secret are known here at once.
bool namesSecret(QStringView key)
{
    static const QLatin1String words[] {QLatin1String("password"), QLatin1String("passwd"),
        QLatin1String("passphrase"), QLatin1String("passcode"), QLatin1String("secret"),
        QLatin1String("token"), QLatin1String("apikey"), QLatin1String("privatekey"),
        QLatin1String("accesskey"), QLatin1String("credential"), QLatin1String("bearer"),
        QLatin1String("cookie"), QLatin1String("totp"), QLatin1String("hmac"),
        QLatin1String("certificate"), QLatin1String("signing"), QLatin1String("keyfile"),
        QLatin1String("pincode")};
    // Ordinary words that end in one of them.
    static const QLatin1String ordinary[] {QLatin1String("assigning"), QLatin1String("reassigning"),
        QLatin1String("designing"), QLatin1String("redesigning"), QLatin1String("resigning"),
        QLatin1String("consigning"), QLatin1String("cosigning"), QLatin1String("torchbearer"),
        QLatin1String("pallbearer"), QLatin1String("standardbearer"), QLatin1String("flagbearer"),
        QLatin1String("cupbearer"), QLatin1String("talebearer")};
    static const CharacterSet lasts(words, true);
    static const CharacterSet ordinaryLasts(ordinary, true);
    int runStart = 0;
    const auto isSmall = [](QChar c) { return c >= QLatin1Char('a') && c <= QLatin1Char('z'); };
    for (int at = 0; at < key.size(); ++at) {
        // No word ends between two small letters, which most of a key is.
        if (isSmall(key.at(at)) && at + 1 < key.size() && isSmall(key.at(at + 1)))
            continue;
        const QChar c = lowerCase(key.at(at));
        if (!c.isLetter()) {
            runStart = at + 1;
            continue;
        }
        const bool plural = c == QLatin1Char('s') && at > runStart;
        if ((!lasts.contains(c) && !(plural && lasts.contains(lowerCase(key.at(at - 1)))))
            || !wordEndsAfter(key, at))
            continue;
        const int end = at + 1;
        if (!endsIn(key, words, runStart, end, false)
            && !(plural && endsIn(key, words, runStart, end - 1, false)))
            continue;
        if (!ordinaryLasts.contains(lowerCase(key.at(plural ? at - 1 : at)))
            || (!endsIn(key, ordinary, runStart, end, true)
                && !(plural && endsIn(key, ordinary, runStart, end - 1, true))))
            return true;
    }
    return false;
}

// Leaves out what the page may not see; true when there was something.
bool withhold(QJsonValue *value, const SecretPlace &place, WithheldSecrets *withheld)
{
    switch (value->type()) {
    case QJsonValue::Object: {
        // Built anew from the first change on: leaving entries out of a large object one by
        // one would move the rest each time.
        const QJsonObject object = value->toObject();
        QJsonObject kept;
        bool changed = false;
        const auto change = [&](QJsonObject::const_iterator before) {
            if (changed)
                return;
            changed = true;
            for (auto entry = object.constBegin(); entry != before; ++entry)
                kept.insert(entry.key(), entry.value());
        };
        for (auto entry = object.constBegin(); entry != object.constEnd(); ++entry) {
            const QString key = entry.key();
            const SecretPlace entryPlace(place, key);
            if (isSecretKey(key)) {
                withheld->addEntry(entryPlace);
                change(entry);
                continue;
            }
            QJsonValue inner = entry.value();
            if (withhold(&inner, entryPlace, withheld))
                change(entry);
            if (changed)
                kept.insert(key, inner);
        }
        if (changed)
            *value = kept;
        return changed;
    }
    case QJsonValue::Array: {
        QJsonArray array = value->toArray();
        bool changed = false;
        for (int i = 0; i < array.size(); ++i) {
            QJsonValue item = array.at(i);
            if (withhold(&item, SecretPlace(place, i), withheld)) {
                array.replace(i, item);
                changed = true;
            }
        }
        if (changed)
            *value = array;
        return changed;
    }
    case QJsonValue::String: {
        QString text = value->toString();
        if (!withholdInText(&text, place, withheld, TextNesting()))
            return false;
        *value = text;
        return true;
    }
    default:
        return false;
    }
}

} // namespace

bool isSecretKey(QStringView key)
{
    if (namesSecret(key))
        return true;
    KeyWord previous;
    KeyWord beforePrevious;
    return forEachWord(key, [&](KeyWord word) {
        if (endsInSecretWord(key, word) || endsSecretRun(key, word, previous, beforePrevious))
            return true;
        beforePrevious = previous;
        previous = word;
        return false;
    });
}

QVariant withoutSecrets(const QVariant &value, const QString &path, WithheldSecrets *withheld)
{
    QJsonValue json = pagejson::fromVariant(value);
    if (!withhold(&json, SecretPlace(path), withheld))
        return value;
    return QVariant::fromValue(json);
}

} // namespace kandril
