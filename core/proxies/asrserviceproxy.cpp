/*
 * Constructs the speech-recognition proxy; its operations are the header's signals, answered by
 * receivers.
 */
#include "asrserviceproxy.h"

// The parent only sets QObject ownership; the proxy holds no state.
ASRServiceProxy::ASRServiceProxy(QObject *parent)
    : IASRService(parent)
{ }
