#pragma once

#include "asrresult.h"
#include "velkaron_export.h"

#include <QObject>

// Speech recognition.
class VELKARON_EXPORT IASRService : public QObject
{
    Q_OBJECT

public:
    explicit IASRService(QObject *parent = nullptr);

public slots:
    // Starts (true) or stops (false) recognition.
    virtual void process(const bool &state) = 0;

signals:
    // True while recognising.
    void state(bool state);
    void result(ASRResult result);
};
