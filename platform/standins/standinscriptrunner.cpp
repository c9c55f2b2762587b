/*
 * Runs at most one named script at a time, with each name's property list and remaining refusals
 * kept in a hash and the running name in m_current. start() spends a refusal, or makes the name
 * current and arms the single-shot timer. The timer's timeout and direct calls both end the script
 * through finishScript(). cancel() stops the timer and clears the name, so no end is reported.
 */
#include "standinscriptrunner.h"

StandinScriptRunner::StandinScriptRunner(QObject *parent)
    : QObject(parent)
    , m_timer(this)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &StandinScriptRunner::finishScript);
}

void StandinScriptRunner::setProperties(
    const QString &name, const QStringList &properties, int refusals)
{
    // A negative refusal count is clamped to 0. Setting a name again replaces its earlier
    // properties and any refusals it had left.
    m_scripts.insert(name, Script {properties, qMax(0, refusals)});
}

void StandinScriptRunner::setDuration(int milliseconds)
{
    m_duration = milliseconds;
}

bool StandinScriptRunner::isRunning() const
{
    return !m_current.isEmpty();
}

QString StandinScriptRunner::current() const
{
    return m_current;
}

QStringList StandinScriptRunner::start(const QString &name)
{
    m_calls.record(QStringLiteral("start"), {name});
    const auto script = m_scripts.find(name);
    if (script == m_scripts.end() || script->properties.isEmpty())
        return QStringList();
    // With refusals 2, the first two starts answer empty and the third runs. A refused start
    // leaves any running script as it was.
    if (script->refusals > 0) {
        --script->refusals;
        return QStringList();
    }
    m_current = name;
    // Restarting the single-shot timer drops the replaced script's pending end. A negative
    // duration stops it, so the script ends only through finishScript().
    if (m_duration >= 0)
        m_timer.start(m_duration);
    else
        m_timer.stop();
    return script->properties;
}

void StandinScriptRunner::cancel()
{
    m_calls.record(QStringLiteral("cancel"));
    m_timer.stop();
    m_current.clear();
}

void StandinScriptRunner::finishScript()
{
    m_timer.stop();
    if (m_current.isEmpty())
        return;
    // The name is cleared before emitting, so a receiver of finished that calls start() gets a
    // running script that is not wiped afterwards.
    const QString name = m_current;
    m_current.clear();
    m_calls.record(QStringLiteral("finished"), {name});
    emit finished(name);
}
