#pragma once

#include "velkaron_export.h"

#include <QObject>

// Carries the enumerations of the interaction service and its filters.
class VELKARON_EXPORT Interaction : public QObject
{
    Q_OBJECT

public:
    // The kind of an observation offered to the interaction service.
    enum Reason {
        HumanSpeech = 0, // a recognised utterance (ASRResult)
        HumanFace = 1, // the faces in view (QVector<FaceInfoPtr>)
        GUIClick = 2, // a touch on the screen
        User = 100, // a user event
    };
    Q_ENUM(Reason)

    // The filter list: for starting an interaction, for keeping it going, or both.
    enum Filter {
        Start = 0,
        Update = 1,
        Both = 2,
    };
    Q_ENUM(Filter)

    explicit Interaction(QObject *parent = nullptr);
};
