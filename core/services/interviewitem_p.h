#pragma once

// Private implementation of InterviewItem; not part of the library's API.

#include "interviewitem.h"

class InterviewItemPrivate
{
public:
    virtual ~InterviewItemPrivate() = default;

    InterviewItem *q_ptr = nullptr;
    UserData user;
    ReplicaPtr question;
    QString answer;
    QDateTime dateTime;
    QVariant extraData;

    Q_DECLARE_PUBLIC(InterviewItem)
};
