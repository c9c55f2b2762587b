#pragma once

// Not part of the library's interface: the private part of RecordAudioHandler.

#include "recordaudiohandler.h"

#include <QFile>
#include <QProcess>
#include <QVariant>

namespace kandril {

class RecordAudioHandlerPrivate
{
    Q_DECLARE_PUBLIC(RecordAudioHandler)

public:
    // A WAV file of this size or less holds no sound.
    static constexpr qint64 wavHeaderSize = 44;
    static constexpr int defaultSeconds = 20;
    static constexpr int stopWaitMs = 30000;

    virtual ~RecordAudioHandlerPrivate() = default;

    // The time limit asked for: whole seconds (a positive fraction rounded up), 0 for none.
    static int seconds(const QVariant &timeout);
    static QString folder();
    void connectRecorder();
    void start(const QVariant &timeout);
    void stop();
    // Why the latest recording has no sound.
    QString failure() const;
    void reply(const QString &file, const QString &error);

    MessageQueueBrocker *brocker = nullptr;
    QProcess *process = nullptr; // child of the handler
    QString program = QStringLiteral("arecord");
    // Only its name is used.
    QFile file;

    RecordAudioHandler *q_ptr = nullptr;
};

} // namespace kandril
