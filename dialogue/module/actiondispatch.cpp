// Actions of replicas, scripts and the microphone.

#include "velkarondialogmodule.h"
#include "velkarondialogmodule_p.h"

void VelkaronDialogModule::setScriptEnd()
{ }

void VelkaronDialogModule::setMicMute(const bool &)
{ }

void VelkaronDialogModule::slotActionSleep()
{ }

void VelkaronDialogModule::slotTimerMicMute()
{ }

void VelkaronDialogModule::slotHeadResetTimeout()
{ }
