#pragma once

#include <QMetaType>

/*
 * An eyes animation of the robot's face. Only these numbers have a meaning in the system;
 * every other number comes from the answer base, the navigation points file or a page and is
 * carried through unchanged.
 */
enum class Animation : qint32 {
    NoAnimation = 0, // the replica sets none
    LowBattery = 10, // shown with the low-battery phrase
    ReplicaDefault = 11, // shown while speaking a replica that sets none
};

Q_DECLARE_METATYPE(Animation)
