#pragma once

#include "kandril_export.h"
#include "messagehandler.h"

#include <QObject>

#include <memory>

class PluginInterface;

namespace kandril {

class PassportScannerHandlerPrivate;
class MessageQueueBrocker;

/*
 * Serves "scanner.passport.request": starts a scan of the plugin's passport scanner and
 * answers "scanner.passport.response" {"success"}: whether the scan started; scan settings
 * are not read. What the scanner reports comes as events, whether the page asked or not:
 * "scanner.passport.error" {"code" as text, "text"}, "scanner.passport.state" {"state"} and
 * "scanner.passport.finish" {"data": the scanned fields as texts}; progress is not relayed.
 *
 * The scanner is taken once, when the handler is made; its signals from another thread are
 * published in the handler's. The broker is not owned and must outlive the handler.
 */
class KANDRIL_EXPORT PassportScannerHandler : public MessageHandler, public QObject
{
public:
    PassportScannerHandler(PluginInterface *plugin, MessageQueueBrocker *brocker);
    ~PassportScannerHandler() override;

    QString topic() const;
    void handle(Message message) override;

protected:
    PassportScannerHandler(
        PassportScannerHandlerPrivate &dd, PluginInterface *plugin, MessageQueueBrocker *brocker);

    std::unique_ptr<PassportScannerHandlerPrivate> d_ptr;

private:
    Q_DECLARE_PRIVATE(PassportScannerHandler)
};

} // namespace kandril
