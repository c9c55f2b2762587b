#pragma once

// The logging category of the SIP driver and master; not part of the library's API.

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(sip)
