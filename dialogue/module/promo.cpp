// Promo replicas and media, battery and network phrases.

#include "velkarondialogmodule.h"
#include "velkarondialogmodule_p.h"

void VelkaronDialogModule::setPromoFinished()
{ }

void VelkaronDialogModule::setBatteryLow(const BatteryState &)
{ }

void VelkaronDialogModule::setNetworkPing(const double &)
{ }

QString VelkaronDialogModule::speechLowWiFi() const
{
    return QString();
}

void VelkaronDialogModule::setPrintFinish()
{ }

void VelkaronDialogModule::slotTimerPromoText()
{ }

void VelkaronDialogModule::slotTimerLowBattery()
{ }

void VelkaronDialogModule::slotTimerLowWiFi()
{ }

void VelkaronDialogModule::timerCheckAnswerResult()
{ }

void VelkaronDialogModule::checkUrl(const QUrl &)
{ }
