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
#include <iterator>
#include <utility>

namespace kandril {

namespace {

// The words of a key in lower case: runs of letters or of digits, split at every other
// character and where the case changes ("smtpAPIKey": "smtp", "api", "key"). They stand one
// after another in one text, so that reading a key costs no allocation per word.
class KeyWords
{
public:
    explicit KeyWords(const QString &key)
    {
        m_text.reserve(int(key.size()));
        m_marks.reserve(int(key.size()));
        int start = 0;
        const auto endWord = [&] {
            if (m_text.size() > start) {
                m_words.append({start, int(m_text.size()) - start});
                m_marks.back() |= WordEnd;
            }
            start = int(m_text.size());
        };
        // The marks of the next character.
        quint8 marks = WordStart | RunStart;
        for (int i = 0; i < key.size(); ++i) {
            const QChar c = key.at(i);
            if (!c.isLetterOrNumber()) {
                endWord();
                marks = WordStart | RunStart;
                continue;
            }
            if (m_text.size() > start) {
                const QChar previous = key.at(i - 1);
                const bool lowerNext = i + 1 < key.size() && key.at(i + 1).isLower();
                if (previous.isLetter() != c.isLetter()) {
                    endWord();
                    marks = WordStart | RunStart;
                } else if (c.isUpper()
                    && (previous.isLower() || (previous.isUpper() && lowerNext))) {
                    endWord();
                    // "TOTPvalue", "PASSword": the capitals may make a word of their own too.
                    marks = previous.isUpper() ? WordStart | WordEnd : WordStart;
                }
            }
            m_text.append(c.toLower());
            m_marks.append(marks);
            marks = (marks & WordEnd) ? WordStart : 0;
        }
        endWord();
    }

    int size() const { return m_words.size(); }
    QStringView at(int i) const
    {
        return QStringView(m_text.constData() + m_words.at(i).first, m_words.at(i).second);
    }

    // Whether a word of the key is one of the words that name a secret, its plural, or ends
    // in it, within a run of letters: "passwords", "dbpassword", "rootSecret", never
    // "secretary" or "tokenizer".
    bool namesSecret() const;

private:
    enum Mark : quint8 { WordStart = 1, WordEnd = 2, RunStart = 4 };

    // Whether the run of letters from runStart, up to end, ends in one of the words.
    bool endsIn(const QStringList &words, int runStart, int end, bool atWordStart) const;

    QVarLengthArray<QChar, 64> m_text;
    // Per character of m_text: whether a word may begin there, end after it, and whether a
    // run of letters begins there.
    QVarLengthArray<quint8, 64> m_marks;
    QVarLengthArray<std::pair<int, int>, 16> m_words;
};

// The characters that begin (or end) one of the words: a quick test before the words'.
class CharacterSet
{
public:
    CharacterSet(const QStringList &words, bool last)
    {
        for (const QString &word : words)
            m_set.set(last ? word.back().unicode() : word.front().unicode());
    }

    bool contains(QChar c) const { return c.unicode() < m_set.size() && m_set.test(c.unicode()); }

private:
    // The words are ASCII.
    std::bitset<128> m_set;
};

// A one-piece key often ends in its secret word ("rootpw", "sshkey"); these ordinary words end
// so too and stay readable.
bool endsInSecretWord(QStringView word)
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
    static const QStringList endings {QStringLiteral("pass"), QStringLiteral("pwd"),
        QStringLiteral("pw"), QStringLiteral("pin"), QStringLiteral("key"), QStringLiteral("keys"),
        QStringLiteral("psk")};
    static const CharacterSet lasts(endings, true);
    if (word.isEmpty() || !lasts.contains(word.back()))
        return false;
    for (const QString &ending : endings) {
        if (word.endsWith(ending)) {
            return std::none_of(ordinary.cbegin(), ordinary.cend(),
                [word](const QString &plain) { return word == plain; });
        }
    }
    return false;
}

// Whether the key has one of these words, or runs of words, as they are: "auth",
// "authorization", "oauth", "otp", "creds", "jwt", "salt", "cert", "certs", "ha 1", "id rsa",
// "id dsa", "id ecdsa", "id ed 25519".
bool holdsSecretRun(const KeyWords &keyWords)
{
    static const QStringList alone {QStringLiteral("auth"), QStringLiteral("authorization"),
        QStringLiteral("oauth"), QStringLiteral("otp"), QStringLiteral("creds"),
        QStringLiteral("jwt"), QStringLiteral("salt"), QStringLiteral("cert"),
        QStringLiteral("certs")};
    static const CharacterSet firsts(alone, false);
    static const QStringList afterId {
        QStringLiteral("rsa"), QStringLiteral("dsa"), QStringLiteral("ecdsa")};
    const auto word = [&keyWords](int i, const char *text) {
        return i < keyWords.size() && keyWords.at(i) == QLatin1String(text);
    };
    for (int i = 0; i < keyWords.size(); ++i) {
        const QStringView current = keyWords.at(i);
        if (current == QLatin1String("ha")) {
            if (word(i + 1, "1"))
                return true;
        } else if (current == QLatin1String("id")) {
            if (i + 1 < keyWords.size() && afterId.contains(keyWords.at(i + 1)))
                return true;
            if (word(i + 1, "ed") && word(i + 2, "25519"))
                return true;
        } else if (!current.isEmpty() && firsts.contains(current.front())
            && alone.contains(current)) {
            return true;
        }
    }
    return false;
}

bool KeyWords::endsIn(const QStringList &words, int runStart, int end, bool atWordStart) const
{
    for (const QString &word : words) {
        const int start = end - int(word.size());
        if (start < runStart || (atWordStart && !(m_marks.at(start) & WordStart)))
            continue;
        if (QStringView(m_text.constData() + start, end - start) == word)
            return true;
    }
    return false;
}

bool KeyWords::namesSecret() const
{
    static const QStringList words {QStringLiteral("password"), QStringLiteral("passwd"),
        QStringLiteral("passphrase"), QStringLiteral("passcode"), QStringLiteral("secret"),
        QStringLiteral("token"), QStringLiteral("apikey"), QStringLiteral("privatekey"),
        QStringLiteral("accesskey"), QStringLiteral("credential"), QStringLiteral("bearer"),
        QStringLiteral("cookie"), QStringLiteral("totp"), QStringLiteral("hmac"),
        QStringLiteral("certificate"), QStringLiteral("signing"), QStringLiteral("keyfile"),
        QStringLiteral("pincode")};
    // Ordinary words that end in one of them.
    static const QStringList ordinary {QStringLiteral("assigning"), QStringLiteral("reassigning"),
        QStringLiteral("designing"), QStringLiteral("redesigning"), QStringLiteral("resigning"),
        QStringLiteral("consigning"), QStringLiteral("cosigning"), QStringLiteral("torchbearer"),
        QStringLiteral("pallbearer"), QStringLiteral("standardbearer"),
        QStringLiteral("flagbearer"), QStringLiteral("cupbearer"), QStringLiteral("talebearer")};
    static const CharacterSet lasts(words, true);
    int runStart = 0;
    for (int at = 0; at < m_text.size(); ++at) {
        if (m_marks.at(at) & RunStart)
            runStart = at;
        const QChar c = m_text.at(at);
        if (!(m_marks.at(at) & WordEnd) || !c.isLetter())
            continue;
        const bool plural = c == QLatin1Char('s') && at > runStart;
        if (!lasts.contains(c) && !(plural && lasts.contains(m_text.at(at - 1))))
            continue;
        const int end = at + 1;
        if (endsIn(ordinary, runStart, end, true)
            || (plural && endsIn(ordinary, runStart, end - 1, true)))
            continue;
        if (endsIn(words, runStart, end, false)
            || (plural && endsIn(words, runStart, end - 1, false)))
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

bool isSecretKey(const QString &key)
{
    const KeyWords keyWords(key);
    if (keyWords.namesSecret())
        return true;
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
