#pragma once

// Not part of the library's interface: the private part of PrintHandler.

#include "handlerjobs.h"
#include "homefilesave.h"
#include "printerwatch.h"
#include "printhandler.h"
#include <qtvelkaron/sweptfolders.h>

#include <QString>

#include <deque>
#include <memory>

namespace kandril {

class PrintHandlerPrivate
{
    Q_DECLARE_PUBLIC(PrintHandler)

public:
    // A print request waiting for its ticket to be written.
    struct Request
    {
        QString data;
        QString mimeType;
        bool ignoreNotConnected = false;
        // Why the ticket is not written, found before anything was decoded; else empty.
        QString refusal;
    };

    // What writing a ticket gave: the file's path and its content waiting to replace it, or
    // an empty path and maybe the reason.
    struct Written
    {
        QString path;
        QString refusal;
        // Shared, as the job's result is copied; the last one gone removes a temporary not put
        // in place.
        std::shared_ptr<HomeFileSave> save;
    };

    virtual ~PrintHandlerPrivate();

    // Why a ticket of that type and text is too large, from the text's length alone; empty
    // when it is not.
    static QString sizeRefusal(const QString &data, const QString &mimeType);
    // Writes the ticket of that mime type beside its file, in any thread; nothing once the sign
    // is set. The home folder's dead temporaries are removed first unless `swept` has looked
    // through it.
    static Written writeTicket(const QString &data, const QString &mimeType,
        velkaron::SweptFolders *swept, const HandlerJobs::Sign &gone);
    // Starts writing the first waiting ticket, unless one is being written.
    void writeNext();
    // Puts the ticket written in its file's place, in the handler's thread.
    static void replaceTicket(const QString &mimeType, Written *ticket);
    // The printer's part of a request whose ticket was written (or not), in the handler's
    // thread.
    void print(bool ignoreNotConnected, const Written &written);
    void reply(const QString &topic) const;

    PluginInterface *plugin = nullptr;
    MessageQueueBrocker *brocker = nullptr;
    std::unique_ptr<PrinterWatch> watch;
    std::deque<Request> waiting;
    bool writing = false;
    // The handler's look through the home folder for the temporaries of tickets whose process
    // was killed; its jobs hold it, as they may outlive the handler.
    std::shared_ptr<velkaron::SweptFolders> swept = std::make_shared<velkaron::SweptFolders>();
    // One ticket at a time: the next is written once the printer was asked to print this one,
    // whose file it replaces. A ticket not yet in its file's place when the handler goes is
    // dropped.
    HandlerJobs writer {QStringLiteral("PrintHandler")};

    PrintHandler *q_ptr = nullptr;
};

} // namespace kandril
