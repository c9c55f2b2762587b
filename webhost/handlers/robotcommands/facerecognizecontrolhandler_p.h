#pragma once

// Not part of the library's interface: the private part of FaceRecognizeControlHandler.

#include "facerecognizecontrolhandler.h"
#include "handlerjobs.h"
#include <qtappframe/plugininterface.h>

#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QVariantMap>

namespace kandril {

class FaceRecognizeControlHandlerPrivate
{
    Q_DECLARE_PUBLIC(FaceRecognizeControlHandler)

public:
    virtual ~FaceRecognizeControlHandlerPrivate();

    // Emits the request with the face id under the key, when the message names one.
    void requestForFace(const QVariantMap &attributes, const QString &key,
        void (PluginInterface::*request)(const long long &));
    void sendFrame();
    // In any thread: the frame as a PNG data URL of at most maximumLoadedPngBytes of PNG,
    // scaled down as far as it takes; a null text once the sign is set.
    static QString frameDataUrl(QImage frame, const HandlerJobs::Sign &gone);
    // Answers the next request waiting for the frame made.
    void answerWaiting();

    QPointer<PluginInterface> plugin;
    MessageQueueBrocker *brocker = nullptr;
    // The requests the frame being made, or the one going out, answers; 0 while there is
    // none.
    int waiting = 0;
    // The frame going out as a data URL; null while it is being made.
    QString made;
    // Sends each reply of the frame made: a timer, which fires once a turn of the event loop
    // and which the thread's other timers are not kept waiting for as they are for posted
    // calls.
    QTimer nextReply;
    // One frame at a time; a frame made after the handler has gone is dropped.
    HandlerJobs frames {QStringLiteral("FaceRecognizeControlHandler")};

    FaceRecognizeControlHandler *q_ptr = nullptr;
};

} // namespace kandril
