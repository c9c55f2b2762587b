#pragma once

// Private implementation of InteractionSpeechFilter; not part of the library's API.

#include "interactionfilter_p.h"
#include "interactionspeechfilter.h"

class InteractionSpeechFilterPrivate : public InteractionFilterPrivate
{
public:
    bool matchesKeyword(const QString &text) const;

    QStringList keywords;

    Q_DECLARE_PUBLIC(InteractionSpeechFilter)
};
