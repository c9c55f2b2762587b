/*
 * Fakes speech recognition: process() switches recognition on or off, announcing only real
 * changes, and recognise() emits a result for a given text.
 */
#include "standinasrservice.h"

StandinASRService::StandinASRService(QObject *parent)
    : IASRService(parent)
{ }

bool StandinASRService::isRecognising() const
{
    return m_recognising;
}

ASRResult StandinASRService::recognise(const QString &text, bool isFinal)
{
    // Each result gets a fresh id, so two results with the same text remain distinguishable.
    const ASRResult heard {QUuid::createUuid(), text, isFinal};
    emit result(heard);
    return heard;
}

void StandinASRService::process(const bool &state)
{
    m_calls.record(QStringLiteral("process"), {state});
    // A repeated request for the current state is still recorded but emits no state() signal.
    if (m_recognising == state)
        return;
    m_recognising = state;
    emit IASRService::state(state);
}
