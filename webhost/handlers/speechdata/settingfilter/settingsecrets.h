#pragma once

#include "kandril_export.h"
#include "withheldsecrets.h"

#include <QString>
#include <QVariant>

namespace kandril {

/*
 * Whether a key (a parameter's "/group/name", a key inside its value, a JSON member's name or
 * a query parameter's) names a credential. The key is read in lower case and split into words
 * at every character that is no letter or digit, between letters and digits and where the
 * case changes ("smtpAPIKey": "smtp", "api", "key"; "TOTPvalue" and "PASSword" also after
 * their capitals). It names one when
 * - a word of it is, or ends in, a word no harmless word ends in, or its plural: "password",
 *   "passwd", "passphrase", "passcode", "secret", "token", "apikey", "privatekey",
 *   "accesskey", "credential", "bearer", "cookie", "totp", "hmac", "certificate", "signing",
 *   "keyfile", "pincode" ("passwords", "dbpassword", "rootSecret"), unless the word is an
 *   ordinary one ending so ("assigning", "designing", "torchbearer"); such a word at the
 *   start or in the middle of a longer one is none ("secretary", "tokenizer");
 * - a word of it is, or ends in, "pass", "pwd", "pw", "pin", "key", "keys" or "psk" ("dbpass",
 *   "rootpw", "sshkey", "wpapsk"), unless that word is an ordinary one ending so ("bypass",
 *   "lowpass", "spin", "monkey", "hotkey");
 * - it has one of these words, or runs of words, as they are: "auth", "authorization",
 *   "oauth", "otp", "creds", "jwt", "salt", "cert", "certs", "ha 1" ("sip_ha1"), "id rsa",
 *   "id dsa", "id ecdsa", "id ed 25519" ("id_rsa").
 */
KANDRIL_EXPORT bool isSecretKey(QStringView key);

/*
 * A parameter's value as the page may see it, in its page JSON form, each place withheld
 * named in withheld by its path (the parameter's key given as path, then the key of each map
 * entry after a "/" and the index of each list item in brackets):
 * - every map entry at any depth (maps in lists included) whose key names a secret is left out;
 * - every text is read only by the grammars of the forms that carry secrets, and loses only
 *   their secret part; whatever parses as none of them goes out byte for byte:
 *   - a text that is as a whole a JSON object or array (RFC 8259) loses the members whose keys
 *     name secrets at any depth, with the "," that parted each from its neighbour, and its
 *     strings are read as texts, down to maximumJsonTexts JSON texts within one another; all
 *     else of it, spacing and order included, stays as it was (jsontextsecrets.h);
 *   - any other text loses the password of each URI with an authority
 *     ("ftp://robot:s3cret@host/" becomes "ftp://robot@host/") and of each SIP or SIPS URI
 *     ("sip:robot:s3cret@pbx" becomes "sip:robot@pbx"), the value of each query parameter of a
 *     URI with an authority whose name names a secret ("?access_token=abc" becomes
 *     "?access_token="), the value of each "key=value" pair whose key names a secret
 *     ("host=db password=s3cret" becomes "host=db password="; pairkeys.h says which keys do,
 *     and "sort_key=name" stays), and the body of a PEM or OpenPGP private key, as
 *     passwordforms.h reads them. "user:pw@host" without a scheme,
 *     and "//user:pw@host", are no such form and stay as they are.
 * A value with nothing to keep back is returned as it is. Every rule reads a text in one pass,
 * forwards, whatever its shape.
 */
KANDRIL_EXPORT QVariant withoutSecrets(
    const QVariant &value, const QString &path, WithheldSecrets *withheld);

} // namespace kandril
