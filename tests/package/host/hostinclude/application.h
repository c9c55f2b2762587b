#pragma once

// The host's own application.h, unrelated to the robot libraries' header of the same name.
struct HostApplication
{
    int value = 0;
};
