#include "velkaronhelpers.h"

#include "escapedforlog.h"
#include "writesignalguard.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonParseError>
#include <QObject>
#include <QProcess>
#include <QSaveFile>
#include <QXmlStreamReader>

#include <algorithm>
#include <csignal>

#include <sys/types.h>
#include <unistd.h>

namespace {

// The helpers' messages carry no source location, whatever the build.
const QMessageLogger helperLogger(nullptr, 0, nullptr);

// Starts its command as the leader of a new process group, so that the command and
// everything it started can be killed together.
class GroupLeaderProcess : public QProcess
{
protected:
    void setupChildProcess() override { ::setpgid(0, 0); }
};

bool isTagStart(QChar next)
{
    return next.isLetter() || next == QLatin1Char('/') || next == QLatin1Char('!')
        || next == QLatin1Char('?');
}

// Decodes the character reference "&...;" at position at, or gives false. Only the five
// predefined XML entities and numeric references are known.
bool decodeReference(QStringView text, int at, QString *decoded, int *length)
{
    const int semicolon = text.indexOf(QLatin1Char(';'), at + 1);
    if (semicolon < 0 || semicolon - at > 12)
        return false;
    const QStringView name = text.mid(at + 1, semicolon - at - 1);
    static const struct
    {
        const char *name;
        QChar value;
    } predefined[] = {{"amp", QLatin1Char('&')}, {"lt", QLatin1Char('<')}, {"gt", QLatin1Char('>')},
        {"quot", QLatin1Char('"')}, {"apos", QLatin1Char('\'')}};
    for (const auto &entity : predefined) {
        if (name == QLatin1String(entity.name)) {
            *decoded = entity.value;
            *length = semicolon - at + 1;
            return true;
        }
    }
    if (name.size() < 2 || name.front() != QLatin1Char('#'))
        return false;
    bool ok = false;
    const bool hex = name.at(1) == QLatin1Char('x') || name.at(1) == QLatin1Char('X');
    const uint code
        = hex ? name.mid(2).toString().toUInt(&ok, 16) : name.mid(1).toString().toUInt(&ok, 10);
    if (!ok || code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return false;
    *decoded = QString::fromUcs4(&code, 1);
    *length = semicolon - at + 1;
    return true;
}

// Text with tags, comments and processing instructions dropped, CDATA sections kept and
// character references decoded; anything that does not look like markup stays text.
QString stripLeniently(QStringView text)
{
    QString result;
    result.reserve(text.size());
    const int size = text.size();
    int at = 0;
    while (at < size) {
        const QChar c = text.at(at);
        if (c == QLatin1Char('&')) {
            QString decoded;
            int length = 0;
            if (decodeReference(text, at, &decoded, &length)) {
                result += decoded;
                at += length;
            } else {
                result += c;
                ++at;
            }
            continue;
        }
        if (c != QLatin1Char('<') || at + 1 >= size || !isTagStart(text.at(at + 1))) {
            result += c;
            ++at;
            continue;
        }
        const QStringView rest = text.mid(at);
        if (rest.startsWith(QLatin1String("<!--"))) {
            const int end = text.indexOf(QLatin1String("-->"), at + 4);
            at = end < 0 ? size : end + 3;
            continue;
        }
        if (rest.startsWith(QLatin1String("<![CDATA["))) {
            const int end = text.indexOf(QLatin1String("]]>"), at + 9);
            result += text.mid(at + 9, (end < 0 ? size : end) - at - 9);
            at = end < 0 ? size : end + 3;
            continue;
        }
        // A tag ends at the first '>' outside quoted attribute values; one that never ends
        // is not a tag.
        QChar quote;
        int end = at + 1;
        for (; end < size; ++end) {
            const QChar t = text.at(end);
            if (!quote.isNull()) {
                if (t == quote)
                    quote = QChar();
            } else if (t == QLatin1Char('"') || t == QLatin1Char('\'')) {
                quote = t;
            } else if (t == QLatin1Char('>')) {
                break;
            }
        }
        if (end >= size) {
            result += c;
            ++at;
            continue;
        }
        at = end + 1;
    }
    return result;
}

const QString transliterationUpper[] = {
    QStringLiteral("A"),
    QStringLiteral("B"),
    QStringLiteral("V"),
    QStringLiteral("G"),
    QStringLiteral("D"),
    QStringLiteral("E"),
    QStringLiteral("Zh"),
    QStringLiteral("Z"),
    QStringLiteral("I"),
    QStringLiteral("J"),
    QStringLiteral("K"),
    QStringLiteral("L"),
    QStringLiteral("M"),
    QStringLiteral("N"),
    QStringLiteral("O"),
    QStringLiteral("P"),
    QStringLiteral("R"),
    QStringLiteral("S"),
    QStringLiteral("T"),
    QStringLiteral("U"),
    QStringLiteral("F"),
    QStringLiteral("H"),
    QStringLiteral("C"),
    QStringLiteral("Ch"),
    QStringLiteral("Sh"),
    QStringLiteral("Sh"),
    QString(),
    QStringLiteral("I"),
    QString(),
    QStringLiteral("E"),
    QStringLiteral("Ju"),
    QStringLiteral("Ja"),
};

const QString transliterationLower[] = {
    QStringLiteral("a"),
    QStringLiteral("b"),
    QStringLiteral("v"),
    QStringLiteral("g"),
    QStringLiteral("d"),
    QStringLiteral("e"),
    QStringLiteral("zh"),
    QStringLiteral("z"),
    QStringLiteral("i"),
    QStringLiteral("j"),
    QStringLiteral("k"),
    QStringLiteral("l"),
    QStringLiteral("m"),
    QStringLiteral("n"),
    QStringLiteral("o"),
    QStringLiteral("p"),
    QStringLiteral("r"),
    QStringLiteral("s"),
    QStringLiteral("t"),
    QStringLiteral("u"),
    QStringLiteral("f"),
    QStringLiteral("h"),
    QStringLiteral("c"),
    QStringLiteral("ch"),
    QStringLiteral("sh"),
    QStringLiteral("sh"),
    QString(),
    QStringLiteral("i"),
    QString(),
    QStringLiteral("e"),
    QStringLiteral("ju"),
    QStringLiteral("ja"),
};

} // namespace

namespace velkaron {

void addLog(const QString &text)
{
    helperLogger.info().noquote() << debugFormForLog(text);
}

bool compareWords(const QString &word, const QString &pattern)
{
    const QChar wildcard = QLatin1Char('~');
    if (pattern.endsWith(wildcard)) {
        if (pattern.startsWith(wildcard)) {
            // A single "~" is both ends at once: nothing lies between them.
            const QString inner
                = pattern.size() >= 2 ? pattern.mid(1, pattern.size() - 2) : QString();
            return word.contains(inner, Qt::CaseInsensitive);
        }
        return word.startsWith(pattern.chopped(1), Qt::CaseInsensitive);
    }
    if (pattern.startsWith(wildcard))
        return word.endsWith(pattern.mid(1), Qt::CaseInsensitive);
    return word == pattern;
}

bool hasControlCharacter(const QString &text)
{
    return std::any_of(
        text.cbegin(), text.cend(), [](QChar c) { return c.category() == QChar::Other_Control; });
}

bool isNumber(const QVariant &value)
{
    switch (value.userType()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

QString removeHtmlTags(const QString &html)
{
    const QString opening = QStringLiteral("<b>");
    const QString document = opening + html + QStringLiteral("</b>");
    QXmlStreamReader reader(document);
    QString result;
    // The reader reports a text run only after looking past it, so the last place where the
    // input is known to be consumed exactly is the end of the last markup token.
    int resultAtMarkupEnd = 0;
    qint64 markupEnd = 0;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (reader.hasError())
            break;
        switch (token) {
        case QXmlStreamReader::Characters:
            result += reader.text();
            if (!reader.isCDATA())
                break;
            Q_FALLTHROUGH();
        case QXmlStreamReader::StartElement:
        case QXmlStreamReader::EndElement:
        case QXmlStreamReader::Comment:
        case QXmlStreamReader::ProcessingInstruction:
            resultAtMarkupEnd = result.size();
            markupEnd = reader.characterOffset();
            break;
        default:
            break;
        }
    }
    if (reader.hasError()) {
        // Replica texts are HTML, not XML: keep the text after the first error too.
        // The wrapper's own tags are no part of the tail.
        const int tailStart = int(qBound<qint64>(0, markupEnd - opening.size(), html.size()));
        result.truncate(resultAtMarkupEnd);
        result += stripLeniently(QStringView(html).mid(tailStart));
    }
    return result;
}

QString exec(const QString &command)
{
    GroupLeaderProcess process;
    process.start(QStringLiteral("/bin/bash"), {QStringLiteral("-c"), command});
    const bool finished = process.waitForFinished(5000);
    const QByteArray output = process.readAllStandardOutput();
    if (!finished && process.processId() > 0) {
        // The shell leads its own process group: this also stops whatever it started.
        ::kill(-pid_t(process.processId()), SIGKILL);
    }
    process.kill();
    process.waitForFinished(5000);
    return QString::fromUtf8(output.constData()).trimmed();
}

bool loadJson(const QString &path, QJsonDocument *document)
{
    if (!document)
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        helperLogger.info() << QStringLiteral("file '%1' not exist").arg(path);
        return false;
    }
    const QByteArray text = file.readAll();
    file.close();
    QJsonParseError error;
    *document = QJsonDocument::fromJson(text, &error);
    if (error.error == QJsonParseError::NoError) {
        helperLogger.info() << QStringLiteral("file '%1' is loaded successfully").arg(path);
        return true;
    }
    helperLogger.warning()
        << QStringLiteral("file '%1' is loaded with error '%2'").arg(path, error.errorString());
    return false;
}

bool saveJson(const QString &path, const QJsonDocument &document)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    // Beyond the file-size limit the writes fail rather than ending the process; the file
    // writes what it still holds when it is destroyed, within the guard too.
    const velkaron::WriteSignalGuard signalGuard;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray text = document.toJson(QJsonDocument::Compact);
    // commit() alone can report success after a failed final flush: check each step.
    // An unfinished QSaveFile leaves the old file as it was.
    if (file.write(text) != text.size() || !file.flush())
        return false;
    return file.commit();
}

} // namespace velkaron

void dumpStructure(const QObject *object, int level)
{
    if (!object)
        return;
    const QString line = QStringLiteral("%1%2 : %3")
                             .arg(QString(), level)
                             .arg(QString::fromLatin1(object->metaObject()->className()))
                             .arg(object->objectName());
    helperLogger.debug() << line;
    const QObjectList children = object->children();
    for (const QObject *child : children)
        dumpStructure(child, level + 4);
}

QString transliterate(const QString &text)
{
    QString result;
    result.reserve(text.size() * 2);
    for (const QChar c : text) {
        const ushort code = c.unicode();
        if (code >= 0x0410 && code <= 0x042F)
            result += transliterationUpper[code - 0x0410];
        else if (code >= 0x0430 && code <= 0x044F)
            result += transliterationLower[code - 0x0430];
        else if (code == 0x0401)
            result += QLatin1String("Jo");
        else if (code == 0x0451)
            result += QLatin1String("jo");
        else
            result += c;
    }
    return result;
}
