#pragma once

// The host's own action.h, unrelated to the robot libraries' header of the same name.
struct HostAction
{
    int value = 0;
};
