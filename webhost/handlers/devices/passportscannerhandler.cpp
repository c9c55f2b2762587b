/*
 * Relays a passport scanner to the page through a ScannerLink made once in the constructor with
 * this file's topics. handle() only logs each request and passes its attributes on to the link.
 */
#include "passportscannerhandler.h"
#include "passportscannerhandler_p.h"

#include "kandrilconstants.h"
#include "kandrildebug.h"

namespace kandril {

PassportScannerHandler::PassportScannerHandler(
    PluginInterface *plugin, MessageQueueBrocker *brocker)
    : PassportScannerHandler(*new PassportScannerHandlerPrivate, plugin, brocker)
{ }

PassportScannerHandler::PassportScannerHandler(
    PassportScannerHandlerPrivate &dd, PluginInterface *plugin, MessageQueueBrocker *brocker)
    : d_ptr(&dd)
{
    Q_D(PassportScannerHandler);
    d->q_ptr = this;
    d->plugin = plugin;
    d->brocker = brocker;
    // Of the five topics, the third is an empty string; the handler itself and the broker are
    // passed to the link as well.
    d->scanner = std::make_unique<ScannerLink>(plugin, Device::PassportScanner, brocker, this,
        ScannerLink::Topics {constants::SCANNER_PASSPORT_ERROR, constants::SCANNER_PASSPORT_STATE,
            QString(), constants::SCANNER_PASSPORT_FINISH, constants::SCANNER_PASSPORT_RESPONSE});
}

PassportScannerHandler::~PassportScannerHandler() = default;

QString PassportScannerHandler::topic() const
{
    return constants::SCANNER_PASSPORT_REQUEST;
}

void PassportScannerHandler::handle(Message message)
{
    Q_D(PassportScannerHandler);
    qCDebug(kandril_debug).noquote() << handlerLogLine("PassportScannerHandler", message);
    // Each request is handed on whole, with false as the link's second argument. Any answer is
    // published by the link, not here.
    d->scanner->answer(message.attributes(), false);
}

} // namespace kandril
