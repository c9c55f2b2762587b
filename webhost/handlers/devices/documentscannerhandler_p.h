#pragma once

// Not part of the library's interface: the private part of DocumentScannerHandler.

#include "documentscannerhandler.h"
#include "scannerlink.h"

#include <memory>

namespace kandril {

class DocumentScannerHandlerPrivate
{
    Q_DECLARE_PUBLIC(DocumentScannerHandler)

public:
    virtual ~DocumentScannerHandlerPrivate() = default;

    PluginInterface *plugin = nullptr;
    MessageQueueBrocker *brocker = nullptr;
    std::unique_ptr<ScannerLink> scanner;

    DocumentScannerHandler *q_ptr = nullptr;
};

} // namespace kandril
