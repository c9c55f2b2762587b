#pragma once

#include "kandril_export.h"
#include "messagehandler.h"

#include <QObject>

#include <memory>

class PluginInterface;

namespace kandril {

class DocumentScannerHandlerPrivate;
class MessageQueueBrocker;

/*
 * Serves "scanner.document.request": applies the scan settings the page sends ("mode",
 * "brightness", "resolution"; a value out of their ranges starts nothing), starts a scan of
 * the plugin's document scanner and answers "scanner.document.response" {"success"}: whether
 * the scan started. What the scanner reports comes as events, whether the page asked or not:
 * "scanner.document.error" {"code" as text, "text"}, "scanner.document.state" {"state"},
 * "scanner.document.progress" {"progress" as text}, and "scanner.document.finish" {"data":
 * the scanned fields as texts}.
 *
 * The scanner is taken once, when the handler is made; its signals from another thread are
 * published in the handler's. The broker is not owned and must outlive the handler.
 */
class KANDRIL_EXPORT DocumentScannerHandler : public MessageHandler, public QObject
{
public:
    DocumentScannerHandler(PluginInterface *plugin, MessageQueueBrocker *brocker);
    ~DocumentScannerHandler() override;

    QString topic() const;
    void handle(Message message) override;

protected:
    DocumentScannerHandler(
        DocumentScannerHandlerPrivate &dd, PluginInterface *plugin, MessageQueueBrocker *brocker);

    std::unique_ptr<DocumentScannerHandlerPrivate> d_ptr;

private:
    Q_DECLARE_PRIVATE(DocumentScannerHandler)
};

} // namespace kandril
