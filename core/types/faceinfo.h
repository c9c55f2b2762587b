#pragma once

#include "gender.h"
#include "velkaron_export.h"

#include <QDebug>
#include <QSharedPointer>
#include <QString>
#include <QVector>

#include <memory>

class FaceInfoPrivate;

/*
 * One face seen by the camera, as the host's face recognition reports it.
 *
 * A new record is empty; every setter clears the empty flag, even when it stores the value
 * the field already had, so "empty" means "nothing was ever reported", not "all defaults".
 */
class VELKARON_EXPORT FaceInfo
{
public:
    enum Type : qint32 {
        NoFace = 0, // no face, or the face is gone
        UnknownFace = 1, // not recognised
        GeneralBase = 2, // recognised in the general base
        TemporaryBase = 3, // recognised in the temporary base
    };

    // One recognition candidate.
    struct FaceScore
    {
        int type = 0;
        qint64 id = 0;
        double score = 0.0;
    };

    FaceInfo();
    FaceInfo(const FaceInfo &other);
    FaceInfo &operator=(const FaceInfo &other);
    ~FaceInfo();

    bool isEmpty() const;

    FaceInfo::Type type() const;
    void setType(const FaceInfo::Type &type);

    bool isTracking() const;
    void setTracking(const bool &tracking);

    // The face's tracking number on the camera picture; -1 when none.
    qint64 idTrack() const;
    void setIdTrack(const qint64 &idTrack);

    // The recognised person's face id; -2 when none.
    qint64 id() const;
    void setId(const qint64 &id);

    Gender gender() const;
    void setGender(const Gender &gender);

    double age() const;
    void setAge(const double &age);

    QString emotion() const;
    void setEmotion(const QString &emotion);

    // True when the face was judged not to be a live person.
    bool isFakeFace() const;
    void setFakeFace(const bool &fakeFace);

    QVector<FaceInfo::FaceScore> matches() const;
    void setMatches(const QVector<FaceInfo::FaceScore> &matches);

    // Back to the defaults and empty again; the candidates are kept.
    void clear();

protected:
    explicit FaceInfo(FaceInfoPrivate &dd);

    std::unique_ptr<FaceInfoPrivate> d_ptr;

private:
    Q_DECLARE_PRIVATE(FaceInfo)
};

using FaceInfoPtr = QSharedPointer<FaceInfo>;

VELKARON_EXPORT QDebug operator<<(QDebug debug, const FaceInfo &info);

Q_DECLARE_METATYPE(FaceInfo)
Q_DECLARE_METATYPE(FaceInfoPtr)
