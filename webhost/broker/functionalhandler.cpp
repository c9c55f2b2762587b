/*
 * Wraps a std::function as a MessageHandler: handle() moves each message into the stored function
 * and skips the call when the function is empty.
 */
#include "functionalhandler.h"

#include <utility>

namespace kandril {

FunctionalHandler::FunctionalHandler(std::function<void(Message)> function)
    : m_function(std::move(function))
{ }

FunctionalHandler::~FunctionalHandler() = default;

void FunctionalHandler::handle(Message message)
{
    if (m_function)
        m_function(std::move(message));
}

} // namespace kandril
