// Cleaning of recognised text against the filtered-word list.

#include "velkarondialogmodule.h"

#include <qtvelkaron/velkaronhelpers.h>

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

// A pattern whose tildes enclose nothing ("~", "~~") would match every word: a stray line
// must not delete whole utterances.
bool matchesNothing(const QString &pattern)
{
    QString text = pattern;
    if (text.startsWith(QLatin1Char('~')))
        text.remove(0, 1);
    if (text.endsWith(QLatin1Char('~')))
        text.chop(1);
    return text.isEmpty();
}

// The patterns of the list in file order: lines cut at a NUL byte, decoded as UTF-8 (bad
// bytes become U+FFFD) and trimmed. Empty when the file cannot be read.
QStringList readPatterns(const QString &path)
{
    if (!QFileInfo(path).isFile())
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList patterns;
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (const QByteArray &line : lines) {
        const int end = line.indexOf('\0');
        const QString pattern = QString::fromUtf8(end < 0 ? line : line.left(end)).trimmed();
        if (!matchesNothing(pattern))
            patterns.append(pattern);
    }
    return patterns;
}

} // namespace

void VelkaronDialogModule::cleanText(QString &text, const QString &path)
{
    QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString &pattern : readPatterns(path)) {
        words.erase(
            std::remove_if(words.begin(), words.end(),
                [&pattern](const QString &word) { return velkaron::compareWords(word, pattern); }),
            words.end());
    }
    text = words.join(QLatin1Char(' '));
}
