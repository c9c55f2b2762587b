#pragma once

#include <QList>
#include <QPair>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

/*
 * Interrupt or continue words of the dialogue, each matched as a whole word: the entry is a
 * regular expression put between "\b" anchors, ignoring case with Unicode word characters
 * (so that Cyrillic words have word boundaries). Entries are expressions as written; blank
 * ones are skipped, since they would match every text, and invalid ones never match.
 */
class WordPatterns
{
public:
    WordPatterns() = default;
    // Warns once, naming `setting`, about the entries that are not valid expressions.
    WordPatterns(const QStringList &words, const QString &setting);

    // The first entry, in list order, found in the text; a null string when none is.
    QString firstMatch(const QString &text) const;

private:
    QList<QPair<QString, QRegularExpression>> m_patterns;
};
