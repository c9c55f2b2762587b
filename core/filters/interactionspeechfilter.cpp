/*
 * Builds one case-insensitive, Unicode-aware expression per keyword on each check and tests it
 * against the current recognised text; the mode decides whether a match passes or blocks. The
 * keyword list lives in an InteractionSpeechFilterPrivate that the constructor hands to the base,
 * which owns it.
 */
#include "interactionspeechfilter.h"
#include "interactionspeechfilter_p.h"

#include "asrresult.h"

#include <QRegularExpression>

bool InteractionSpeechFilterPrivate::matchesKeyword(const QString &text) const
{
    // The loop variable is a copy, so adding the \b boundaries leaves the stored list unchanged;
    // an empty list never matches. Example: "hello" becomes "\bhello\b", while "~lo" becomes
    // "lo\b" and matches the end of "hello".
    for (QString keyword : keywords) {
        if (keyword.startsWith(QLatin1Char('~')))
            keyword.remove(0, 1);
        else
            keyword.prepend(QLatin1String("\\b"));
        if (keyword.endsWith(QLatin1Char('~')))
            keyword.chop(1);
        else
            keyword.append(QLatin1String("\\b"));

        const QRegularExpression expression(QStringLiteral("^(.*?(%1)[^$]*)$").arg(keyword),
            QRegularExpression::CaseInsensitiveOption
                | QRegularExpression::UseUnicodePropertiesOption);
        // Matching an expression that does not compile would log a warning on every check.
        if (expression.isValid() && expression.match(text).hasMatch())
            return true;
    }
    return false;
}

InteractionSpeechFilter::InteractionSpeechFilter(
    const InteractionSpeechFilter::Filter &filter, const QStringList &keywords)
    : InteractionFilter(*new InteractionSpeechFilterPrivate)
{
    reason = Interaction::HumanSpeech;
    setFilter(filter);
    setKeywords(keywords);
}

// A null source gives mode None with no keywords; the source's reason is copied after the
// delegated constructor has set HumanSpeech.
InteractionSpeechFilter::InteractionSpeechFilter(const InteractionSpeechFilter *other)
    : InteractionSpeechFilter(
        other ? other->filter() : None, other ? other->keywords() : QStringList())
{
    if (other)
        reason = other->reason;
}

InteractionFilter *InteractionSpeechFilter::clone() const
{
    return new InteractionSpeechFilter(this);
}

bool InteractionSpeechFilter::check(const QVariant &, const QVariant &current)
{
    Q_D(const InteractionSpeechFilter);
    // KeywordsOnly tests every result, final or partial, while KeywordsExcept waits for a final
    // one; a mode value outside the enumeration falls through to false.
    switch (filter()) {
    case All:
        return true;
    case KeywordsOnly:
        return d->matchesKeyword(velkaron::filters::observation<ASRResult>(current).text);
    case KeywordsExcept: {
        const ASRResult result = velkaron::filters::observation<ASRResult>(current);
        return result.isFinal && !d->matchesKeyword(result.text);
    }
    case None:
        break;
    }
    return false;
}

InteractionSpeechFilter::Filter InteractionSpeechFilter::filter() const
{
    return Filter(d_func()->filter);
}

void InteractionSpeechFilter::setFilter(const InteractionSpeechFilter::Filter &filter)
{
    d_func()->filter = filter;
}

QStringList InteractionSpeechFilter::keywords() const
{
    return d_func()->keywords;
}

void InteractionSpeechFilter::setKeywords(const QStringList &keywords)
{
    d_func()->keywords = keywords;
}
