#pragma once

#include <QStringView>

namespace kandril {

// Where a key stands: before the "=" of a pair in a text, or as the name of a URI query's
// parameter.
enum class KeyPlace { TextPair, QueryName };

// What a pair's key says of its value: nothing, that it is a secret, or that it is ODBC's
// password among pairs separated by ";" and the shell's working directory elsewhere ("PWD").
enum class PairKey { Ordinary, Secret, WorkingDirectory };

/*
 * What the key of a text's "key=value" pair, or a URI query's parameter name, says of the
 * value. In free text a short word names a secret only with a word before it that says which
 * secret: "sort_key", "led_pin", "day_pass", "smtp_auth", "max_tokens" and "key=len" are
 * everyday configuration and code. The key is split into words as isSecretKey() splits it, and
 * its last word decides. It names a secret when that word
 * - is, or ends in, a word that names a password or secret in every use: "password",
 *   "passwd", "passphrase", "passcode", "secret", "token", "credential", "pincode", "pw" or
 *   "psk" ("DB_PASSWORD", "JWT_SECRET", "GITHUB_TOKEN", "WIFI_PSK", "SMTP_PW",
 *   "PGPASSWORD", "rootpw");
 * - is "key" or "keys", "pass", "pin", "otp", "salt" or "jwt", or the plural of a word above
 *   ("tokens", "passwords", "creds"), right after a word that says which secret it is, or
 *   written as one word with it: such a word of the short word's list (keyQualifiers() and the
 *   others in pairkeys.cpp: "API_KEY", "apiKey", "sshkey", "AWS_SECRET_ACCESS_KEY",
 *   "signing_key", "DB_PASS", "ADMIN_PIN", "backup_otp", "api_tokens"), or a word that names a
 *   secret in every use ("STRIPE_SECRET_KEY", "password_salt"); but HTML's "accesskey";
 * - ends a credential's run of words ("id_rsa", "id_ed25519", "sip_ha1").
 * A query's name is a key by its place: the short words, plurals, "auth", "authorization",
 * "oauth", "cert" and "certs" alone name a secret there ("?key=", "?pin=", "?auth="). A text's
 * key "PWD" as a whole is WorkingDirectory, and a key that only ends in "pwd" ("OLDPWD",
 * "MYSQL_PWD") is the shell's; in a query "pwd" alone is a password.
 */
PairKey pairKey(QStringView key, KeyPlace place);

} // namespace kandril
