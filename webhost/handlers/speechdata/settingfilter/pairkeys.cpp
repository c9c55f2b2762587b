#include "pairkeys.h"

#include "keywords.h"

#include <algorithm>
#include <bitset>
#include <iterator>

namespace kandril {

namespace {

using namespace keywords;

#define L(text) QLatin1String(text)

// Words that name a password or secret in every use; a word ending in one names it too
// ("dbpassword", "rootpw", "wpapsk"): no ordinary word ends so.
const QLatin1String alwaysSecret[] {L("password"), L("passwd"), L("passphrase"), L("passcode"),
    L("secret"), L("token"), L("credential"), L("pincode"), L("pw"), L("psk")};

/*
 * The words that say which secret a short word names, or whose account's: a choice, since no
 * grammar tells "DB_PASS" from "DAY_PASS" ("sort", "primary", "routing", "led", "gpio", "day",
 * "smtp" before "auth"... are what the thing is, and stay readable).
 */
const QLatin1String keyQualifiers[] {L("access"), L("account"), L("aes"), L("api"), L("auth"),
    L("cipher"), L("client"), L("crypt"), L("crypto"), L("database"), L("db"), L("deploy"),
    L("encrypt"), L("encryption"), L("hmac"), L("jwt"), L("licence"), L("license"), L("master"),
    L("nonce"), L("preshared"), L("priv"), L("private"), L("rsa"), L("service"), L("session"),
    L("shared"), L("signing"), L("ssh"), L("wep"), L("wpa")};
const QLatin1String passQualifiers[] {L("account"), L("admin"), L("amqp"), L("api"), L("become"),
    L("bind"), L("cifs"), L("database"), L("db"), L("email"), L("ftp"), L("imap"), L("key"),
    L("keystore"), L("ldap"), L("login"), L("mail"), L("master"), L("mongo"), L("mongodb"),
    L("mqtt"), L("mssql"), L("mysql"), L("oracle"), L("pg"), L("postgres"), L("postgresql"),
    L("rabbitmq"), L("rdp"), L("redis"), L("root"), L("samba"), L("sftp"), L("sip"), L("smb"),
    L("smtp"), L("sql"), L("ssh"), L("sudo"), L("superuser"), L("truststore"), L("user"),
    L("vault"), L("vnc"), L("wifi"), L("wlan"), L("wpa")};
const QLatin1String pinQualifiers[] {L("access"), L("account"), L("admin"), L("card"), L("login"),
    L("master"), L("phone"), L("puk"), L("security"), L("service"), L("sim"), L("sip"), L("unlock"),
    L("user"), L("voicemail"), L("wps")};
// A one-time code is seldom stored, and "sms_otp=1" switches a way of sending one: only the
// words that name where the codes come from say which secret.
const QLatin1String otpQualifiers[] {L("backup"), L("hotp"), L("recovery"), L("totp")};
const QLatin1String saltQualifiers[] {
    L("auth"), L("cookie"), L("nonce"), L("security"), L("session"), L("signing")};
const QLatin1String jwtQualifiers[] {L("access"), L("api"), L("auth"), L("refresh"), L("session")};

enum class Short { Key, Pass, Pin, Otp, Salt, Jwt, Plural };

struct ShortWord
{
    QLatin1String text;
    Short kind;
};

// The plurals of the words above, then the short words: "keys" is tried before "key".
const ShortWord shortWords[] {{L("passwords"), Short::Plural}, {L("passwds"), Short::Plural},
    {L("passphrases"), Short::Plural}, {L("passcodes"), Short::Plural},
    {L("secrets"), Short::Plural}, {L("tokens"), Short::Plural}, {L("credentials"), Short::Plural},
    {L("pincodes"), Short::Plural}, {L("creds"), Short::Plural}, {L("keys"), Short::Key},
    {L("key"), Short::Key}, {L("pass"), Short::Pass}, {L("pin"), Short::Pin},
    {L("otp"), Short::Otp}, {L("salt"), Short::Salt}, {L("jwt"), Short::Jwt}};

// What else a query's name alone names as a secret.
const QLatin1String queryAlone[] {
    L("auth"), L("authorization"), L("oauth"), L("cert"), L("certs"), L("pwd")};

#undef L

// Whether the part [first, last) of the key is one of the words, in any case.
template<std::size_t count>
bool partIsOneOf(QStringView key, int first, int last, const QLatin1String (&words)[count])
{
    const int size = last - first;
    const QChar initial = lowerCase(key.at(first));
    for (const QLatin1String &word : words) {
        if (word.size() == size && word.front() == initial && matchesAt(key, first, word))
            return true;
    }
    return false;
}

// Whether the part [first, last) of the key ends in a word that names a secret in every use.
bool endsAlwaysSecret(QStringView key, int first, int last)
{
    static const CharacterSet lasts(alwaysSecret, true);
    if (first == last)
        return false;
    const QChar lastCharacter = lowerCase(key.at(last - 1));
    if (!lasts.contains(lastCharacter))
        return false;
    for (const QLatin1String &word : alwaysSecret) {
        if (word.back() == lastCharacter && partEndsWith(key, first, last, word))
            return true;
    }
    return false;
}

// Whether the part [first, last) of the key says which secret the short word names.
bool qualifies(QStringView key, int first, int last, Short kind)
{
    if (first == last)
        return false;
    if (endsAlwaysSecret(key, first, last))
        return true;
    switch (kind) {
    case Short::Key:
        return partIsOneOf(key, first, last, keyQualifiers);
    case Short::Pass:
        return partIsOneOf(key, first, last, passQualifiers);
    case Short::Pin:
        return partIsOneOf(key, first, last, pinQualifiers);
    case Short::Otp:
        return partIsOneOf(key, first, last, otpQualifiers);
    case Short::Salt:
        return partIsOneOf(key, first, last, saltQualifiers);
    case Short::Jwt:
        return partIsOneOf(key, first, last, jwtQualifiers);
    case Short::Plural:
        return partIsOneOf(key, first, last, keyQualifiers)
            || partIsOneOf(key, first, last, passQualifiers);
    }
    return false;
}

} // namespace

PairKey pairKey(QStringView key, KeyPlace place)
{
    if (partIs(key, 0, int(key.size()), QLatin1String("pwd")))
        return place == KeyPlace::TextPair ? PairKey::WorkingDirectory : PairKey::Secret;
    KeyWord last;
    KeyWord previous;
    KeyWord beforePrevious;
    int words = 0;
    forEachWord(key, [&](KeyWord word) {
        beforePrevious = previous;
        previous = last;
        last = word;
        ++words;
        return false;
    });
    if (last.isEmpty())
        return PairKey::Ordinary;
    if (endsAlwaysSecret(key, last.first, last.last)
        || endsCredentialRun(key, last, previous, beforePrevious))
        return PairKey::Secret;
    static const std::bitset<128> shortLasts = [] {
        std::bitset<128> lasts;
        for (const ShortWord &shortWord : shortWords)
            lasts.set(shortWord.text.back().unicode());
        return lasts;
    }();
    const char16_t lastCharacter = lowerCase(key.at(last.last - 1)).unicode();
    for (const ShortWord &shortWord : shortWords) {
        if (lastCharacter >= shortLasts.size() || !shortLasts.test(lastCharacter))
            break;
        if (lastCharacter != shortWord.text.back().unicode()
            || !wordEndsWith(key, last, shortWord.text))
            continue;
        const int prefixEnd = last.last - shortWord.text.size();
        if (prefixEnd > last.first) {
            // Written as one word with what says which secret ("sshkey", "dbpass"); HTML's
            // "accesskey" names a keyboard's key.
            const bool secret = qualifies(key, last.first, prefixEnd, shortWord.kind)
                && !wordIs(key, last, QLatin1String("accesskey"));
            return secret ? PairKey::Secret : PairKey::Ordinary;
        }
        if (words == 1)
            return place == KeyPlace::QueryName ? PairKey::Secret : PairKey::Ordinary;
        return qualifies(key, previous.first, previous.last, shortWord.kind) ? PairKey::Secret
                                                                             : PairKey::Ordinary;
    }
    if (words == 1 && place == KeyPlace::QueryName && isOneOf(key, last, queryAlone))
        return PairKey::Secret;
    return PairKey::Ordinary;
}

} // namespace kandril
