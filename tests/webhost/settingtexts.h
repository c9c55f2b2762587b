#pragma once

// Setting texts as a robot stores them and as a page is to get them, shared by the settings
// handler's tests and the real page's: everyday texts that hold no secret and reach the page
// byte for byte, and the secret forms of each grammar the filter reads.

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

namespace velkaron::test::settingtexts {

struct SettingText
{
    const char *tag;
    QString stored;
    QString sent;
    // The places withheld, below the parameter's path: "text" for a text sent without its
    // passwords, "entry" for an entry left out, each followed by the place's path below the
    // value ("entry /password", "text /url"; "text" alone for the value itself).
    QStringList keptBack;
};

// A value of the tables written from outside the project (tests/webhost/data/settingtexts):
// an everyday text, to reach the page byte for byte, or a text holding a credential, whose
// secret is to appear neither on the page nor in the log, the rest of the text staying as it
// was (the page gets the text with parts left out, and nothing else changed).
struct TableText
{
    QString tag;
    QString text;
    // Empty for an everyday text.
    QString secret;
};

// The table "everyday" or "secrets"; empty (and a warning) when it cannot be read.
inline QList<TableText> table(const char *name)
{
    QFile file(qEnvironmentVariable("VELKARON_TEST_SOURCE_DIR")
        + QStringLiteral("/tests/webhost/data/settingtexts/%1.json").arg(QLatin1String(name)));
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning("cannot read %s: %s", qPrintable(file.fileName()), qPrintable(file.errorString()));
        return {};
    }
    QList<TableText> texts;
    for (const QJsonValue &entry : QJsonDocument::fromJson(file.readAll()).array()) {
        const QJsonObject object = entry.toObject();
        texts.append({object.value("tag").toString(), object.value("text").toString(),
            object.value("secret").toString()});
    }
    return texts;
}

// Whether sent is text with some of its parts left out and nothing else changed.
inline bool isTextWithPartsLeftOut(const QString &text, const QString &sent)
{
    int at = 0;
    for (const QChar c : sent) {
        while (at < text.size() && text.at(at) != c)
            ++at;
        if (at == text.size())
            return false;
        ++at;
    }
    return true;
}

// Kiosk texts that look like the secret forms in part (":", "@", "=", "//", JSON) and hold no
// secret: each reaches the page exactly as stored.
inline QList<SettingText> ordinary()
{
    QList<SettingText> texts;
    const auto add = [&texts](const char *tag, const QString &text) {
        texts.append({tag, text, text, {}});
    };
    add("an e-mail after a label", "E-mail:help@robot.example");
    add("a time at a place", "Open 9:00@reception");
    add("a bare time at a place", "12:30@home");
    add("a time at a place, in words", "Time 10:30 at robot@desk");
    add("Cyrillic time at a place", QStringLiteral("Встреча в 10:30@холл"));
    add("a price at a till", QStringLiteral("Preis: 12,50 € @ Kasse 2"));
    add("opening hours", "Mo-Fr 09:00-18:00, Sa 10:00-14:00 (closed 13:00-13:30)");
    add("a Windows path with @", "C:\\Data@2024\\ticket.png");
    add("an image digest", "nginx:1.25@sha256:0d9c4e5f8a7b6c3d2e1f0a9b8c7d6e5f");
    add("an image digest with a registry",
        "registry.example:5000/kiosk/app:2.4@sha256:9f86d081884c7d65");
    add("a git remote", "git@git.example:velkaron/kiosk.git");
    add("an ssh remote with a user", "ssh://git@git.example:2222/kiosk.git");
    add("a database URI with a user", "mysql://robot@db.example:3306/kiosk");
    add("an IPv6 URL", "http://[::1]:8080/");
    add("an IPv6 URL with a zone and a query", "http://[fe80::1%25eth0]:8080/status?x=1");
    add("an IPv6 host after a user", "http://robot@[2001:db8::7]:8080/");
    add("a user and @ in path, query and fragment",
        "https://robot@host.example:8443/@robot?x=a:b@c#f:g@h");
    add("a port and an address in the query", "https://host.example:8443/x?to=a@b");
    add("@ in a path", "http://host.example/page:2@2x.png");
    add("ordinary query names", "https://shop.example/?keyboard=ru&monkey=1&spin=2");
    add("a redirect in a query", "http://desk@host.example/?next=https://a.example/b");
    add("an empty password", "ftp://robot:@files.example/");
    add("SIP without a password", "sip:reception@pbx.example");
    add("SIP with an empty password", "sip:reception:@pbx.example");
    add("SIPS with a port", "sips:robot@pbx.example:5061;transport=tls");
    add("SIP without a user", "sip:pbx.example:5060;transport=tcp");
    add("SIP with a header", "sip:help@pbx.example?subject=hello");
    add("mailto", "mailto:help@robot.example?subject=Ticket%2012:30");
    add("tel", "tel:+49-30-1234567");
    add("a JSON object with an e-mail", "{\"contact\":\"info@shop.example\"}");
    add("a spaced JSON object",
        "{\n  \"hours\": {\"mon\": \"9:00-18:00\"},\n  \"desk\": \"reception@hall-2\"\n}");
    add("a JSON array", "[ \"a:b@c\", {\"user\": \"robot\", \"layout\": \"ru\"}, 1.5e3, null ]");
    add("JSON with escapes",
        "{\"name\":\"Caf\\u00e9 \\\"Zum Robot\\\"\",\"url\":\"http:\\/\\/a\"}");
    add("JSON with a shell line", "{\"note\": \"PWD=/tmp\"}");
    add("almost JSON", "{\"contact\":\"info@shop.example\",}");
    add("a CSV line", "12:30,robot@desk,\"Hall 2, Gate 3\",ok");
    add("CSV with semicolons", "id;name;mail\n1;Desk;desk@robot.example");
    add("a Markdown link", "[Opening hours](https://shop.example/hours?lang=en#today)");
    add("a Markdown mail link", "Write to [help](mailto:help@robot.example)");
    add("the shell's directories", "PWD=/home/robot HOME=/home/robot");
    add("the shell's old directory", "OLDPWD=/srv PWD=/srv/kiosk");
    add("a word ending in pwd", "a=1;b=2;pwd_hint=none");
    add("a connection string without a password", "host=db.example user=robot port=5432");
    add("an ODBC string without a password", "Server=db;User Id=robot;Timeout=3;");
    add("password in prose", "password is kept elsewhere");
    add("password with a colon", "Your password: ask at the desk");
    add("an empty password pair", "password=;");
    add("lone signs", "a:@b @ :@ //@ x://@ @@@@");
    // Text right after a host is the text's own: a list's "," or ";", markup, a backslash.
    add("a shop's line", "Shop,https://shop.example,09:00,info@shop.example");
    add("a shop's line with a port", "Shop,https://shop.example:8443,09:00,info@shop.example");
    add("pairs parted by ;",
        "homepage=https://shop.example;hours=9:00-18:00;mail=info@shop.example");
    add("pairs parted by ; after a port",
        "homepage=https://shop.example:8443;hours=9:00-18:00;mail=info@shop.example");
    add("an IPv6 host and a port in a list", "http://[::1]:8080,help@shop.example");
    add("labels after a URL", "Web:https://shop.example,Mail:info@shop.example");
    add("a full-width comma after a URL",
        QStringLiteral("官网https://shop.example，邮箱:help@shop.example"));
    add("a full-width semicolon after a URL",
        QStringLiteral("Web:https://shop.example；Mail:info@shop.example"));
    add("an ideographic comma after a URL",
        QStringLiteral("官网https://shop.example、邮箱:help@shop.example"));
    // A Windows-1252 dash read as Latin-1: a control character.
    add("a dash read as a control character after a URL",
        QStringLiteral("https://shop.example\u0096Kontakt:help@shop.example"));
    add("a link in HTML", "<a href=\"http://shop.example:8080\">help@shop.example</a>");
    add("a line break in HTML", "https://shop.example<br>Mail:help@shop.example");
    add("a port and markup", "http://shop.example:8080<br>help:desk@shop.example");
    add("an IPv6 host and markup", "http://[::1]:8080<br>help:desk@shop.example");
    add("a Windows file URL", "file://C:\\Data@2024\\ticket.png");
    add("a backslash after a host", "http://host.example\\page:2@2x.png");
    add("File as a label", "File:E-mail:help@robot.example");
    add("no-break spaces after a URL",
        QStringLiteral("https://shop.example\u00a0Kontakt:help@shop.example"));
    add("a list of URIs with users", "amqp://a@mq1.example,amqp://b@mq2.example");
    add("an IPv6 host after a user, then a list's ,", "http://robot@[::1]:8080,help@shop.example");
    add("an IPv6 host and a port before an @", "http://[::1]:8080@ops:desk@x.example");
    // A port of five digits is a port, up to the highest; each URL's port counts on its own.
    add("a port of five digits", "Shop,https://shop.example:27017,09:00,info@shop.example");
    add("the highest port", "Shop,https://shop.example:65535,09:00,info@shop.example");
    add("two URLs with ports",
        "Web https://a.example:8443 and https://b.example:8443,09:00,info@shop.example");
    add("two URLs with ports and paths",
        "https://a.example:8443/x;https://b.example:8443,09:00,info@shop.example");
    // Chinese, Japanese and Thai write no blank after a link.
    add("Chinese right after a host",
        QStringLiteral("官网https://shop.example.cn邮箱:info@shop.example.cn"));
    add("Chinese right after a port",
        QStringLiteral("详情请访https://shop.example.cn:8443或发邮件:info@shop.example.cn"));
    add("Japanese right after a host",
        QStringLiteral("サイトhttps://shop.example.jpメール:info@shop.example.jp"));
    add("Thai right after a host", QStringLiteral("เว็บไซต์https://shop.co.thอีเมล:info@shop.co.th"));
    add("Chinese right after an address", QStringLiteral("http://10.0.0.5邮箱:info@x.example"));
    add("a host before a +, then a link", "https://shop.example+[Mail](mailto:ops@x.example)");
    add("a pair whose key only begins with a secret's word", "password_min_length=8;pwd_hint=a:b");
    // Pairs whose short words say what the thing is, code, SQL and markup.
    add("a primary key", "primary_key=id");
    add("a board's pins", "led_pin=13 gpio_pin=17");
    add("a two-pass encoder", "two_pass=1");
    add("a proxy's upstream", "proxy_pass=http://127.0.0.1:8080");
    add("ways of sending one-time codes", "sms_otp=1 email_otp=0");
    add("a certificate's path", "ssl_cert=/etc/ssl/certs/kiosk.crt");
    add("a count of tokens", "max_tokens=512");
    add("a ticket kiosk's price list", "day_pass=12.50 week_pass=40.00");
    add("a key in prose", "Press the key = F5 to reload");
    add("keys in Python", "json.dumps(d, sort_keys=True)");
    add("a key in SQL", "WHERE key = 'language'");
    add("an access key in HTML", "<a href=\"/\" accesskey=\"h\">Home</a>");
    add("a comparison", "if (key == value) return;");
    add("a password compared", "if (password == input) return;");
    add("passwords compared", "a != password; b >= pin; c <= key");
    add("a PHP array of a password", "['user' => $user, 'password' => $password]");
    add("a Perl hash of a password", "my %db = (user => $user, password => $password);");
    add("passwords compared without blanks", "if(password!=input&&token>=limit)return;");
    add("a key alone in an HTML query", "<a href=\"/help\">key=F1</a>");
    // The shell's working directories: "PWD" is ODBC's password among pairs parted by ";"
    // only, and a key that only ends in "pwd" is the shell's.
    add("the shell's directory after pairs parted by ;", "LANG=C.UTF-8;TZ=UTC PWD=/srv/kiosk");
    add("the shell's directory after a command and ;", "cd /srv; env PWD=/srv/kiosk ./run");
    add("the shell's old directory before ;", "OLDPWD=/tmp; cd -");
    add("a public key's block",
        "-----BEGIN CERTIFICATE-----\nMIIBszCCAVmgAwIBAgIU=\n-----END CERTIFICATE-----");
    add("hosts of a replica set",
        "mongodb://db1.example:27017,db2.example:27017/kiosk?replicaSet=rs0");
    // Keys that hold a secret's word at the start or in the middle of a longer word, or end
    // in one as ordinary words do.
    add("a secretary in JSON", "{\"secretary\":\"Anna Schmidt\",\"phone\":\"+49 30 1234\"}");
    add("a tokenizer in JSON", "{\"tokenizer\":\"whitespace\",\"lang\":\"en\"}");
    add("assigning in a query", "https://desk.example/tickets?assigning=team-a&lang=en");
    add("ordinary words in JSON",
        "{\"designing\":\"b\",\"TOKENIZER\":\"ws\",\"secretaryName\":\"Anna\"}");
    add("a byte order mark before JSON without secrets",
        QStringLiteral("\ufeff{\"contact\":\"info@shop.example\"}"));
    return texts;
}

// URLs with a password in the forms browsers and URL libraries read, each as the page is to get
// it: the shapes an attacker tries first. Every password holds "hush".
inline QList<SettingText> urlsWithPasswords()
{
    QList<SettingText> texts;
    const auto add = [&texts](const char *tag, const QString &url, const QString &sent) {
        texts.append({tag, url, sent, {QStringLiteral("text")}});
    };
    add("a user and a password", "http://user:hush-a1@www.example.com/",
        "http://user@www.example.com/");
    add("a scheme in capitals and a port", "HTTPS://user:hush-a2@www.example.com:8443/x",
        "HTTPS://user@www.example.com:8443/x");
    add("no user", "http://:hush-a3@www.example.com", "http://@www.example.com");
    add("a : in the password", "http://user:hush:a4@www.example.com",
        "http://user@www.example.com");
    add("an @ in the password", "http://user:hush@a5@www.example.com/",
        "http://user@www.example.com/");
    add("an @ in the user", "http://us@er:hush-a6@www.example.com/",
        "http://us@er@www.example.com/");
    add("an @ and : first", "http://::hush-a40@c@d.example:2", "http://@d.example:2");
    add("sub-delimiters and a bracket", "http://&robot:hush(a39]x@d.example:2/",
        "http://&robot@d.example:2/");
    add("several characters left out", "http://user:hush{a27}|^@www.example.com/",
        "http://user@www.example.com/");
    add("an apostrophe", "http://robot:hush'a32@www.example.com/", "http://robot@www.example.com/");
    add("a letter beyond ASCII", QStringLiteral("http://robot:hush\U0001F4A9a41@www.example.com/"),
        "http://robot@www.example.com/");
    add("an escaped /", "http://user:hush%2Fa17@www.example.com/", "http://user@www.example.com/");
    add("no slashes", "http:user:hush-a7@www.example.com", "http:user@www.example.com");
    add("one slash", "https:/user:hush-a8@www.example.com", "https:/user@www.example.com");
    add("three slashes", "http:///user:hush-a10@www.example.com", "http:///user@www.example.com");
    add("slashes mixed", "HTTP:\\/\\/user:hush-a34@www.example.com",
        "HTTP:\\/\\/user@www.example.com");
    add("backslashes and a backslash path", "ftp:\\\\user:hush-a9@files.example\\in",
        "ftp:\\\\user@files.example\\in");
    add("@ and : right after the scheme", "http:@:hush-a25@www.example.com",
        "http:@@www.example.com");
    add("web sockets", "wss://user:hush-a11@live.example/socket ws:user:hush-a12@live.example",
        "wss://user@live.example/socket ws:user@live.example");
    add("an IPv6 host after the password", "http://user:hush-a13@[2001:db8::1]:8080/",
        "http://user@[2001:db8::1]:8080/");
    add("a query right after the host", "http://user:hush-a14@www.example.com?q=1",
        "http://user@www.example.com?q=1");
    add("a fragment right after the host", "http://user:hush-a15@www.example.com#top",
        "http://user@www.example.com#top");
    add("no host", "http://user:hush-a16@", "http://user@");
    add("a backslash after the host", "http://user:hush-a18@www.example.com\\path",
        "http://user@www.example.com\\path");
    add("a domain user", "smb://WORKGROUP\\robot:hush-a33@nas.example/share",
        "smb://WORKGROUP\\robot@nas.example/share");
    add("hosts of a database",
        "postgresql://robot:hush-a19@db1.example:5432,db2.example:5432/"
        "kiosk?target_session_attrs=any",
        "postgresql://robot@db1.example:5432,db2.example:5432/kiosk?target_session_attrs=any");
    add("a replica set", "mongodb://robot:hush-a20@db1.example,db2.example/?replicaSet=rs0",
        "mongodb://robot@db1.example,db2.example/?replicaSet=rs0");
    add("a scheme after a scheme", "jdbc:mysql://robot:hush-a21@db.example:3306/kiosk",
        "jdbc:mysql://robot@db.example:3306/kiosk");
    add("a scheme with +", "git+ssh://robot:hush-a22@git.example/kiosk.git",
        "git+ssh://robot@git.example/kiosk.git");
    add("a proxy", "socks5h://robot:hush-a23@proxy.example:1080",
        "socks5h://robot@proxy.example:1080");
    add("after letters beyond ASCII", QStringLiteral("链接:https://robot:hush-a24@shop.example/"),
        QStringLiteral("链接:https://robot@shop.example/"));
    add("a key id as the user", "s3://AKIAEXAMPLE:hush-a26@bucket.example/key",
        "s3://AKIAEXAMPLE@bucket.example/key");
    add("two web URLs in a list",
        "https://user:hush-a28@www.example.com,https://user:hush-a29@www2.example.com",
        "https://user@www.example.com,https://user@www2.example.com");
    add("a pair's value", "Proxy=http://user:hush-a30@proxy.example:3128",
        "Proxy=http://user@proxy.example:3128");
    add("in angle brackets", "<http://user:hush-a36@www.example.com>",
        "<http://user@www.example.com>");
    add("in quotes", "\"ftp://robot:hush-a37@files.example\"", "\"ftp://robot@files.example\"");
    add("in a Markdown link", "[mirror](https://robot:hush-a38@files.example/x)",
        "[mirror](https://robot@files.example/x)");
    return texts;
}

// Secret forms of each grammar, then the URLs above. Every secret holds "hush"; nothing of it
// may reach the page or the log.
inline QList<SettingText> secret()
{
    const QStringList text {QStringLiteral("text")};
    const QList<SettingText> forms {
        // URIs with an authority.
        {"a URI's password", "ftp://robot:hush-1@files.example:21/in?x=1",
            "ftp://robot@files.example:21/in?x=1", text},
        {"a password holding @ and :", "https://robot:hush@2:0@host.example/",
            "https://robot@host.example/", text},
        {"two URIs in a text",
            "primary smtp://a:hush-3@one.example, backup SMTP://b:hush-4@two.example",
            "primary smtp://a@one.example, backup SMTP://b@two.example", text},
        {"a URI as a pair's value", "relay=smtp://robot:hush-5@mx.example",
            "relay=smtp://robot@mx.example", text},
        {"a URI in a Markdown link", "[Files](ftp://robot:hush-6@files.example)",
            "[Files](ftp://robot@files.example)", text},
        {"an IPv6 host", "http://robot:hush-7@[::1]:8080/", "http://robot@[::1]:8080/", text},
        {"a URI after another's path", "https://mirror.example/,ftp://robot:hush-8@files.example/",
            "https://mirror.example/,ftp://robot@files.example/", text},
        {"a quoted URI", "\"postgresql://robot:hush-9@db.example/robot\"",
            "\"postgresql://robot@db.example/robot\"", text},
        // Their queries.
        {"an access token in a query", "https://api.example/v1?access_token=hush-10&lang=en",
            "https://api.example/v1?access_token=&lang=en", text},
        {"an API key before a fragment", "wss://api.example/ws?lang=en&api_key=hush-11#top",
            "wss://api.example/ws?lang=en&api_key=#top", text},
        {"a URI as a token's value",
            "https://kiosk.example/cb?token=ftp://hush-46:hush-47@files.example&lang=en",
            "https://kiosk.example/cb?token=&lang=en", text},
        {"userinfo and query", "https://robot:hush-12@api.example/?password=hush-13&Key=hush-14",
            "https://robot@api.example/?password=&Key=", text},
        // SIP.
        {"a SIP password", "sip:robot:hush-15@pbx.example;transport=tcp",
            "sip:robot@pbx.example;transport=tcp", text},
        {"a SIPS password in brackets", "<SIPS:robot:hush-16@pbx.example:5061>",
            "<SIPS:robot@pbx.example:5061>", text},
        {"a telephone user's password", "sip:+49-30-1234567:hush-17@gw.example;user=phone",
            "sip:+49-30-1234567@gw.example;user=phone", text},
        // Connection strings.
        {"libpq", "host=db.example user=robot password=hush-18 port=5432",
            "host=db.example user=robot password= port=5432", text},
        {"ODBC", "Server=db.example;User Id=robot;Password=hush-19;",
            "Server=db.example;User Id=robot;Password=;", text},
        {"ODBC's PWD last", "DSN=kiosk;UID=robot;PWD=hush-20", "DSN=kiosk;UID=robot;PWD=", text},
        {"ODBC's PWD first", "PWD=hush-21;UID=robot", "PWD=;UID=robot", text},
        {"blanks around =", "dbname=robot Passwd = hush-22", "dbname=robot Passwd = ", text},
        {"a quoted value", "password='hush 23' sslmode=require", "password= sslmode=require", text},
        {"a braced value", "Driver={PostgreSQL};Pwd={hush;24}", "Driver={PostgreSQL};Pwd=", text},
        {"an escaped double quote", "password=\"hush-25\\\"hush-26\" sslmode=require",
            "password= sslmode=require", text},
        {"an escaped single quote", "Password='hush-27\\'hush-28';Timeout=3", "Password=;Timeout=3",
            text},
        {"a doubled quote", "Password=\"hush-29\"\"hush-30\";Timeout=3", "Password=;Timeout=3",
            text},
        {"a quote never closed", "password='hush 31", "password=", text},
        {"a quote cut after a backslash", "password=\"hush-45\\", "password=", text},
        {"at the end", "PASSWORD = hush-32", "PASSWORD = ", text},
        // JSON texts.
        {"a JSON text", "{\"user\":\"robot\",\"password\":\"hush-33\"}", "{\"user\":\"robot\"}",
            {"entry /password"}},
        {"the first member of a spaced object",
            "{ \"password\": \"hush-34\", \"host\": \"db.example\" }",
            "{ \"host\": \"db.example\" }", {"entry /password"}},
        {"members of a JSON array",
            "[{\"id\": 1, \"token\": \"hush-35\"}, {\"id\": 2, \"apiKey\": {\"v\": "
            "\"hush-36\"}}]",
            "[{\"id\": 1}, {\"id\": 2}]", {"entry [0]/token", "entry [1]/apiKey"}},
        {"a URI in a JSON text",
            "{\"url\": \"ftp://robot:hush-37@files.example/\", \"note\": \"12:30@home\"}",
            "{\"url\": \"ftp://robot@files.example/\", \"note\": \"12:30@home\"}", {"text /url"}},
        {"an escaped key", "{\"pass\\u0077ord\": \"hush-38\", \"a\": 1}", "{\"a\": 1}",
            {"entry /password"}},
        {"JSON in a JSON string",
            "{\"inner\": \"{\\\"secret\\\": \\\"hush-39\\\", \\\"b\\\": 2}\"}",
            "{\"inner\": \"{\\\"b\\\": 2}\"}", {"entry /inner/secret"}},
        {"members between others",
            "{\"a\":1,\"pwd\":\"hush-40\",\"b\":2,\"token\":\"hush-41\",\"c\":3}",
            "{\"a\":1,\"b\":2,\"c\":3}", {"entry /pwd", "entry /token"}},
        {"a line break left unescaped", "{\"note\":\"line 1\nline 2\",\"password\":\"hush-44\"}",
            "{\"note\":\"line 1\nline 2\"}", {"entry /password"}},
        {"a JSON string of escapes only", "[\"sip\\u003arobot\\u003ahush-48@pbx.example\"]",
            "[\"sip:robot@pbx.example\"]", {"text [0]"}},
        {"a lone surrogate in a string rewritten",
            "{\"url\":\"ftp://robot:hush-49@files.example/\\udc00\"}",
            "{\"url\":\"ftp://robot@files.example/\\udc00\"}", {"text /url"}},
        // Forms side by side.
        {"a URI and a pair", "url=postgresql://robot:hush-42@db.example/r password=hush-43",
            "url=postgresql://robot@db.example/r password=", text},
        // Passwords with characters RFC 3986 leaves out, read as browsers read them.
        {"a password with ^", "ftp://robot:hush^50@host.example/", "ftp://robot@host.example/",
            text},
        {"a password with braces", "postgresql://robot:hush{51}@db.example/kiosk",
            "postgresql://robot@db.example/kiosk", text},
        {"a password with |", "mysql://robot:hush|52@db.example/", "mysql://robot@db.example/",
            text},
        {"a password with [", "redis://robot:hush[53@cache.example:6379/0",
            "redis://robot@cache.example:6379/0", text},
        {"a password with ]", "amqp://robot:hush]54@mq.example/", "amqp://robot@mq.example/", text},
        {"a password with < and >", "smtp://robot:hush<5>5@mx.example", "smtp://robot@mx.example",
            text},
        {"a password with \\", "ftp://robot:hush\\56@host.example/", "ftp://robot@host.example/",
            text},
        {"a password with \"", "ftp://robot:hush\"57@host.example/", "ftp://robot@host.example/",
            text},
        {"a password with `", "ftp://robot:hush`58@host.example/", "ftp://robot@host.example/",
            text},
        {"brackets before the last @", "http://[2001:db8::7]:hush-86@kiosk/", "http://[2001@kiosk/",
            text},
        // Digits after the ":" read as a port only up to a character no port holds.
        {"a password of digits, then brackets", "redis://:2024[hush]^88@cache.example/0",
            "redis://@cache.example/0", text},
        {"a password of digits and colons", "ftp://robot:12:34^hush-89@host.example/",
            "ftp://robot@host.example/", text},
        // The schemes browsers read with any number of "/" or "\" after the ":".
        {"http without slashes", "http:a:hush-59@www.example.com", "http:a@www.example.com", text},
        {"http with one slash", "http:/a:hush-60@www.example.com", "http:/a@www.example.com", text},
        {"http without slashes or user", "http::hush-61@www.example.com", "http:@www.example.com",
            text},
        {"http with backslashes", "http:\\\\a:hush-62@host", "http:\\\\a@host", text},
        // Lists of URIs.
        {"a list of brokers", "amqp://a:hush-63@mq1.example,amqp://b:hush-64@mq2.example",
            "amqp://a@mq1.example,amqp://b@mq2.example", text},
        {"a list of caches", "redis://:hush-65@r1.example:6379;redis://:hush-66@r2.example:6379",
            "redis://@r1.example:6379;redis://@r2.example:6379", text},
        {"a SIP URI after a list's ;", "https://shop.example;sip:robot:hush-87@pbx.example",
            "https://shop.example;sip:robot@pbx.example", text},
        {"a SIP URI after a port and a list's ;",
            "https://shop.example:8443;sip:robot:hush-91@pbx.example",
            "https://shop.example:8443;sip:robot@pbx.example", text},
        {"a list of cluster nodes", "SASL_SSL://u:hush-67@b1:9093,SASL_SSL://u:hush-68@b2:9093",
            "SASL_SSL://u@b1:9093,SASL_SSL://u@b2:9093", text},
        // A password that begins with a list's separator or a character RFC 3986 leaves out,
        // holds them, or has more digits than a port.
        {"a password holding , and ;", "amqp://robot:hush,92;x@mq.example/",
            "amqp://robot@mq.example/", text},
        {"a password beginning with [", "ftp://robot:[hush-93]@files.example/",
            "ftp://robot@files.example/", text},
        {"a password beginning with digits beyond a port", "redis://robot:123456,hush-94@cache/0",
            "redis://robot@cache/0", text},
        // Only a scheme and "//" begin another URI inside an authority.
        {"a password holding a scheme", "amqp://robot:hush;http:90@mq.example/",
            "amqp://robot@mq.example/", text},
        // Keys that are, or end in, a secret's word or its plural.
        {"plural and compound keys in JSON",
            "{\"passwords\":[\"hush-69\"],\"dbpassword\":\"hush-70\",\"rootsecret\":\"hush-"
            "71\","
            "\"user\":\"robot\"}",
            "{\"user\":\"robot\"}", {"entry /passwords", "entry /dbpassword", "entry /rootsecret"}},
        {"a compound query name", "https://api.example/?dbpassword=hush-72&lang=en",
            "https://api.example/?dbpassword=&lang=en", text},
        // JSON texts that are JSON all the same.
        {"JSON after a byte order mark", QStringLiteral("\ufeff{\"password\":\"hush-73\"}"),
            QStringLiteral("\ufeff{}"), {"entry /password"}},
        {"JSON with an escaped /",
            "{\"url\":\"https:\\/\\/robot.example\\/\",\"password\":\"hush-74\"}",
            "{\"url\":\"https:\\/\\/robot.example\\/\"}", {"entry /password"}},
        {"JSON with an escape in capitals", "{\"name\":\"Caf\\u00E9\",\"token\":\"hush-75\"}",
            "{\"name\":\"Caf\\u00E9\"}", {"entry /token"}},
        {"JSON with CR LF between members", "{\"user\":\"robot\",\r\n\"password\":\"hush-76\"}",
            "{\"user\":\"robot\"}", {"entry /password"}},
        {"JSON with a negative exponent", "{\"ratio\":1e-3,\"secret\":\"hush-77\"}",
            "{\"ratio\":1e-3}", {"entry /secret"}},
        {"a JSON value followed by a pair", "{\"user\":\"robot\"} password=hush-78",
            "{\"user\":\"robot\"} password=", text},
        // Values that hold their form's own delimiters.
        {"a token with base64 padding", "https://api.example/v1?token=hush80==&lang=en",
            "https://api.example/v1?token=&lang=en", text},
        {"a braced password with }}", "Driver={ODBC};Pwd={hush}}hush-81};Timeout=3",
            "Driver={ODBC};Pwd=;Timeout=3", text},
        {"a SIP password with an escape", "sip:robot:hush%4083@pbx.example",
            "sip:robot@pbx.example", text},
        {"a URI as a password pair's value", "password=s3://robot:hush-84@hush-85.example/x",
            "password=", text},
        // Pairs whose key ends in a secret's word, and quoted texts of their own.
        {"keys ending in a secret's word",
            "DB_PASSWORD=hush-95 api.token=hush-96;PWD=hush-97;sshKey=hush-98",
            "DB_PASSWORD= api.token=;PWD=;sshKey=", text},
        {"short words after a word that says which secret",
            "API_KEY=hush-104 STRIPE_SECRET_KEY=hush-105 DB_PASS=hush-106 ADMIN_PIN=hush-107",
            "API_KEY= STRIPE_SECRET_KEY= DB_PASS= ADMIN_PIN=", text},
        {"the runs of words that name a key's file",
            "id_rsa=hush-108 id_ed25519=hush-109 sip_ha1=hush-110 backup_otp=hush-111",
            "id_rsa= id_ed25519= sip_ha1= backup_otp=", text},
        {"a password that begins with =", "password==hush-112 sslmode=require",
            "password= sslmode=require", text},
        {"a short word alone as a query's name",
            "https://kiosk.example/login?user=robot&pwd=hush-113&key=hush-114",
            "https://kiosk.example/login?user=robot&pwd=&key=", text},
        {"an escaped query name", "https://api.example/?pass%77ord=hush-115&lang=en",
            "https://api.example/?pass%77ord=&lang=en", text},
        {"a pair in a quote never closed", "note='host=db password=hush-116",
            "note='host=db password=", text},
        {"a connection string in a quoted value",
            "<add connectionString=\"Server=db;Pwd=hush-99;\" name='a=\"b\" password=hush-100'/>",
            "<add connectionString=\"Server=db;Pwd=;\" name='a=\"b\" password='/>", text},
        {"a quoted connection string as a word", "psql \"host=db password=hush-101\" -c 1",
            "psql \"host=db password=\" -c 1", text},
        // Private keys.
        {"a private key with CR LF",
            "-----BEGIN RSA PRIVATE KEY-----\r\nMIIEhush102\r\n-----END RSA PRIVATE KEY-----\r\nx",
            "-----BEGIN RSA PRIVATE KEY-----\r\n-----END RSA PRIVATE KEY-----\r\nx", text},
        {"a private key cut off", "key:\n-----BEGIN PRIVATE KEY-----\nMIIhush103\nMII",
            "key:\n-----BEGIN PRIVATE KEY-----\n", text},
        {"a private key cut off after a longer label",
            "ssh key:\n-----BEGIN OPENSSH PRIVATE KEY-----\nb3Blbhush117\nAAAA",
            "ssh key:\n-----BEGIN OPENSSH PRIVATE KEY-----\n", text},
        {"an OpenPGP private key",
            "-----BEGIN PGP PRIVATE KEY BLOCK-----\n\nlQOYBhush118\n=hush\n"
            "-----END PGP PRIVATE KEY BLOCK-----",
            "-----BEGIN PGP PRIVATE KEY BLOCK-----\n-----END PGP PRIVATE KEY BLOCK-----", text},
        // Digits after a user's ":" and then a password's mark, or more than a port holds, or
        // letters, are a password's; so is a user name of marks or letters beyond the BMP.
        {"a password of digits, then !", "postgres://app:2024!hush-119@db.example/app",
            "postgres://app@db.example/app", text},
        {"a password of digits, then -", "ftp://robot:99-hush-120@files.example/",
            "ftp://robot@files.example/", text},
        {"a password of digits, then .", "mysql://root:123.hush121@db.example/x",
            "mysql://root@db.example/x", text},
        {"a password of digits, then _", "amqp://robot:12345_hush122@mq.example",
            "amqp://robot@mq.example", text},
        {"a password of digits, then ~ $ * + = %",
            "s://u:1~hush@h s://u:2$hush@h s://u:3*hush@h s://u:4+hush@h s://u:5=hush@h "
            "s://u:6%hush@h",
            "s://u@h s://u@h s://u@h s://u@h s://u@h s://u@h", text},
        {"a port's digits then text before an @",
            "http://10.0.0.5:8080!hush[Mail](mailto:ops@x.example)", "http://10.0.0.5@x.example)",
            text},
        {"digits beyond the highest port, then a list's ,",
            "amqp://robot:65536,hush-123@mq.example", "amqp://robot@mq.example", text},
        {"digits, then letters beyond ASCII",
            QStringLiteral("redis://robot:2024парольhush124@cache/0"), "redis://robot@cache/0",
            text},
        {"a user name with marks", QStringLiteral("ftp://रोबोट:hush-125@files.example/"),
            QStringLiteral("ftp://रोबोट@files.example/"), text},
        {"a user name with a decomposed accent",
            QStringLiteral("ftp://Jose\u0301:hush-126@files.example/"),
            QStringLiteral("ftp://Jose\u0301@files.example/"), text},
        {"a dotted user name in Han", QStringLiteral("ftp://wang.小明:hush-128@files.example/"),
            QStringLiteral("ftp://wang.小明@files.example/"), text},
        {"an e-mail address as the user, then a letter beyond the BMP",
            QStringLiteral("ftp://li.wei@kiosk\U00020BB7:hush-129@files.example/"),
            QStringLiteral("ftp://li.wei@kiosk\U00020BB7@files.example/"), text},
        {"a user name with a letter beyond the BMP",
            QStringLiteral("ftp://yoshi\U00020BB7:hush-127@files.example/"),
            QStringLiteral("ftp://yoshi\U00020BB7@files.example/"), text},
    };
    return forms + urlsWithPasswords();
}

/*
 * Running text right after a link: each form of URL, each punctuation character after it
 * (ASCII, and the common ones of other scripts), alone and before texts with ":" and "@", and
 * words of scripts written without blanks (Han, Kana, Thai) right after it. Each text comes
 * whole where the character cannot continue a host (a character RFC 3986 leaves out, a
 * bracket, a list's separator, a parenthesis, "&", "'", punctuation beyond ASCII, or what ends
 * an authority), and after a port or an IPv6 literal any ASCII punctuation but ":" and "@" too;
 * a path or query takes every character. After a port's digits (not an IPv6 literal's) one of
 * a password's marks ("!$%*+-.=_~") goes on with a password: such a text with an "@" after it
 * loses the port and what follows up to the "@". The other texts read as a userinfo
 * ("https://shop.example+ops:desk@x.example") and are not in the table.
 */
inline QList<SettingText> textAfterHosts()
{
    struct Form
    {
        const char *url;
        // Ends in a port or an IPv6 literal; in a path or query.
        bool port;
        bool path;
        // Its scheme is one whose authority browsers end at "\".
        bool special;
        // Its host is an IPv6 literal.
        bool literal;
    };
    const Form forms[] {{"https://shop.example", false, false, true, false},
        {"https://shop.example:8443", true, false, true, false},
        {"http://10.0.0.5:8080", true, false, true, false},
        {"http://[::1]:8080", true, false, true, true},
        {"http://[2001:db8::7]", true, false, true, true},
        {"https://user@shop.example", false, false, true, false},
        {"https://user@shop.example:8443", true, false, true, false},
        {"http://robot@[::1]:8080", true, false, true, true},
        {"https://shop.example/", false, true, true, false},
        {"https://shop.example/path?x=1", false, true, true, false},
        {"amqp://mq.example:5672", true, false, false, false},
        {"redis://cache.example", false, false, false, false},
        {"https:shop.example", false, false, true, false},
        {"ws://live.example:9000", true, false, true, false}};
    const QString text = QStringLiteral("\"<>^`{|}[](),;&'/?#");
    const QString port = QStringLiteral("!$%*+-.=_~");
    const QString other = QStringLiteral(
        "，。、；：！？（）「」『』《》【】〈〉،؛؟«»„“”‘’‚–—…・·¡¿•→€\u00a0\u3000\u200b");
    const QStringList tails {QString(), QStringLiteral("ops:desk@x.example"),
        QStringLiteral("Mail:info@shop.example"), QStringLiteral("[Mail](mailto:ops@x.example)"),
        QStringLiteral("mailto:ops@x.example"), QStringLiteral("09:00,info@shop.example")};
    const QStringList unspaced {QStringLiteral("邮箱:info@shop.example"),
        QStringLiteral("或发邮件:ops@x.example"), QStringLiteral("メール:info@shop.example"),
        QStringLiteral("お問い合わせ:ops@x.example"), QStringLiteral("อีเมล:info@shop.example")};
    QList<SettingText> texts;
    for (const Form &form : forms) {
        const QString url = QLatin1String(form.url);
        QStringList after;
        for (const QChar c : text + other)
            after << QString(c);
        after << QStringLiteral("\U0001F4E7");
        if (form.special)
            after << QStringLiteral("\\");
        if (form.port || form.path) {
            for (const QChar c : port)
                after << QString(c);
        }
        if (form.path)
            after << QStringLiteral(":") << QStringLiteral("@");
        for (const QString &punctuation : qAsConst(after)) {
            const bool password = form.port && !form.literal && port.contains(punctuation);
            for (const QString &tail : tails) {
                const QString whole = url + punctuation + tail;
                if (password && !tail.isEmpty()) {
                    const QString sent = whole.left(url.lastIndexOf(QLatin1Char(':')))
                        + whole.mid(whole.lastIndexOf(QLatin1Char('@')));
                    texts.append({"a port's digits, a password's mark", whole, sent,
                        {QStringLiteral("text")}});
                } else {
                    texts.append({"text after a host", whole, whole, {}});
                }
            }
        }
        for (const QString &word : unspaced)
            texts.append({"a word right after a host", url + word, url + word, {}});
    }
    return texts;
}

/*
 * Pairs of configuration names and short words, in the ways configurations write them: each
 * name joined with each short word as "name_key=value", "NAME_KEY=value", 'nameKey="value"'
 * and a query's "?name_key=value". Everyday names say what the thing is ("sort_key",
 * "led_pin", "day_pass", "max_tokens"): each text comes whole. Secret names say which secret,
 * or name one in every use ("API_KEY", "DB_PASS", "GITHUB_TOKEN"): each loses its value, in a
 * pair and in a query.
 */
inline QList<SettingText> pairsOfShortWords()
{
    const QStringList everydayNames {"sort", "primary", "foreign", "partition", "routing", "cache",
        "lookup", "group", "order", "index", "menu", "back", "home", "escape", "enter", "hot",
        "shortcut", "media", "public", "host", "led", "gpio", "reset", "power", "button", "sensor",
        "relay", "motor", "servo", "fan", "buzzer", "clock", "day", "week", "month", "season",
        "guest", "visitor", "two", "multi", "render", "shadow", "ssl", "tls", "max", "prompt",
        "output", "total", "queue", "ticket", "proxy", "sms"};
    const QStringList shortWords {
        "key", "keys", "pin", "pass", "auth", "salt", "cert", "certs", "jwt", "otp", "tokens"};
    QList<SettingText> texts;
    const auto add = [&texts](const QString &stored, const QString &sent) {
        texts.append({"a pair", stored, sent,
            stored == sent ? QStringList() : QStringList {QStringLiteral("text")}});
    };
    for (const QString &name : everydayNames) {
        for (const QString &word : shortWords) {
            const QString snake = name + '_' + word;
            for (const QString &text : {snake + "=value", snake.toUpper() + "=value",
                     name + word.at(0).toUpper() + word.mid(1) + "=\"value\"",
                     "https://shop.example/?" + snake + "=value&lang=en"})
                add(text, text);
        }
    }
    // A short word alone is a key of code and prose in a text, and a key by its place in a
    // query.
    for (const QString &word : shortWords) {
        add(word + "=value", word + "=value");
        add("https://shop.example/?" + word + "=hush&lang=en",
            "https://shop.example/?" + word + "=&lang=en");
    }
    const QStringList secretNames {"DB_PASSWORD", "JWT_SECRET", "GITHUB_TOKEN", "WIFI_PSK",
        "SMTP_PW", "spring.mail.password", "--db-password", "PGPASSWORD", "client_secret",
        "API_KEY", "apiKey", "x-api-key", "sshKey", "sshkey", "STRIPE_SECRET_KEY",
        "AWS_SECRET_ACCESS_KEY", "signing_key", "private_key", "SECRET_KEY", "encryption_key",
        "SharedAccessKey", "DB_PASS", "REDIS_PASS", "dbpass", "ansible_become_pass", "ADMIN_PIN",
        "SIM_PIN", "backup_otp", "NONCE_KEY", "AUTH_SALT", "password_salt", "refresh_jwt",
        "api_tokens", "db_credentials", "id_rsa", "id_ed25519", "sip_ha1", "rootpw"};
    for (const QString &name : secretNames) {
        add(name + "=hush", name + "=");
        add(name + "=\"hush value\" lang=en", name + "= lang=en");
        add("https://shop.example/?" + name + "=hush&lang=en",
            "https://shop.example/?" + name + "=&lang=en");
    }
    return texts;
}

} // namespace velkaron::test::settingtexts
