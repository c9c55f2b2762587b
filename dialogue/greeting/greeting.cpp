/*
 * Decides, for each recognised face, whether a greeting is due, fetches a greeting replica from
 * the host through the needReplica signal and fills in its time macros. GreetingPrivate::generate
 * does the timing and keeps every face's meeting times in meetings. involveUser stores the result
 * either as the single pending greeting or in the per-face queue, then either announces it or
 * hands it straight to greetingNow. greetingNow takes one stored greeting out, unless paused, asks
 * for the anchor when it is not the default one, and emits doGreeting. clear drops the waiting
 * greetings but keeps the meetings.
 */
#include "greeting.h"
#include "greeting_p.h"

#include <qtvelkaron/databasedefaults.h>
#include <qtvelkaron/escapedforlog.h>

#include <QCoreApplication>
#include <QLoggingCategory>

#include <utility>

namespace {

Q_LOGGING_CATEGORY(greeting, "greeting")

constexpr qint64 minutesInHour = 60;

// Seconds from one time to the other; 0 when either is not a valid date and time.
qint64 secondsBetween(const QDateTime &from, const QDateTime &to)
{
    // The caller sees 0 seconds rather than an interval measured from an unset date.
    return from.isValid() && to.isValid() ? from.secsTo(to) : 0;
}

QString translated(const char *text)
{
    return QCoreApplication::translate("QObject", text);
}

// "m минут" up to an hour, whole hours above it.
QString minutesText(qint64 minutes)
{
    // For example, 45 gives the minutes text with 45, and 60 still counts as minutes; 150 gives 2
    // hours because the division truncates.
    if (minutes <= minutesInHour)
        return translated("%1 минут").arg(minutes);
    return translated("%1 часов").arg(minutes / minutesInHour);
}

QString flag(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

GreetingPrivate::GreetingPrivate(Clock clock)
    : now(std::move(clock))
{ }

GreetingPrivate::~GreetingPrivate() = default;

ReplicaPtr GreetingPrivate::generate(const UserData &person)
{
    Q_Q(Greeting);
    const QDateTime current = now();
    // The last visit from the host's record is preferred; a person with no last visit is measured
    // from the acquaintance date.
    const QDateTime reference
        = person.lastVisit().isValid() ? person.lastVisit() : person.acquaintanceDate();
    const FaceInfo face = person.info();
    // Any other face type gets neither a greeting nor a meeting record.
    if (face.type() != FaceInfo::GeneralBase && face.type() != FaceInfo::TemporaryBase) {
        qCDebug(greeting) << "GREETING:"
                          << "unknown face";
        return ReplicaPtr();
    }

    const int windowMinutes = face.type() == FaceInfo::GeneralBase
        ? recently_time_for_known_person
        : recently_time_for_unknown_person;
    // The settings are in minutes: the known default of 3 gives 180 seconds, and the temporary
    // default of 1 gives 60.
    const qint64 window = qint64(windowMinutes) * 60;
    // Taken as an absolute value, so a reference after the current time counts the same as one
    // before it.
    const qint64 sinceReference = qAbs(secondsBetween(reference, current));
    qCDebug(greeting) << "GREETING: " << sinceReference << "timeout" << window;
    qCDebug(greeting) << "GREETING: "
                      << "last_meet_sys: " << qAbs(secondsBetween(person.lastVisit(), current))
                      << "timeout" << window;

    const qint64 faceId = face.id();
    auto met = meetings.find(faceId);
    const bool firstMeeting = met == meetings.end();
    // The first meeting of a face is always greeted, whatever the window. It seeds the list with
    // the reference and now, so the macros below have two points to measure between.
    if (firstMeeting) {
        met = meetings.insert(faceId, QList<QDateTime> {reference, current});
    } else {
        // Measured from the last visit the host passes in.
        if (sinceReference < window)
            return ReplicaPtr();
        // Only greeted meetings are appended; a meeting that comes too early returns above and
        // leaves the list unchanged.
        met->append(current);
    }

    const QList<QDateTime> &list = *met;
    // The seeded reference is not a meeting, so a first greeting counts 1 and each later greeting
    // adds one.
    const int count = list.size() - 1;
    // Minutes are rounded down and then raised by one, so 0 seconds gives 1 and 150 seconds gives
    // 3; an invalid seeded reference gives an interval of 0, and so 1 minute.
    const qint64 allMinutes = secondsBetween(list.first(), list.last()) / 60 + 1;
    const qint64 lastMinutes = secondsBetween(list.at(list.size() - 2), list.last()) / 60 + 1;
    qCDebug(greeting) << "GREETING: "
                      << "Greeting::from_last_meet: " << lastMinutes;
    QString allTime = minutesText(allMinutes);
    QString lastTime = minutesText(lastMinutes);
    // A temporary-base face met for the first time gets the fixed phrase in both macros instead of
    // computed durations.
    if (firstMeeting && face.type() == FaceInfo::TemporaryBase)
        allTime = lastTime = translated("пару минут");

    Replica::Type kind = Replica::GreetingOther;
    if (face.type() == FaceInfo::GeneralBase) {
        // An unknown acquaintance date is never a recent one.
        const QDateTime acquainted = person.acquaintanceDate();
        // Only a first meeting can get the after-acquaintance greeting. With the default 30
        // seconds, an acquaintance made 20 seconds ago qualifies, and one made 40 seconds ago gets
        // the known greeting.
        if (firstMeeting && acquainted.isValid()
            && acquainted.secsTo(current) < min_time_after_acquaintance) {
            qCDebug(greeting) << "after acquaintance";
            kind = Replica::GreetingAfterAcquaintance;
        } else {
            kind = Replica::GreetingKnown;
        }
    }

    const ReplicaPtr stored = q->needReplica(
        kind, QVariant::fromValue(DatabaseDefaults::defaultCategory()), true, true, face);
    // A null answer means no greeting, though the meeting recorded above stays.
    if (!stored)
        return ReplicaPtr();
    // The host's replica may be its cache: the macros go into a copy.
    const ReplicaPtr filled = ReplicaPtr::create(*stored);
    QString text = filled->text();
    // Each macro is replaced wherever it occurs; a text without macros comes back unchanged in the
    // copy.
    text.replace(QStringLiteral("{count}"), QString::number(count));
    text.replace(QStringLiteral("{last_time}"), lastTime);
    text.replace(QStringLiteral("{all_time}"), allTime);
    filled->setText(text);
    return filled;
}

Greeting::Greeting(QObject *parent)
    : Greeting(*new GreetingPrivate, parent)
{ }

Greeting::Greeting(GreetingPrivate &dd, QObject *parent)
    : QObject(parent)
    , d_ptr(&dd)
{
    d_ptr->q_ptr = this;
}

Greeting::~Greeting() = default;

bool Greeting::checkIsReady() const
{
    Q_D(const Greeting);
    return d->check_is_ready;
}

void Greeting::setCheckIsReady(bool const &value)
{
    Q_D(Greeting);
    d->check_is_ready = value;
}

bool Greeting::useQueue() const
{
    Q_D(const Greeting);
    return d->use_queue;
}

void Greeting::setUseQueue(bool const &value)
{
    Q_D(Greeting);
    d->use_queue = value;
}

int Greeting::minTimeAfterAcquaintance() const
{
    Q_D(const Greeting);
    return d->min_time_after_acquaintance;
}

void Greeting::setMinTimeAfterAcquaintance(int const &seconds)
{
    Q_D(Greeting);
    d->min_time_after_acquaintance = seconds;
}

int Greeting::recentlyTimeForKnownPerson() const
{
    Q_D(const Greeting);
    return d->recently_time_for_known_person;
}

void Greeting::setRecentlyTimeForKnownPerson(int const &minutes)
{
    Q_D(Greeting);
    d->recently_time_for_known_person = minutes;
}

int Greeting::recentlyTimeForUnknownPerson() const
{
    Q_D(const Greeting);
    return d->recently_time_for_unknown_person;
}

void Greeting::setRecentlyTimeForUnknownPerson(int const &minutes)
{
    Q_D(Greeting);
    d->recently_time_for_unknown_person = minutes;
}

bool Greeting::inPause() const
{
    Q_D(const Greeting);
    return d->paused;
}

void Greeting::involveUser(UserData const &person)
{
    Q_D(Greeting);
    qCDebug(greeting) << "GREETING: "
                      << "Greeting::involveUser" << person;
    const ReplicaPtr replica = d->generate(person);
    if (!replica) {
        qCDebug(greeting) << "GREETING: "
                          << "Greeting::noReplicaGenerated";
        return;
    }
    qCDebug(greeting).noquote() << "GREETING: " << velkaron::debugFormForLog(replica->text());
    qCDebug(greeting) << "queue:" << flag(d->use_queue) << "ready?" << flag(d->check_is_ready);
    // With the queue, greetings are keyed by face id, so a newer greeting for the same face
    // replaces the older one; without the queue, the newest greeting overwrites the pending one.
    if (d->use_queue)
        d->greeting_queue.insert(person.info().id(), replica);
    else
        d->pending_greeting = replica;
    // When readiness is not checked, greetingNow runs at once and, while paused, leaves the
    // greeting stored.
    if (d->check_is_ready)
        emit newGreeting();
    else
        greetingNow();
}

void Greeting::greetingNow()
{
    Q_D(Greeting);
    qCDebug(greeting) << "pause:" << flag(d->paused);
    // A paused call leaves every stored greeting in place.
    if (d->paused)
        return;
    // Taken out before it goes: a greeting stored meanwhile by a receiver stays waiting.
    ReplicaPtr replica;
    if (d->use_queue) {
        if (d->greeting_queue.isEmpty())
            return;
        // firstKey is the lowest face id, so with faces 7 and 3 waiting, face 3 is greeted first.
        replica = d->greeting_queue.take(d->greeting_queue.firstKey());
    } else {
        if (!d->pending_greeting)
            return;
        replica = std::exchange(d->pending_greeting, ReplicaPtr());
    }
    // A replica with the default anchor causes no anchor request; any other anchor is emitted
    // before doGreeting.
    if (replica->anchor() != DatabaseDefaults::defaultAnchor())
        emit needSetAnchor(replica->anchor());
    emit doGreeting(replica, false);
}

void Greeting::clear()
{
    Q_D(Greeting);
    d->pending_greeting.reset();
    d->greeting_queue.clear();
    // Emitted even when nothing was waiting.
    emit cleared();
}

void Greeting::pause()
{
    Q_D(Greeting);
    d->paused = true;
}

void Greeting::resume()
{
    Q_D(Greeting);
    d->paused = false;
}
