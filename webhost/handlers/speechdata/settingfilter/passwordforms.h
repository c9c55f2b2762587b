#pragma once

#include "textranges.h"

#include <QString>
#include <QStringView>

namespace kandril {

/*
 * The places of a text that hold the passwords of the standard forms in it, each read by its
 * grammar, in order and never overlapping; whatever parses as none of them stays as it is:
 * - a URI with an authority, "scheme://user:password@host/path?query#fragment" (RFC 3986: the
 *   scheme a letter, then letters, digits, "+", "-" and "."; the userinfo is what stands
 *   before the authority's last "@"): the ":" and the password go ("ftp://robot:s3cret@host/"
 *   becomes "ftp://robot@host/"). As browsers read it, the authority ends only at "/", "?",
 *   "#", a blank or a control character, so that a password holds any other character
 *   ("^", "{", "|", "[", "<", '"'...); http, https, ftp, ws and wss take any number of "/" or
 *   "\" after the ":", none included ("http:robot:s3cret@host"). Where the authority so far
 *   reads as a host, a host and a port (at most 65535), or an IPv6 literal and a port,
 *   punctuation no host holds ends it as a host: one RFC 3986 leaves out ("\" only for those
 *   schemes and file), a bracket, "," ";" "(" ")" "&" "'", and any character beyond ASCII
 *   that is no letter, digit or mark; after a literal any ASCII punctuation but ":" (and
 *   "@" too), after a port's digits any but ":", "@" and a password's marks ("-" "." "_" "~"
 *   "!" "$" "*" "+" "=" "%": "postgres://app:2024!Winter@db" has a password). A letter of
 *   Han, Kana or Thai right after a port, or after an ASCII letter or digit of a name that
 *   has a ".", ends the host too: those scripts put no blank after a link. What follows is no
 *   userinfo, and another URI may begin there. Right after the port's ":", or where no host
 *   stands before it, the same character begins a password or a user name
 *   ("amqp://robot:,pw@mq"). A scheme and "//" within an authority end it and begin another
 *   URI ("amqp://a:pw@mq1,amqp://b:pw@mq2");
 * - the query of such a URI: the value of each parameter whose name, percent-decoded, names a
 *   secret by pairKey() as a query's name ("?access_token=abc&lang=en" becomes
 *   "?access_token=&lang=en", "?sort_key=name" stays);
 * - a SIP or SIPS URI, "sip:user:password@host" (RFC 3261: user and password of the
 *   characters that grammar allows them, the userinfo ending at the first "@"): the ":" and the
 *   password go ("sip:robot:s3cret@pbx" becomes "sip:robot@pbx");
 * - a text's "key=value" pair whose key names a secret by pairKey() as a pair's, or is "PWD"
 *   and stands among pairs separated by ";" (blank-separated, "PWD=/home/robot" is the
 *   shell's), blanks around its "=" allowed as libpq allows them; a key holding "?", "&" or "/"
 *   is a URI's query, and "!=", "<=", ">=", and "==" or "=>" after a blank, are code's
 *   operators ("if (password == input)"). Its value goes, up to the next ";" or blank, or the whole of a quoted one
 *   ("..." or '...', a backslash escaping the next character and a doubled quote standing for
 *   one) or of a braced one ({...}, "}}" for "}"), up to its real closing quote or brace, or
 *   the text's end when it has none ("host=db password=s3cret" becomes "host=db password=").
 *   A quoted run that is no password's value, another pair's or a word's, is read as a text of
 *   its own, once ('psql "host=db password=s3cret"' becomes 'psql "host=db password="');
 * - a PEM private key (RFC 7468) or an OpenPGP one (RFC 4880): what stands between its
 *   "-----BEGIN ... PRIVATE KEY-----" or "-----BEGIN PGP PRIVATE KEY BLOCK-----" line and its
 *   "-----END" line, or the text's end.
 * A path, query or fragment ends at a blank, a control character or one that no URI holds
 * ('"', "<", ">", "\", "^", "`", "{", "|", "}"). A URI that begins inside another's path,
 * query (but for a withheld value) or fragment starts anew there. A URI without a scheme
 * ("//user:pw@host", "user:pw@host") is no such form: an e-mail address after a label
 * ("E-mail:help@robot.example") or a time at a place ("12:30@home") has the same shape.
 *
 * Every rule reads the text once, forwards.
 */
TextRanges passwordPlaces(QStringView text);

// The text without the places.
QString withPlacesLeftOut(QStringView text, const TextRanges &places);

} // namespace kandril
