#pragma once

#include <QtGlobal>

// Steps of the dialogue module's wait for an answer (VelkaronDialogModule::processWaitFinal).
enum WAIT_FINAL_STATE : qint32 {
    WF_IDLE = 0, // no effect
    WF_STOP_WAIT = 1, // stop waiting for an answer
    WF_RESET = 2, // forget the utterance, the query and the answer
    WF_WAIT_FINAL = 3, // wait a little for more speech before a low-priority answer
    WF_TIMEOUT = 4, // that wait ran out
    WF_FINAL_RESULT = 5, // a final recognition result was taken
    WF_VARIANT = 6, // a partial recognition result arrived
    WF_ANSWER = 7, // an answer arrived
};
