#pragma once

#include "kandril_export.h"
#include "messagehandler.h"

#include <functional>

namespace kandril {

// A handler that calls a function with each message; an empty function is never called.
class KANDRIL_EXPORT FunctionalHandler : public MessageHandler
{
public:
    explicit FunctionalHandler(std::function<void(Message)> function);
    ~FunctionalHandler() override;

    void handle(Message message) override;

private:
    std::function<void(Message)> m_function;
};

} // namespace kandril
