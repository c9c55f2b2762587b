/*
 * Serves document scan requests through a ScannerLink the handler owns. The link is built for the
 * document scanner device, with the broker, this handler and the five document scanner topics for
 * error, state, progress, finish and response. handle() passes each request's attributes to the
 * link's answer() with true as the second argument.
 */
#include "documentscannerhandler.h"
#include "documentscannerhandler_p.h"

#include "kandrilconstants.h"
#include "kandrildebug.h"

namespace kandril {

DocumentScannerHandler::DocumentScannerHandler(
    PluginInterface *plugin, MessageQueueBrocker *brocker)
    : DocumentScannerHandler(*new DocumentScannerHandlerPrivate, plugin, brocker)
{ }

DocumentScannerHandler::DocumentScannerHandler(
    DocumentScannerHandlerPrivate &dd, PluginInterface *plugin, MessageQueueBrocker *brocker)
    : d_ptr(&dd)
{
    Q_D(DocumentScannerHandler);
    d->q_ptr = this;
    d->plugin = plugin;
    d->brocker = brocker;
    d->scanner = std::make_unique<ScannerLink>(plugin, Device::DocumentScanner, brocker, this,
        ScannerLink::Topics {constants::SCANNER_DOCUMENT_ERROR, constants::SCANNER_DOCUMENT_STATE,
            constants::SCANNER_DOCUMENT_PROGRESS, constants::SCANNER_DOCUMENT_FINISH,
            constants::SCANNER_DOCUMENT_RESPONSE});
}

DocumentScannerHandler::~DocumentScannerHandler() = default;

QString DocumentScannerHandler::topic() const
{
    return constants::SCANNER_DOCUMENT_REQUEST;
}

void DocumentScannerHandler::handle(Message message)
{
    Q_D(DocumentScannerHandler);
    qCDebug(kandril_debug).noquote() << handlerLogLine("DocumentScannerHandler", message);
    d->scanner->answer(message.attributes(), true);
}

} // namespace kandril
