#pragma once

// Not part of the library's interface: the private part of KandrilQuestionHandler.

#include "kandrilquestionhandler.h"
#include "message.h"

namespace kandril {

class KandrilQuestionHandlerPrivate
{
    Q_DECLARE_PUBLIC(KandrilQuestionHandler)

public:
    virtual ~KandrilQuestionHandlerPrivate() = default;

    void publish(const Message &message);

    bool inWork = false;
    MessageQueueBrocker *broker = nullptr;

    KandrilQuestionHandler *q_ptr = nullptr;
};

} // namespace kandril
