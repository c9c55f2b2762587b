/*
 * Holds the plugin's receipt printer and records the last state and error its signals report, so
 * the print handlers can read them without asking the printer.
 */
#include "printerwatch.h"

#include <qtappframe/plugininterface.h>

namespace kandril {

PrinterWatch::PrinterWatch(const PluginInterface *plugin, QObject *context)
    : m_printer(plugin ? plugin->printer(Device::ReceiptPrinter) : QSharedPointer<IPrinter>())
    , m_context(context)
{
    // Without a printer nothing is connected and the last values keep their defaults.
    if (!m_printer)
        return;
    QObject::connect(m_printer.data(), &IPrinter::signalError, context,
        [this](const int &code, const QString &text) {
            m_lastErrorCode = code;
            m_lastErrorText = text;
        });
    QObject::connect(m_printer.data(), &IPrinter::signalState, context,
        [this](const PrinterState &state) { m_lastState = state; });
}

PrinterWatch::~PrinterWatch()
{
    if (m_printer)
        QObject::disconnect(m_printer.data(), nullptr, m_context, nullptr);
}

} // namespace kandril
