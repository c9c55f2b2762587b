#pragma once

// Not part of the library's interface: the private part of PassportScannerHandler.

#include "passportscannerhandler.h"
#include "scannerlink.h"

#include <memory>

namespace kandril {

class PassportScannerHandlerPrivate
{
    Q_DECLARE_PUBLIC(PassportScannerHandler)

public:
    virtual ~PassportScannerHandlerPrivate() = default;

    PluginInterface *plugin = nullptr;
    MessageQueueBrocker *brocker = nullptr;
    std::unique_ptr<ScannerLink> scanner;

    PassportScannerHandler *q_ptr = nullptr;
};

} // namespace kandril
