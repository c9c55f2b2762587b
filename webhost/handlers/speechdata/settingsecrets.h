#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

namespace kandril {

/*
 * Whether a key (a parameter's "/group/name", or a key inside its value) names a credential.
 * The key is read in lower case and split into words at every character that is no letter
 * or digit, between letters and digits and where the case changes ("smtpAPIKey": "smtp",
 * "api", "key"). It names one when
 * - it holds a word no harmless word holds, wherever it stands: "password", "passwd",
 *   "passphrase", "passcode", "secret", "token", "apikey", "api_key", "privatekey",
 *   "accesskey", "credential", "bearer", "cookie", "totp", "hmac", "certificate", "signing",
 *   "keyfile", "pincode";
 * - a word of it is, or ends in, "pass", "pwd", "pw", "pin", "key", "keys" or "psk" ("dbpass",
 *   "rootpw", "sshkey", "wpapsk"), unless that word is an ordinary one ending so ("bypass",
 *   "lowpass", "spin", "monkey", "hotkey");
 * - it has one of these words, or runs of words, as they are: "auth", "authorization",
 *   "oauth", "otp", "creds", "jwt", "salt", "cert", "certs", "ha 1" ("sip_ha1"), "id rsa",
 *   "id dsa", "id ecdsa", "id ed 25519" ("id_rsa").
 */
bool isSecretKey(const QString &key);

// What withoutSecrets() kept back, by the path of each place: the parameter's key, then the
// key of each map entry after a "/" and the index of each list item in brackets.
struct WithheldSecrets
{
    // Map entries left out, their keys naming secrets.
    QStringList entries;
    // Texts sent without the passwords in them.
    QStringList passwords;
};

/*
 * A parameter's value as the page may see it: in its page JSON form, every map entry at any
 * depth (maps in lists included) whose key names a secret is left out, and every text loses
 * its passwords: that of each "user:password@host" form, with or without a scheme and "//"
 * ("ftp://robot:s3cret@host/" becomes "ftp://robot@host/", "sip:robot:s3cret@pbx" becomes
 * "sip:robot@pbx"; the password runs from the user's ":" to the last "@" before the next blank),
 * and the value of each "password=", "passwd=" or "pwd=" pair up to the next ";" or blank, or
 * its closing quote ("host=db password=s3cret" becomes "host=db password="). A value with
 * nothing to keep back is returned as it is.
 */
QVariant withoutSecrets(const QVariant &value, const QString &path, WithheldSecrets *withheld);

} // namespace kandril
