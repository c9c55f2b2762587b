#pragma once

// Not part of the library's interface: the private part of PrintStateHandler.

#include "printerwatch.h"
#include "printstatehandler.h"

#include <memory>

namespace kandril {

class PrintStateHandlerPrivate
{
    Q_DECLARE_PUBLIC(PrintStateHandler)

public:
    virtual ~PrintStateHandlerPrivate() = default;

    PluginInterface *plugin = nullptr;
    MessageQueueBrocker *brocker = nullptr;
    std::unique_ptr<PrinterWatch> watch;

    PrintStateHandler *q_ptr = nullptr;
};

} // namespace kandril
