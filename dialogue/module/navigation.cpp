// Navigation points and driving.

#include "velkarondialogmodule.h"
#include "velkarondialogmodule_p.h"

void VelkaronDialogModule::setUseNavigation(const bool &)
{ }

void VelkaronDialogModule::setDriveMode(const DriveMode &)
{ }

void VelkaronDialogModule::setDriveStatus(const MovementStatus &)
{ }

void VelkaronDialogModule::setFindFrontObstacle()
{ }

void VelkaronDialogModule::startActionNavigation(const short &, QString &)
{ }

void VelkaronDialogModule::resumeAfterObstacle()
{ }
