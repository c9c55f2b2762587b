#pragma once

// Private implementation of Greeting; not part of the library's API.

#include "greeting.h"

#include <QDateTime>
#include <QList>
#include <QMap>

#include <functional>

class GreetingPrivate
{
public:
    using Clock = std::function<QDateTime()>;

    // `now` is the time every meeting is measured against; the current time by default.
    explicit GreetingPrivate(Clock now = &QDateTime::currentDateTime);
    virtual ~GreetingPrivate();

    // The greeting for the person, its macros filled; null when none is due or the host
    // gave no replica. Records the meeting either way.
    ReplicaPtr generate(const UserData &person);

    bool check_is_ready = true;
    bool use_queue = false;
    int min_time_after_acquaintance = 30;
    int recently_time_for_known_person = 3;
    int recently_time_for_unknown_person = 1;
    QMap<qint64, ReplicaPtr> greeting_queue;
    // Per face: the last visit known at the first meeting, then every greeted meeting.
    QMap<qint64, QList<QDateTime>> meetings;
    ReplicaPtr pending_greeting;
    bool paused = false;
    Clock now;

    Greeting *q_ptr = nullptr;

    Q_DECLARE_PUBLIC(Greeting)
};
