#pragma once

// Not part of the library's interface: the private part of PrintHandler.

#include "printerwatch.h"
#include "printhandler.h"

#include <QString>

#include <memory>

namespace kandril {

class PrintHandlerPrivate
{
    Q_DECLARE_PUBLIC(PrintHandler)

public:
    virtual ~PrintHandlerPrivate() = default;

    // Writes the ticket of that mime type into its file; the file's path, or an empty text
    // when nothing complete was written.
    static QString writeTicket(const QString &data, const QString &mimeType);
    void reply(const QString &topic) const;

    PluginInterface *plugin = nullptr;
    MessageQueueBrocker *brocker = nullptr;
    std::unique_ptr<PrinterWatch> watch;

    PrintHandler *q_ptr = nullptr;
};

} // namespace kandril
