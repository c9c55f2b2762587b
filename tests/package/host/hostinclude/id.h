#pragma once

// The host's own id.h, unrelated to the robot libraries' header of the same name.
struct HostId
{
    int value = 0;
};
