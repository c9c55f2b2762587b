/*
 * Simulates speech with at most one current job in m_job and a first-in, first-out queue behind
 * it. start() queues a job and promotes the head when nothing is current. makeCurrent() begins the
 * job at once or on a zero-delay timer, and finishSpeech() and endAll() end jobs by emitting both
 * process signals with false. Receivers run during those emissions and may start or end jobs
 * themselves, so each step re-checks m_job after emitting. Getters answer through the call record;
 * setters record, then store.
 */
#include "standinttsservice.h"

#include <QTimer>

StandinTTSService::StandinTTSService(QObject *parent)
    : ITTSService(parent)
{ }

QString StandinTTSService::voice() const
{
    return m_calls.answer(QStringLiteral("voice"), m_voice);
}

void StandinTTSService::setVoice(const QString &voice)
{
    m_calls.record(QStringLiteral("setVoice"), {voice});
    m_voice = voice;
}

int StandinTTSService::rate() const
{
    return m_calls.answer(QStringLiteral("rate"), m_rate);
}

void StandinTTSService::setRate(const int &rate)
{
    m_calls.record(QStringLiteral("setRate"), {rate});
    m_rate = rate;
}

int StandinTTSService::pitch() const
{
    return m_calls.answer(QStringLiteral("pitch"), m_pitch);
}

void StandinTTSService::setPitch(const int &pitch)
{
    m_calls.record(QStringLiteral("setPitch"), {pitch});
    m_pitch = pitch;
}

void StandinTTSService::setDefaults()
{
    m_calls.record(QStringLiteral("setDefaults"));
    m_voice.clear();
    m_rate = 0;
    m_pitch = 0;
}

void StandinTTSService::setFailing(bool failing)
{
    m_failing = failing;
}

void StandinTTSService::setSpeechDuration(int milliseconds)
{
    m_duration = milliseconds;
}

void StandinTTSService::setStartInside(bool inside)
{
    m_startInside = inside;
}

bool StandinTTSService::isSpeaking() const
{
    return m_job && m_job->begun;
}

QUuid StandinTTSService::currentJob() const
{
    return m_job ? m_job->id : QUuid();
}

QList<QUuid> StandinTTSService::queuedJobs() const
{
    QList<QUuid> ids;
    for (const Job &job : m_queue)
        ids.append(job.id);
    return ids;
}

QUuid StandinTTSService::start(const QString &text, const bool &terminate, const bool &publish,
    const ID &id, const Replica::Type &type, const bool &ignore_saving)
{
    m_calls.record(QStringLiteral("start"),
        {text, terminate, publish, QVariant::fromValue(id), int(type), ignore_saving});
    // A failing start is still recorded, but no job is made, so nothing is queued or ended.
    if (m_failing)
        return QUuid();
    const Job job {QUuid::createUuid(), text};
    // Earlier jobs end before the new one is queued, so the new job is never among those ended.
    if (terminate)
        endAll();
    // Behind whatever a receiver of those ends asked for meanwhile.
    m_queue.append(job);
    // When a job is current, the new one stays queued until that job ends.
    if (!m_job)
        makeCurrent(m_queue.takeFirst(), m_startInside);
    return job.id;
}

void StandinTTSService::makeCurrent(const Job &job, bool beginInside)
{
    m_job = job;
    // The deferred begin carries only the id. If the job was ended or replaced before the next
    // turn, begin() ignores it.
    if (beginInside)
        begin(job.id);
    else
        QTimer::singleShot(0, this, [this, id = job.id] { begin(id); });
}

void StandinTTSService::begin(const QUuid &id)
{
    // Also keeps a job from beginning twice, for example when finishSpeech() began it early and
    // the deferred call arrives later.
    if (!m_job || m_job->id != id || m_job->begun)
        return;
    m_job->begun = true;
    // The text is copied because a receiver of the first signal may end the job and reset m_job.
    const QString text = m_job->text;
    emit process(id, true);
    emit process(text, true);
    if (m_duration >= 0) {
        // The end timer checks the id. With a duration of 100, a job cancelled at 50 ms and
        // replaced is not ended by its old timer.
        QTimer::singleShot(m_duration, this, [this, id] {
            if (m_job && m_job->id == id)
                finishSpeech();
        });
    }
}

void StandinTTSService::endJob(const Job &job)
{
    emit process(job.id, false);
    emit process(job.text, false);
}

void StandinTTSService::finishSpeech()
{
    if (!m_job)
        return;
    if (!m_job->begun)
        begin(m_job->id);
    // A receiver of the beginning may already have ended the job.
    if (!m_job)
        return;
    // The job is copied and reset before its end is emitted, so receivers see no current job.
    const Job job = *m_job;
    m_job.reset();
    endJob(job);
    // A receiver of the end may already have made a new current job through start(). Otherwise the
    // next queued job begins on the next turn.
    if (!m_job && !m_queue.isEmpty())
        makeCurrent(m_queue.takeFirst(), false);
}

void StandinTTSService::endAll()
{
    // The queue is copied and cleared before any end is emitted, so jobs started by receivers
    // meanwhile are not ended here. The current job ends first, then the queued ones in order.
    const QList<Job> queued = m_queue;
    m_queue.clear();
    if (m_job) {
        const Job job = *m_job;
        m_job.reset();
        endJob(job);
    }
    for (const Job &job : queued)
        endJob(job);
}

void StandinTTSService::cancel()
{
    m_calls.record(QStringLiteral("cancel"));
    endAll();
}

void StandinTTSService::continue_speech()
{
    // Only recorded; playback is unaffected.
    m_calls.record(QStringLiteral("continue_speech"));
}

void StandinTTSService::test()
{
    m_calls.record(QStringLiteral("test"));
}
