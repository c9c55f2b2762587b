#pragma once

// Not part of the toolkit's interface: the private part of PromoViewerBase.

#include "promoviewerbase.h"

class PromoViewerBasePrivate
{
    Q_DECLARE_PUBLIC(PromoViewerBase)

public:
    virtual ~PromoViewerBasePrivate() = default;

    QUrl contentUrl;
    // Every owner sets the volume before start(); until then a viewer plays at the level a
    // preview would give it.
    qint8 volume = 60;

    PromoViewerBase *q_ptr = nullptr;
};
