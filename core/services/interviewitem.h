#pragma once

#include "replica.h"
#include "userdata.h"
#include "velkaron_export.h"

#include <QDateTime>
#include <QSharedPointer>
#include <QString>
#include <QVariant>
#include <QVector>

#include <memory>

class InterviewItemPrivate;

/*
 * One stored answer to an interview question. Created once and shared as InterviewItemPtr,
 * never copied. The question is kept as the same shared replica it was given.
 */
class VELKARON_EXPORT InterviewItem
{
public:
    InterviewItem();
    ~InterviewItem();

    UserData user() const;
    void setUser(const UserData &user);

    ReplicaPtr question() const;
    void setQuestion(const ReplicaPtr &question);

    QString answer() const;
    void setAnswer(const QString &answer);

    QDateTime dateTime() const;
    void setDateTime(const QDateTime &dateTime);

    QVariant extraData() const;
    void setExtraData(const QVariant &extraData);

protected:
    explicit InterviewItem(InterviewItemPrivate &dd);

    std::unique_ptr<InterviewItemPrivate> d_ptr;

private:
    Q_DISABLE_COPY(InterviewItem)
    Q_DECLARE_PRIVATE(InterviewItem)
};

using InterviewItemPtr = QSharedPointer<InterviewItem>;

Q_DECLARE_METATYPE(InterviewItemPtr)
