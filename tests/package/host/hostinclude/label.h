#pragma once

// The host's own label.h, unrelated to the robot libraries' header of the same name.
struct HostLabel
{
    int value = 0;
};
