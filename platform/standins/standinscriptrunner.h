#pragma once

#include "standincalls.h"

#include <QHash>
#include <QObject>
#include <QStringList>
#include <QTimer>

/*
 * The robot's behaviour scripts for tests and the stand-in host, one running at a time.
 * start() answers the property list set for the name when the script starts, and an empty
 * list when it is refused: always for a name without properties, and for the next n starts
 * of a name told to refuse n times first. A started script ends by itself after the set time
 * (finished) or when finishScript() is called. A cancelled script never reports its end, nor
 * does one that the next start replaced. Starts, cancels and ends are recorded, each end just
 * before it is reported.
 */
class StandinScriptRunner : public QObject
{
    Q_OBJECT

public:
    explicit StandinScriptRunner(QObject *parent = nullptr);

    // An empty list refuses the name.
    void setProperties(const QString &name, const QStringList &properties, int refusals = 0);
    // Milliseconds from a start to its end; -1 (the default) for no end of its own.
    void setDuration(int milliseconds);

    bool isRunning() const;
    // The running script's name; empty when none runs.
    QString current() const;
    // Ends the running script now.
    void finishScript();

    StandinCalls &calls() const { return m_calls; }

public slots:
    QStringList start(const QString &name);
    void cancel();

signals:
    void finished(const QString &name);

private:
    struct Script
    {
        QStringList properties;
        int refusals = 0;
    };

    mutable StandinCalls m_calls;
    QHash<QString, Script> m_scripts;
    QString m_current;
    int m_duration = -1;
    QTimer m_timer;
};
