#pragma once

// The host's own logger.h, unrelated to the robot libraries' header of the same name.
struct HostLogger
{
    int value = 0;
};
