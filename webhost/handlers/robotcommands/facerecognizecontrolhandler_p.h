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
    // Qt's PNG quality of the frames: zlib's level 4, as for the pictures a page loads. A
    // camera's picture, noisy as it is, then takes a little fewer bytes than its pixels;
    // stored uncompressed it would take them all, and every byte goes through JSON on the GUI
    // thread.
    static constexpr int pngQuality = 50;

    virtual ~FaceRecognizeControlHandlerPrivate();

    // Emits the request with the face id under the key, when the message names one.
    void requestForFace(const QVariantMap &attributes, const QString &key,
        void (PluginInterface::*request)(const long long &));
    void sendFrame();
    // In any thread: the frame as a PNG data URL of at most maximumLoadedPngBytes of PNG,
    // scaled down as far as it takes; a null text once the sign is set.
    static QString frameDataUrl(QImage frame, const HandlerJobs::Sign &gone);
    // In any thread: the frame its first PNG is written of, brought down to
    // maximumPicturePixels and, when its PNG would take more than maximumLoadedPngBytes by the
    // estimate, scaled down to fit; a null picture once the sign is set.
    static QImage firstFit(QImage frame, const HandlerJobs::Sign &gone);
    // The bytes the frame's PNG would take, from the PNG of a sample of its rows, for the whole
    // frame; more than 0.
    static qint64 estimatedPngBytes(const QImage &frame);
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
