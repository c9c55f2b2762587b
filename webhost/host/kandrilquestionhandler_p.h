#pragma once

// Not part of the library's interface: the private part of KandrilQuestionHandler.

#include "kandrilquestionhandler.h"

namespace kandril {

class KandrilQuestionHandlerPrivate
{
    Q_DECLARE_PUBLIC(KandrilQuestionHandler)

public:
    virtual ~KandrilQuestionHandlerPrivate() = default;

    bool inWork = false;
    MessageQueueBrocker *broker = nullptr;

    KandrilQuestionHandler *q_ptr = nullptr;
};

} // namespace kandril
