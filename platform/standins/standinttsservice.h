#pragma once

#include "ittsservice.h"
#include "standincalls.h"

#include <optional>

/*
 * Speech synthesis for tests and the stand-in host. start() records its six arguments
 * (text, terminate, publish, the ID as a QVariant, the type as an int, ignore_saving) and
 * returns a fresh job id, or a null id while the service is told to fail.
 *
 * Speaking is simulated: a job begins once control returns to the service's event loop
 * (process(uuid, true) and process(text, true)) and ends (the same with false) after the
 * speech duration, when finishSpeech() or cancel() is called, or when the next start()
 * replaces it. With the default duration of -1 a job speaks until told to stop.
 */
class StandinTTSService : public ITTSService
{
    Q_OBJECT

public:
    explicit StandinTTSService(QObject *parent = nullptr);

    QString voice() const override;
    void setVoice(const QString &voice) override;
    int rate() const override;
    void setRate(const int &rate) override;
    int pitch() const override;
    void setPitch(const int &pitch) override;
    // Back to an empty voice, rate 0 and pitch 0.
    void setDefaults() override;

    void setFailing(bool failing);
    // Milliseconds from the beginning of a job to its end; -1 for no end of its own.
    void setSpeechDuration(int milliseconds);

    bool isSpeaking() const;
    // The job that is speaking or about to; null when none.
    QUuid currentJob() const;
    // Ends the current job, emitting its beginning first when it has not begun yet.
    void finishSpeech();

    StandinCalls &calls() const { return m_calls; }

public slots:
    QUuid start(const QString &text, const bool &terminate = true, const bool &publish = true,
        const ID &id = ID(0, QUuid()), const Replica::Type &type = Replica::DefaultType,
        const bool &ignore_saving = false) override;
    void cancel() override;
    void continue_speech() override;
    void test() override;

private:
    struct Job
    {
        QUuid id;
        QString text;
        bool begun = false;
    };

    void begin(const QUuid &id);

    mutable StandinCalls m_calls;
    QString m_voice;
    int m_rate = 0;
    int m_pitch = 0;
    bool m_failing = false;
    int m_duration = -1;
    std::optional<Job> m_job;
};
