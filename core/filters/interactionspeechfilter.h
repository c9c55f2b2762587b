#pragma once

#include "interactionfilter.h"

#include <QStringList>

class InteractionSpeechFilterPrivate;

/*
 * Judges recognised speech (an ASRResult; the previous observation is not looked at).
 * KeywordsOnly passes a text holding at least one keyword; KeywordsExcept passes a final
 * result holding none.
 *
 * A keyword matches as a whole word, letter case and Unicode word boundaries respected,
 * anywhere on the text's first line as long as no "$" follows it. A leading "~" lets it also
 * end a longer word, a trailing "~" also begin one. Keywords are regular expressions ("|"
 * gives alternatives); one that does not compile never matches.
 */
class VELKARON_EXPORT InteractionSpeechFilter : public InteractionFilter
{
    Q_OBJECT

public:
    enum Filter {
        None = 0,
        All = 1,
        KeywordsOnly = 2,
        KeywordsExcept = 3,
    };
    Q_ENUM(Filter)

    InteractionSpeechFilter(
        const InteractionSpeechFilter::Filter &filter, const QStringList &keywords);
    // Copies the reason, mode and keywords of `other`.
    explicit InteractionSpeechFilter(const InteractionSpeechFilter *other);

    InteractionFilter *clone() const override;
    bool check(const QVariant &previous, const QVariant &current) override;

    InteractionSpeechFilter::Filter filter() const;
    void setFilter(const InteractionSpeechFilter::Filter &filter);

    QStringList keywords() const;
    void setKeywords(const QStringList &keywords);

private:
    Q_DECLARE_PRIVATE(InteractionSpeechFilter)
};
