#pragma once

#include "interviewitem.h"
#include "userdata.h"
#include "velkaron_export.h"

#include <QDateTime>
#include <QObject>
#include <QVector>

// The store of interview answers.
class VELKARON_EXPORT IInterviewService : public QObject
{
    Q_OBJECT

public:
    explicit IInterviewService(QObject *parent = nullptr);

    // Stores one interview answer; true when it was stored.
    virtual bool insertAnswer(const InterviewItemPtr &) = 0;
    // The user's answers in the time span, one per question (the latest) when `distinct`.
    virtual QVector<InterviewItemPtr> getPrevious(
        const UserData &user, const QDateTime &from, const QDateTime &to, const bool &distinct)
        = 0;
};
