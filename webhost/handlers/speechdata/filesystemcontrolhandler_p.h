#pragma once

// Not part of the library's interface: the private part of FilesystemControlHandler.

#include "filesystemcontrolhandler.h"

#include <QObject>
#include <QThreadPool>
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

    virtual ~FilesystemControlHandlerPrivate();

    // The picture of the open file `name` as the reply's "file", in any thread.
    static Loaded loadPicture(QFile &file, const QString &name);
    // `savesToo`: the request saves after the load, which must read the file as it was.
    void load(const QVariantMap &attributes, bool savesToo);
    void answer(const Loaded &loaded);
    void save(const QVariantMap &attributes);

    MessageQueueBrocker *brocker = nullptr;
    // One thread: the loads are converted one at a time, in the order they came.
    QThreadPool loads;
    // In the handler's thread: the loads asked for and not answered yet.
    int waitingLoads = 0;
    // In the handler's thread, the context of the replies: those still queued when it goes
    // are dropped.
    QObject replies;

    FilesystemControlHandler *q_ptr = nullptr;
};

} // namespace kandril
