/*
 * Gives each handler a liveness flag that the broker watches through weak references.
 */
#include "messagehandler.h"

namespace kandril {

MessageHandler::MessageHandler()
    : m_alive(std::make_shared<const bool>(true))
{ }

MessageHandler::~MessageHandler() = default;

} // namespace kandril
