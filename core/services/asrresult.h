#pragma once

#include <QMetaType>
#include <QString>
#include <QUuid>

// One speech-recognition result.
struct ASRResult
{
    QUuid id; // the utterance
    QString text; // the recognised words
    bool isFinal = false; // a final result rather than a partial one
};

Q_DECLARE_METATYPE(ASRResult)
