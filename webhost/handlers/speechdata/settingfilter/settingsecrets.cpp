#include "settingsecrets.h"

#include "pagejson.h"
#include "secretplace.h"
#include "textsecrets.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>

#include <QVarLengthArray>

#include <algorithm>
#include <bitset>
#include <cstddef>
#include <iterator>
#include <utility>

namespace kandril {

namespace {

QChar lowerCase(QChar c)
{
    const char16_t unit = c.unicode();
    if (unit >= 'A' && unit <= 'Z')
        return QChar(char16_t(unit + ('a' - 'A')));
    return unit < 0x80 ? c : c.toLower();
}

// The words of a key in lower case: runs of letters or of digits, split at every other
// character and where the case changes ("smtpAPIKey": "smtp", "api", "key"). They stand one
// after another in one text, so that reading a key costs no allocation per word.
class KeyWords
{
public:
    explicit KeyWords(QStringView key)
    {
        m_text.reserve(int(key.size()));
        int start = 0;
        const auto endWord = [&] {
            if (m_text.size() > start)
                m_words.append({start, int(m_text.size()) - start});
            start = int(m_text.size());
        };
        for (int i = 0; i < key.size(); ++i) {
            const QChar c = key.at(i);
            if (!c.isLetterOrNumber()) {
                endWord();
                continue;
            }
            if (m_text.size() > start) {
                const QChar previous = key.at(i - 1);
                const bool next = i + 1 < key.size() && key.at(i + 1).isLower();
                if (previous.isLetter() != c.isLetter()
                    || (c.isUpper() && (previous.isLower() || (previous.isUpper() && next))))
                    endWord();
            }
            m_text.append(lowerCase(c));
        }
        endWord();
    }

    int size() const { return m_words.size(); }
    QStringView at(int i) const
    {
        return QStringView(m_text.constData() + m_words.at(i).first, m_words.at(i).second);
    }

private:
    QVarLengthArray<QChar, 64> m_text;
    QVarLengthArray<std::pair<int, int>, 16> m_words;
};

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

template<std::size_t count> bool isOneOf(QStringView text, const QLatin1String (&words)[count])
{
    return std::any_of(std::begin(words), std::end(words),
        [text](const QLatin1String word) { return text == word; });
}

// A one-piece key often ends in its secret word ("rootpw", "sshkey"); these ordinary words end
// so too and stay readable.
bool endsInSecretWord(QStringView word)
{
    static const QLatin1String pass[] {QLatin1String("bypass"), QLatin1String("compass"),
        QLatin1String("encompass"), QLatin1String("overpass"), QLatin1String("underpass"),
        QLatin1String("surpass"), QLatin1String("trespass"), QLatin1String("lowpass"),
        QLatin1String("highpass"), QLatin1String("bandpass"), QLatin1String("allpass")};
    static const QLatin1String pin[] {QLatin1String("spin"), QLatin1String("backspin"),
        QLatin1String("topspin"), QLatin1String("tailspin"), QLatin1String("hairpin"),
        QLatin1String("kingpin"), QLatin1String("linchpin"), QLatin1String("pushpin")};
    static const QLatin1String key[] {QLatin1String("monkey"), QLatin1String("donkey"),
        QLatin1String("turkey"), QLatin1String("hockey"), QLatin1String("jockey"),
        QLatin1String("whiskey"), QLatin1String("turnkey"), QLatin1String("hotkey")};
    static const QLatin1String keys[] {
        QLatin1String("monkeys"), QLatin1String("donkeys"), QLatin1String("hotkeys")};
    if (word.isEmpty())
        return false;
    switch (word.back().unicode()) {
    case 's':
        if (word.endsWith(QLatin1String("pass")))
            return !isOneOf(word, pass);
        return word.endsWith(QLatin1String("keys")) && !isOneOf(word, keys);
    case 'd':
        return word.endsWith(QLatin1String("pwd"));
    case 'w':
        return word.endsWith(QLatin1String("pw"));
    case 'n':
        return word.endsWith(QLatin1String("pin")) && !isOneOf(word, pin);
    case 'y':
        return word.endsWith(QLatin1String("key")) && !isOneOf(word, key);
    case 'k':
        return word.endsWith(QLatin1String("psk"));
    default:
        return false;
    }
}

// Whether the key has one of these words, or runs of words, as they are: "auth",
// "authorization", "oauth", "otp", "creds", "jwt", "salt", "cert", "certs", "ha 1", "id rsa",
// "id dsa", "id ecdsa", "id ed 25519".
bool holdsSecretRun(const KeyWords &keyWords)
{
    static const QLatin1String alone[] {QLatin1String("auth"), QLatin1String("authorization"),
        QLatin1String("oauth"), QLatin1String("otp"), QLatin1String("creds"), QLatin1String("jwt"),
        QLatin1String("salt"), QLatin1String("cert"), QLatin1String("certs")};
    static const CharacterSet firsts(alone, false);
    static const QLatin1String afterId[] {
        QLatin1String("rsa"), QLatin1String("dsa"), QLatin1String("ecdsa")};
    const auto word = [&keyWords](int i, const char *text) {
        return i < keyWords.size() && keyWords.at(i) == QLatin1String(text);
    };
    for (int i = 0; i < keyWords.size(); ++i) {
        const QStringView current = keyWords.at(i);
        if (current == QLatin1String("ha")) {
            if (word(i + 1, "1"))
                return true;
        } else if (current == QLatin1String("id")) {
            if (i + 1 < keyWords.size() && isOneOf(keyWords.at(i + 1), afterId))
                return true;
            if (word(i + 1, "ed") && word(i + 2, "25519"))
                return true;
        } else if (!current.isEmpty() && firsts.contains(current.front())
            && isOneOf(current, alone)) {
            return true;
        }
    }
    return false;
}

// Whether a word of the key may end after its letter at the position: where its run of
// letters ends, where the case changes as KeyWords splits, and after a run of capitals before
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
    const KeyWords keyWords(key);
    for (int i = 0; i < keyWords.size(); ++i) {
        if (endsInSecretWord(keyWords.at(i)))
            return true;
    }
    return holdsSecretRun(keyWords);
}

QVariant withoutSecrets(const QVariant &value, const QString &path, WithheldSecrets *withheld)
{
    QJsonValue json = pagejson::fromVariant(value);
    if (!withhold(&json, SecretPlace(path), withheld))
        return value;
    return QVariant::fromValue(json);
}

} // namespace kandril
