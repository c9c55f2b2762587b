/*
 * Defines the out-of-line virtual destructor of the broker interface.
 */
#include "messagequeuebrocker.h"

namespace kandril {

MessageQueueBrocker::~MessageQueueBrocker() = default;

} // namespace kandril
