/*
 * FaceInfo keeps its fields in a privately owned FaceInfoPrivate that every copy clones, so copies
 * are independent. Every setter goes through the private set(), which also lowers the empty flag.
 * clear() reuses those setters and then raises the flag again. The debug operator reads only
 * through the public getters.
 */
#include "faceinfo.h"
#include "faceinfo_p.h"

#include "escapedforlog.h"

FaceInfo::FaceInfo()
    : FaceInfo(*new FaceInfoPrivate)
{
}

FaceInfo::FaceInfo(FaceInfoPrivate &dd)
    : d_ptr(&dd)
{
    d_ptr->q_ptr = this;
}

FaceInfo::FaceInfo(const FaceInfo &other)
    : FaceInfo(*other.d_func()->clone())
{
}

FaceInfo &FaceInfo::operator=(const FaceInfo &other)
{
    if (this != &other) {
        // The clone copies the empty flag along with the fields, so after assignment this record
        // is empty exactly when the source was.
        d_ptr.reset(other.d_func()->clone());
        d_ptr->q_ptr = this;
    }
    return *this;
}

FaceInfo::~FaceInfo() = default;

bool FaceInfo::isEmpty() const
{
    return d_func()->empty;
}

FaceInfo::Type FaceInfo::type() const
{
    return d_func()->type;
}

void FaceInfo::setType(const FaceInfo::Type &type)
{
    Q_D(FaceInfo);
    d->set(d->type, type);
}

bool FaceInfo::isTracking() const
{
    return d_func()->tracking;
}

void FaceInfo::setTracking(const bool &tracking)
{
    Q_D(FaceInfo);
    d->set(d->tracking, tracking);
}

qint64 FaceInfo::idTrack() const
{
    return d_func()->idTrack;
}

void FaceInfo::setIdTrack(const qint64 &idTrack)
{
    Q_D(FaceInfo);
    d->set(d->idTrack, idTrack);
}

qint64 FaceInfo::id() const
{
    return d_func()->id;
}

void FaceInfo::setId(const qint64 &id)
{
    Q_D(FaceInfo);
    d->set(d->id, id);
}

Gender FaceInfo::gender() const
{
    return d_func()->gender;
}

void FaceInfo::setGender(const Gender &gender)
{
    Q_D(FaceInfo);
    d->set(d->gender, gender);
}

double FaceInfo::age() const
{
    return d_func()->age;
}

void FaceInfo::setAge(const double &age)
{
    Q_D(FaceInfo);
    d->set(d->age, age);
}

QString FaceInfo::emotion() const
{
    return d_func()->emotion;
}

void FaceInfo::setEmotion(const QString &emotion)
{
    Q_D(FaceInfo);
    d->set(d->emotion, emotion);
}

bool FaceInfo::isFakeFace() const
{
    return d_func()->fakeFace;
}

void FaceInfo::setFakeFace(const bool &fakeFace)
{
    Q_D(FaceInfo);
    d->set(d->fakeFace, fakeFace);
}

QVector<FaceInfo::FaceScore> FaceInfo::matches() const
{
    return d_func()->matches;
}

void FaceInfo::setMatches(const QVector<FaceInfo::FaceScore> &matches)
{
    Q_D(FaceInfo);
    d->set(d->matches, matches);
}

void FaceInfo::clear()
{
    // Each setter called here lowers the empty flag, so only the last line restores it. The values
    // match the private defaults, except that matches keeps whatever it held.
    setType(NoFace);
    setTracking(false);
    // -1 and -2 are the same no-track and no-person values the private object starts with.
    setIdTrack(-1);
    setId(-2);
    setGender(Gender::Unknown);
    setAge(0.0);
    setEmotion(QString());
    setFakeFace(false);
    d_func()->empty = true;
}

QDebug operator<<(QDebug debug, const FaceInfo &info)
{
    // One field a line: the emotion, which a page may give, is escaped to stay on its own.
    const QDebugStateSaver saver(debug);
    // The state saver restores quoting and spacing when the function returns, so the caller's
    // stream keeps its settings.
    debug.noquote() << "type:" << int(info.type()) << "\n"
                    << "is tracked:" << info.isTracking() << "\n"
                    << "track:" << info.idTrack() << "\n"
                    << "id:" << info.id() << "\n"
                    << "gender:" << int(info.gender()) << "\n"
                    << "age:" << info.age() << "\n"
                    << "emotion:" << velkaron::debugFormForLog(info.emotion()) << "\n"
                    << "is fake:" << info.isFakeFace() << "\n"
                    << "matches:";
    // Only each candidate's id is printed, one per line after a tab, and its type and score are
    // left out. An empty list leaves the label alone at the end.
    for (const FaceInfo::FaceScore &match : info.matches())
        debug << "\n\t" << match.id;
    return debug;
}
