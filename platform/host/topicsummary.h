#pragma once

#include "standincalls.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTextStream>

class PluginInterface;
class StandinSignalRecorder;

namespace kandril {
class Kandril;
}

namespace host {

/*
 * What became of each request topic of the host widget's default set while the scenes of
 * step 5 ran: it listens on the 29 topics after their handlers (so make it once the set is
 * built), to the page-bound messages of the bridge and to the plugin's requests, in one order.
 * print() writes "topics of the default set:" and a line per topic: the reply or the robot
 * request that followed its first request, or that it was not sent.
 */
class TopicSummary
{
public:
    TopicSummary(kandril::Kandril &widget, PluginInterface &plugin);
    ~TopicSummary();
    TopicSummary(const TopicSummary &) = delete;
    TopicSummary &operator=(const TopicSummary &) = delete;

    // True when every topic was sent and each got a reply or asked the robot (or is one that
    // does neither).
    bool print(QTextStream &out);

private:
    // One thing that happened: a page request, a page-bound message or a plugin request.
    struct Event
    {
        enum Kind { Request, Reply, Robot } kind;
        QString name;
    };
    void take(Event::Kind kind, const QString &name);
    // The plugin's requests recorded since the last look.
    void takeRobotRequests();

    QList<Event> m_events;
    StandinCalls m_calls;
    int m_callsTaken = 0;
    // Ends with the plugin too.
    QPointer<StandinSignalRecorder> m_recorder;
};

} // namespace host
