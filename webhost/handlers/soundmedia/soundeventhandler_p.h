#pragma once

// Not part of the library's interface: the private part of SoundEventHandler.

#include "soundeventhandler.h"

namespace kandril {

class SoundEventHandlerPrivate
{
    Q_DECLARE_PUBLIC(SoundEventHandler)

public:
    virtual ~SoundEventHandlerPrivate() = default;

    MessageQueueBrocker *brocker = nullptr;

    SoundEventHandler *q_ptr = nullptr;
};

} // namespace kandril
