#pragma once

// Not part of the library's interface: the private part of FilesystemControlHandler.

#include "filesystemcontrolhandler.h"
#include "handlerjobs.h"
#include "message.h"

#include <QVariantMap>

class QFile;

namespace kandril {

class FilesystemControlHandlerPrivate
{
    Q_DECLARE_PUBLIC(FilesystemControlHandler)

public:
    // What a load answers, and the reason of a refusal to log.
    struct Loaded
    {
        QVariantMap reply;
        QString refusal;
    };

    // A load's reply as published, and the reason of a refusal to log.
    struct Answer
    {
        Message reply;
        QString refusal;
    };

    virtual ~FilesystemControlHandlerPrivate();

    // The picture of the open file `name` as the reply's "file", in any thread; nothing once
    // the sign is set.
    static Loaded loadPicture(QFile &file, const QString &name, const HandlerJobs::Sign &gone);
    // `savesToo`: the request saves after the load, which must read the file as it was.
    void load(const QVariantMap &attributes, bool savesToo);
    // The reply's page form is made here, in the load's thread: for the largest picture,
    // making it took the GUI thread about as long as the rest of its trip to the page.
    static Answer answerTo(const Loaded &loaded);
    void answer(const Answer &answer);
    void save(const QVariantMap &attributes);

    MessageQueueBrocker *brocker = nullptr;
    // In the handler's thread: the loads asked for and not answered yet.
    int waitingLoads = 0;
    // The loads converted one at a time, in the order they came; those not answered when the
    // handler goes are dropped.
    HandlerJobs loads {QStringLiteral("FilesystemControlHandler")};

    FilesystemControlHandler *q_ptr = nullptr;
};

} // namespace kandril
