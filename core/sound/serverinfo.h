#pragma once

#include <string>

// The sound server's default source and sink; a name the server does not report is empty.
struct ServerInfo
{
    std::string defaultSourceName;
    std::string defaultSinkName;
};
