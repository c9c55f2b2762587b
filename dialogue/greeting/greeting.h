#pragma once

#include "dialogmodule_export.h"
#include <qtvelkaron/faceinfo.h>
#include <qtvelkaron/id.h>
#include <qtvelkaron/replica.h>
#include <qtvelkaron/userdata.h>

#include <QObject>
#include <QVariant>

#include <memory>

class GreetingPrivate;

/*
 * Decides whether and how the robot greets a person it has just recognised, and builds the
 * greeting. The host feeds it the dialogue module's involveMainUser, answers needReplica
 * from the answer base (directly connected: the value is read when the emission returns),
 * and speaks what doGreeting gives, with processReplica's arguments.
 *
 * Only people of the general (known) and the temporary base are greeted, each again only
 * once the "recent" time since the last visit the host's record gives has passed. The
 * replica's "{count}", "{last_time}" and "{all_time}" are filled in a copy; the host's replica
 * stays as it is. A greeting waits until greetingNow (or is given at once when the robot
 * need not be ready), alone or, with the queue, one per face, the lowest face id first.
 *
 * The meetings of each face are kept as long as the object lives. Log lines go to the
 * category "greeting" at debug level.
 */
class DIALOGMODULE_EXPORT Greeting : public QObject
{
    Q_OBJECT

public:
    explicit Greeting(QObject *parent = nullptr);
    ~Greeting() override;

    // True (the default): a new greeting is announced with newGreeting and waits for
    // greetingNow; false: it is given at once.
    bool checkIsReady() const;
    void setCheckIsReady(bool const &value);
    // False (the default): only the newest greeting waits.
    bool useQueue() const;
    void setUseQueue(bool const &value);
    // Seconds (30): a known person first met this soon after the acquaintance gets the
    // after-acquaintance greeting.
    int minTimeAfterAcquaintance() const;
    void setMinTimeAfterAcquaintance(int const &seconds);
    // Minutes (3 and 1): a person met again this soon is not greeted again.
    int recentlyTimeForKnownPerson() const;
    void setRecentlyTimeForKnownPerson(int const &minutes);
    int recentlyTimeForUnknownPerson() const;
    void setRecentlyTimeForUnknownPerson(int const &minutes);
    bool inPause() const;

public slots:
    void involveUser(UserData const &person);
    void greetingNow();
    // Drops the waiting greetings; the meetings stay.
    void clear();
    void pause();
    // Gives nothing by itself: the next greetingNow does.
    void resume();

signals:
    ReplicaPtr needReplica(
        Replica::Type type, QVariant category, bool use_general, bool use_biometry, FaceInfo info);
    void newGreeting();
    void doGreeting(ReplicaPtr replica, bool terminate);
    void needSetAnchor(ID anchor);
    void cleared();

protected:
    Greeting(GreetingPrivate &dd, QObject *parent);

    std::unique_ptr<GreetingPrivate> d_ptr;

private:
    Q_DECLARE_PRIVATE(Greeting)
};
