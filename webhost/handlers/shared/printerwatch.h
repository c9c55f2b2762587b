#pragma once

// Not part of the library's interface: what the two print handlers know of the printer.

#include <qtvelkaron/iprinter.h>

#include <QSharedPointer>
#include <QString>

class PluginInterface;

namespace kandril {

/*
 * The receipt printer of the plugin and the last state and error its signals reported since
 * the watch began; the handlers never ask the printer for them. The signals reach the watch
 * in the thread of `context` (a handler), which must outlive the watch.
 */
class PrinterWatch
{
public:
    PrinterWatch(const PluginInterface *plugin, QObject *context);
    ~PrinterWatch();
    PrinterWatch(const PrinterWatch &) = delete;
    PrinterWatch &operator=(const PrinterWatch &) = delete;

    // Null without a receipt printer.
    const QSharedPointer<IPrinter> &printer() const { return m_printer; }
    PrinterState lastState() const { return m_lastState; }
    int lastErrorCode() const { return m_lastErrorCode; }
    const QString &lastErrorText() const { return m_lastErrorText; }

private:
    QSharedPointer<IPrinter> m_printer;
    QObject *m_context;
    PrinterState m_lastState = PrinterState::Idle;
    int m_lastErrorCode = 0;
    QString m_lastErrorText;
};

} // namespace kandril
