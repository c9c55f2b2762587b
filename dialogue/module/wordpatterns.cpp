/*
 * Builds case-insensitive whole-word regular expressions from a list of words and reports the
 * first listed word a text contains. Blank words are skipped, and words that form no valid
 * expression are left out, with one warning naming the setting.
 */
#include "wordpatterns.h"

#include <QDebug>

WordPatterns::WordPatterns(const QStringList &words, const QString &setting)
{
    QStringList invalid;
    for (const QString &word : words) {
        if (word.trimmed().isEmpty())
            continue;
        // The word is taken as a pattern itself, bounded by \b, so "hi" matches "Hi there" but not
        // "this".
        const QRegularExpression expression(QStringLiteral("\\b") + word + QStringLiteral("\\b"),
            QRegularExpression::CaseInsensitiveOption
                | QRegularExpression::UseUnicodePropertiesOption);
        if (expression.isValid())
            m_patterns.append({word, expression});
        else
            invalid.append(word);
    }
    if (!invalid.isEmpty())
        qWarning().noquote() << QStringLiteral("Setting %1: these words are not valid expressions "
                                               "and never match:")
                                    .arg(setting)
                             << invalid;
}

QString WordPatterns::firstMatch(const QString &text) const
{
    // Patterns are tried in list order, so the earliest listed word wins; with no match or no
    // patterns a null string comes back.
    for (const auto &pattern : m_patterns) {
        if (pattern.second.match(text).hasMatch())
            return pattern.first;
    }
    return QString();
}
