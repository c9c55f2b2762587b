#pragma once

#include "iasrservice.h"
#include "standincalls.h"

// Speech recognition for tests and the stand-in host: process() switches recognition and
// emits state() when it changes; recognise() delivers a result as if words were heard.
class StandinASRService : public IASRService
{
    Q_OBJECT

public:
    explicit StandinASRService(QObject *parent = nullptr);

    bool isRecognising() const;
    // Emits result() with the text and a fresh utterance id, and returns what it emitted.
    ASRResult recognise(const QString &text, bool isFinal = true);

    StandinCalls &calls() const { return m_calls; }

public slots:
    void process(const bool &state) override;

private:
    mutable StandinCalls m_calls;
    bool m_recognising = false;
};
