// The setting filter of "system.settings.get" on texts of about 1 MiB, each in the shape that
// costs a rule most (a rule that reads the text again from every candidate takes minutes on
// them), against 1 MiB of plain text measured in the same run. Prints the milliseconds of
// each, its ratio to plain text and the difference (target: each within 20 ms of plain text,
// as the README promises).
// The best of several rounds counts, so that a busy machine disturbs the figures less. Fails
// when a shape's result is not the one its grammar gives, so that a figure never comes from a
// filter that stopped reading.

#include "settingsecrets.h"

#include <QElapsedTimer>
#include <QJsonValue>

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

namespace {

const int size = 1 << 20;
const int rounds = 5;
const double targetMs = 20;

struct Shape
{
    const char *name;
    QString text;
    // The text the page is to get; null: the text as it is.
    QString sent;
};

QString repeated(const QString &unit, int length = size)
{
    return unit.repeated(length / int(unit.size()));
}

// JSON nested depth objects deep with a secret member at each level, repeated in one array up
// to about size characters; and the same without the secrets.
std::pair<QString, QString> deepJson(int depth)
{
    const QString chunk = QStringLiteral("{\"password\":\"\",\"a\":").repeated(depth - 1)
        + QStringLiteral("{\"password\":\"\"}") + QString(depth - 1, QLatin1Char('}'));
    const QString kept = QStringLiteral("{\"a\":").repeated(depth - 1) + QStringLiteral("{}")
        + QString(depth - 1, QLatin1Char('}'));
    const int chunks = size / int(chunk.size()) + 1;
    const auto array = [chunks](const QString &item) {
        return QLatin1Char('[') + QStringList(QVector<QString>(chunks, item).toList()).join(',')
            + QLatin1Char(']');
    };
    return {array(chunk), array(kept)};
}

// A JSON text inside a string of a JSON text, levels deep, with about half of size of plain
// text at the bottom: each level is read again.
QString jsonInStrings(int levels)
{
    QString text = QStringLiteral("[\"")
        + repeated(QStringLiteral("the robot greets a visitor: "), size / 2)
        + QStringLiteral("\"]");
    for (int level = 1; level < levels; ++level) {
        text.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
        text.replace(QLatin1Char('"'), QStringLiteral("\\\""));
        text = QStringLiteral("[\"") + text + QStringLiteral("\"]");
    }
    return text;
}

// A JSON array of the short text, repeated up to about size characters; and the array of what
// the page is to get of each.
std::pair<QString, QString> jsonArrayOf(const QString &text, const QString &sent)
{
    const auto item
        = [](const QString &value) { return QLatin1Char('"') + value + QLatin1Char('"'); };
    const int count = size / int(text.size() + 3);
    const auto array = [count](const QString &itemText) {
        return QLatin1Char('[') + QStringList(QVector<QString>(count, itemText).toList()).join(',')
            + QLatin1Char(']');
    };
    return {array(item(text)), text == sent ? QString() : array(item(sent))};
}

std::vector<Shape> shapes()
{
    QString members;
    for (int i = 0; i < 100000; ++i)
        members += QStringLiteral("\"password\":\"\",");
    members.chop(1);
    QString keys;
    for (int i = 0; i < 100000; ++i)
        keys += QStringLiteral("\"k%1\":\"\",").arg(i);
    keys.chop(1);
    const int tokens = size / 11;
    // Qt's JSON reader takes 1024 levels.
    const auto [deep, deepSent] = deepJson(1023);
    // Short texts, each read as a text of its own.
    const auto [pairs, pairsSent] = jsonArrayOf(QStringLiteral("key=x"), QStringLiteral("key=x"));
    const auto [passwords, passwordsSent]
        = jsonArrayOf(QStringLiteral("password=x"), QStringLiteral("password="));
    const auto [uris, urisSent]
        = jsonArrayOf(QStringLiteral("a://u:p@h"), QStringLiteral("a://u@h"));
    return {
        // With ":" and "=", so that every rule reads it.
        {"plain text",
            repeated(QStringLiteral("Opening hours: 9:00-18:00, entrance = hall 2; welcome! ")),
            QString()},
        {"pwd=; repeated", repeated(QStringLiteral("pwd=;")), QString()},
        {"a:b@c repeated", repeated(QStringLiteral("a:b@c ")), QString()},
        {": run between a and @c",
            QStringLiteral("a") + repeated(QStringLiteral(":")) + QStringLiteral("@c"), QString()},
        {": run in an authority",
            QStringLiteral("s://a") + repeated(QStringLiteral(":")) + QStringLiteral("@c"),
            QStringLiteral("s://a@c")},
        {"sip: repeated", repeated(QStringLiteral("sip:")), QString()},
        {"a:// repeated", repeated(QStringLiteral("a://")), QString()},
        {"http:a repeated", repeated(QStringLiteral("http:a")), QString()},
        {"a list of URIs", repeated(QStringLiteral("a://u:p@h,")),
            repeated(QStringLiteral("a://u@h,"), size / 10 * 8)},
        {"a list of hosts and ports", repeated(QStringLiteral("a://h:1,")), QString()},
        {", and ; run in an authority",
            QStringLiteral("s://a") + repeated(QStringLiteral(",;")) + QStringLiteral(":p@c"),
            QString()},
        {"pairs, everyday and secret",
            repeated(QStringLiteral("sort_key=name DB_PASSWORD=s3cret ")),
            QStringLiteral("sort_key=name DB_PASSWORD= ")
                .repeated(size / int(QStringLiteral("sort_key=name DB_PASSWORD=s3cret ").size()))},
        {"short words after qualifiers", repeated(QStringLiteral("API_KEY=x db_pass=y ")),
            QStringLiteral("API_KEY= db_pass= ")
                .repeated(size / int(QStringLiteral("API_KEY=x db_pass=y ").size()))},
        {"a query name of escapes",
            QStringLiteral("x://h/?") + repeated(QStringLiteral("%41")) + QStringLiteral("=1"),
            QString()},
        {"labels turning into Han", repeated(QStringLiteral("s://a.b\u90ae:c@d ")), QString()},
        {"secret query parameters",
            QStringLiteral("x://h/?") + QStringLiteral("token=hush&").repeated(tokens),
            QStringLiteral("x://h/?") + QStringLiteral("token=&").repeated(tokens)},
        {"escaped quotes never closed",
            QStringLiteral("password=\"") + repeated(QStringLiteral("\\\"")),
            QStringLiteral("password=")},
        {"JSON, 100000 \"password\":\"\"", QLatin1Char('{') + members + QLatin1Char('}'),
            QStringLiteral("{}")},
        {"JSON, 100000 other keys", QLatin1Char('{') + keys + QLatin1Char('}'), QString()},
        {"JSON, a key of words",
            QStringLiteral("{\"") + repeated(QStringLiteral("Secretary")) + QStringLiteral("\":1}"),
            QString()},
        {"JSON, a key of acronyms",
            QStringLiteral("{\"") + repeated(QStringLiteral("HTTPServer"))
                + QStringLiteral("\":1}"),
            QString()},
        {"JSON, a key of aB words",
            QStringLiteral("{\"") + repeated(QStringLiteral("aB")) + QStringLiteral("\":1}"),
            QString()},
        {"JSON, a key of a1 words",
            QStringLiteral("{\"") + repeated(QStringLiteral("a1")) + QStringLiteral("\":1}"),
            QString()},
        {"a query name of aB words",
            QStringLiteral("x://h/?") + repeated(QStringLiteral("aB")) + QStringLiteral("=1"),
            QString()},
        {"a pair's key of a1 words", repeated(QStringLiteral("a1")) + QStringLiteral("=1"),
            QString()},
        {"quoted values repeated", repeated(QStringLiteral("k=\"v=';\" ")), QString()},
        {"private keys begun", repeated(QStringLiteral("-----BEGIN PRIVATE -")), QString()},
        {"punctuation after hosts", repeated(QStringLiteral("s://h:1)[a:b]")), QString()},
        {"JSON nested 1023 deep", deep, deepSent},
        {"JSON 1023 deep after a BOM", QChar(0xfeff) + deep, QChar(0xfeff) + deepSent},
        {"JSON in strings, 6 levels", jsonInStrings(6), QString()},
        {"JSON array of \"key=x\"", pairs, pairsSent},
        {"JSON array of \"password=x\"", passwords, passwordsSent},
        {"JSON array of \"a://u:p@h\"", uris, urisSent},
    };
}

// Milliseconds of the filter on the text, the best of the rounds; -1 when its result is wrong.
double measure(const Shape &shape)
{
    double best = -1;
    for (int round = 0; round < rounds; ++round) {
        kandril::WithheldSecrets withheld;
        QElapsedTimer elapsed;
        elapsed.start();
        const QVariant value
            = kandril::withoutSecrets(shape.text, QStringLiteral("/b/c"), &withheld);
        const double ms = elapsed.nsecsElapsed() / 1e6;
        const QString sent = value.userType() == qMetaTypeId<QJsonValue>()
            ? value.value<QJsonValue>().toString()
            : value.toString();
        if (sent != (shape.sent.isNull() ? shape.text : shape.sent)) {
            std::fprintf(stderr, "%s: the filter sent %d characters: %s...\n", shape.name,
                int(sent.size()), qPrintable(sent.left(60)));
            return -1;
        }
        if (best < 0 || ms < best)
            best = ms;
    }
    return best;
}

} // namespace

int main()
{
    const std::vector<Shape> all = shapes();
    // Measured before and after the shapes, the better counting.
    double plain = measure(all.front());
    if (plain < 0)
        return 1;
    std::vector<double> figures;
    for (auto shape = all.cbegin() + 1; shape != all.cend(); ++shape) {
        figures.push_back(measure(*shape));
        if (figures.back() < 0)
            return 1;
    }
    plain = std::min(plain, measure(all.front()));
    std::printf("%-32s %9s %9s %9s %10s\n", "shape", "chars", "ms", "x plain", "+ms");
    std::printf("%-32s %9d %9.1f\n", all.front().name, int(all.front().text.size()), plain);
    bool within = true;
    for (auto shape = all.cbegin() + 1; shape != all.cend(); ++shape) {
        const double ms = figures.at(size_t(shape - all.cbegin() - 1));
        within = within && ms - plain <= targetMs;
        std::printf("%-32s %9d %9.1f %9.1f %+10.1f\n", shape->name, int(shape->text.size()), ms,
            ms / plain, ms - plain);
    }
    std::printf(
        "target: each within %.0f ms of plain text: %s\n", targetMs, within ? "met" : "missed");
    return 0;
}
