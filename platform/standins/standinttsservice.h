#pragma once

#include "ittsservice.h"
#include "standincalls.h"

#include <QList>

#include <optional>

/*
 * Speech synthesis for tests and the stand-in host. start() records its six arguments
 * (text, terminate, publish, the ID as a QVariant, the type as an int, ignore_saving) and
 * returns a fresh job id, or a null id while the service is told to fail.
 *
 * Speaking is simulated, one job at a time: a job begins (process(uuid, true) and
 * process(text, true)) once control returns to the service's event loop, or inside start()
 * when told so, and ends (the same with false) after the speech duration or when
 * finishSpeech() is called; then the next queued job begins. start() with terminate true
 * cuts the speaking job and drops the queued ones, each ending at once; with terminate false
 * the job waits behind the others. cancel() ends every job. Every job the service gave an id
 * for reports its end, also one that never began. With the default duration of -1 a job
 * speaks until told to stop.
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
    // A job that can begin at once reports its beginning from inside start(), before its id
    // is returned.
    void setStartInside(bool inside);

    bool isSpeaking() const;
    // The job that is speaking or about to; null when none.
    QUuid currentJob() const;
    // The jobs waiting behind the current one, first to speak first.
    QList<QUuid> queuedJobs() const;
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
    // Makes the job current; it begins inside the call or on the next turn.
    void makeCurrent(const Job &job, bool beginInside);
    void endJob(const Job &job);
    // Ends the current job and every queued one.
    void endAll();

    mutable StandinCalls m_calls;
    QString m_voice;
    int m_rate = 0;
    int m_pitch = 0;
    bool m_failing = false;
    int m_duration = -1;
    bool m_startInside = false;
    std::optional<Job> m_job;
    QList<Job> m_queue;
};
