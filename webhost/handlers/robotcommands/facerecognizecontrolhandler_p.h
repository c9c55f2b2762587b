#pragma once

// Not part of the library's interface: the private part of FaceRecognizeControlHandler.

#include "facerecognizecontrolhandler.h"
#include <qtappframe/plugininterface.h>

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QThreadPool>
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
    // scaled down as far as it takes.
    static QString frameDataUrl(QImage frame);
    // Answers the next request waiting for the frame just made.
    void answerWaiting();

    QPointer<PluginInterface> plugin;
    MessageQueueBrocker *brocker = nullptr;
    // One thread, one frame at a time.
    QThreadPool frames;
    // In the handler's thread, the context of the replies: a frame made after the handler
    // has gone is dropped.
    QObject replies;
    // The requests the frame being made, or the one going out, answers; 0 while there is
    // none.
    int waiting = 0;
    // The frame going out as a data URL; null while it is being made.
    QString made;
    // Sends the next reply of the frame going out: a timer, which the thread's other timers
    // are not kept waiting for as they are for posted calls.
    QTimer nextReply;

    FaceRecognizeControlHandler *q_ptr = nullptr;
};

} // namespace kandril
