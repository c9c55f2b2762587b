#pragma once

#include <QMetaType>

/*
 * The call events of the console SIP client. Each value stands for one reply phrase of the
 * client (see SIPWorker); the numbers are fixed because they travel to the host.
 * Registered as the meta-type "CallState" by the first SIPWorker of the process.
 */
enum CallState : qint32 {
    UserBusy = 0,
    Error = 1,
    Connected = 2,
    Ended = 3,
    EarlyMedia = 4,
    Successful = 5,
    Terminating = 6,
    UsingWavFiles = 7,
    AuthenticationFail = 8,
    CorePanic = 9,
    AnotherSipActive = 10,
    NoActiveCalls = 11,
};

Q_DECLARE_METATYPE(CallState)
