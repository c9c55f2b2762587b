#pragma once

// The host's own dialog.h, unrelated to the robot libraries' header of the same name.
struct HostDialog
{
    int value = 0;
};
