#pragma once

// The host's own device.h, unrelated to the robot libraries' header of the same name.
struct HostDevice
{
    const char *kind = "printer";
    int port = 4;
};
