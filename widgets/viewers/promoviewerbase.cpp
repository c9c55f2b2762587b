/*
 * Holds the content URL and volume that every viewer reads at start(). The public constructor
 * hands a fresh private part to the protected one, which links it back so a subclass can pass its
 * own derived private part.
 */
#include "promoviewerbase.h"
#include "promoviewerbase_p.h"

PromoViewerBase::PromoViewerBase(QWidget *parent)
    : PromoViewerBase(*new PromoViewerBasePrivate, parent)
{ }

PromoViewerBase::PromoViewerBase(PromoViewerBasePrivate &dd, QWidget *parent)
    : QWidget(parent)
    , d_ptr(&dd)
{
    d_ptr->q_ptr = this;
}

PromoViewerBase::~PromoViewerBase() = default;

QUrl PromoViewerBase::contentUrl() const
{
    Q_D(const PromoViewerBase);
    return d->contentUrl;
}

qint8 PromoViewerBase::volume() const
{
    Q_D(const PromoViewerBase);
    return d->volume;
}

void PromoViewerBase::setContentUrl(const QUrl &url)
{
    Q_D(PromoViewerBase);
    d->contentUrl = url;
}

void PromoViewerBase::setVolume(const qint8 &volume)
{
    Q_D(PromoViewerBase);
    // A volume of -5 is stored as 0, and 120 as 100.
    d->volume = qBound<qint8>(0, volume, 100);
}

int PromoViewerBase::flags() const
{
    return 0;
}
