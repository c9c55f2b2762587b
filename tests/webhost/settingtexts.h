#pragma once

// Setting texts as a robot stores them and as a page is to get them, shared by the settings
// handler's tests and the real page's: everyday texts that hold no secret and reach the page
// byte for byte, and the secret forms of each grammar the filter reads.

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
    add("an IPv6 host and a port before an @", "http://[2001:db8::7]:8080@kiosk/");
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
    return texts;
}

// Secret forms of each grammar. Every secret holds "hush"; nothing of it may reach the page or
// the log.
inline QList<SettingText> secret()
{
    const QStringList text {QStringLiteral("text")};
    return {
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
            "[{\"id\": 1, \"token\": \"hush-35\"}, {\"id\": 2, \"apiKey\": {\"v\": \"hush-36\"}}]",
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
    };
}

} // namespace velkaron::test::settingtexts
