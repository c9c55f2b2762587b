/*
 * Constructs the speech-synthesis proxy; its operations are signals answered by connected
 * receivers.
 */
#include "ttsserviceproxy.h"

TTSServiceProxy::TTSServiceProxy(QObject *parent)
    : ITTSService(parent)
{ }
