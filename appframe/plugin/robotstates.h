#pragma once

#include "appframe_export.h"

#include <QMetaType>

/*
 * States of the robot carried by PluginInterface's request signals and callbacks. They are
 * plain enumerations outside any meta-object, so their values travel as numbers; each has a
 * fixed width because the host's binaries rely on it. Numbers the system gives no name are
 * the host's and are passed on unchanged (any value of the width is a valid state).
 */

// How the robot drives.
enum class DriveMode : qint32 {
    MANUAL = 0, // the robot does not drive on its own
    AUTO = 1, // autonomous driving between navigation points
};

// Progress of a drive to a navigation point.
enum class MovementStatus : qint32 {
    IDLE = 0, // no drive under way, no arrival
    START = 1, // a drive started and is under way
    FINISH = 2, // the robot arrived at the target point
    STOP = 3, // no drive under way, no arrival
};

// Progress of a drive to the charging station; the numbers are the host's.
enum class ChargerMovementStatus : qint32 {};

// How a selected answer case combines with the answer base. One byte wide.
enum class CaseType : quint8 {
    REPLACE = 0, // the case replaces the answer base
    EXTEND = 1, // the case extends the answer base
};

// The SIP telephony state; the numbers are the host's.
enum class SipStatus : qint32 {};

// The battery state.
enum class BatteryState : qint32 {
    NORMAL = 0,
    LOW = 1, // stored by the dialogue engine, which does not act on it
    CRITICAL = 2,
};

// The charging state; the numbers are the host's.
enum class ChargeState : qint32 {};

// The face-recognition state; the numbers 0 to 3 are the host's, the main screen tells 1 from
// the others.
enum class FaceRecognizeStatus : qint32 {};

namespace velkaron {

/*
 * Registers the eight enumerations above with Qt's type system under their own names, so that
 * a host may carry them through queued connections, also when it connects by signature text.
 * It runs by itself when the library is loaded; calling it again does no harm.
 */
APPFRAME_EXPORT void registerRobotStates();

} // namespace velkaron

Q_DECLARE_METATYPE(DriveMode)
Q_DECLARE_METATYPE(MovementStatus)
Q_DECLARE_METATYPE(ChargerMovementStatus)
Q_DECLARE_METATYPE(CaseType)
Q_DECLARE_METATYPE(SipStatus)
Q_DECLARE_METATYPE(BatteryState)
Q_DECLARE_METATYPE(ChargeState)
Q_DECLARE_METATYPE(FaceRecognizeStatus)
