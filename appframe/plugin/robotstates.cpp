#include "robotstates.h"

void velkaron::registerRobotStates()
{
    qRegisterMetaType<DriveMode>();
    qRegisterMetaType<MovementStatus>();
    qRegisterMetaType<ChargerMovementStatus>();
    qRegisterMetaType<CaseType>();
    qRegisterMetaType<SipStatus>();
    qRegisterMetaType<BatteryState>();
    qRegisterMetaType<ChargeState>();
    qRegisterMetaType<FaceRecognizeStatus>();
}

namespace velkaron {
// Registration needs no call from the host: it runs when the library is loaded.
Q_CONSTRUCTOR_FUNCTION(registerRobotStates)
} // namespace velkaron
