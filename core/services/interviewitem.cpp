/*
 * Keeps an interview answer's user, question, answer, time and extra data in a private object
 * reached through d_ptr; each accessor reads or overwrites one field of it, and the question stays
 * the same shared replica that was passed in.
 */
#include "interviewitem.h"
#include "interviewitem_p.h"

InterviewItem::InterviewItem()
    : InterviewItem(*new InterviewItemPrivate)
{ }

InterviewItem::InterviewItem(InterviewItemPrivate &dd)
    : d_ptr(&dd)
{
    // Links the private part back to its owner, also when a subclass passes its own private type.
    d_ptr->q_ptr = this;
}

InterviewItem::~InterviewItem() = default;

UserData InterviewItem::user() const
{
    return d_func()->user;
}

void InterviewItem::setUser(const UserData &user)
{
    d_func()->user = user;
}

ReplicaPtr InterviewItem::question() const
{
    return d_func()->question;
}

void InterviewItem::setQuestion(const ReplicaPtr &question)
{
    d_func()->question = question;
}

QString InterviewItem::answer() const
{
    return d_func()->answer;
}

void InterviewItem::setAnswer(const QString &answer)
{
    d_func()->answer = answer;
}

QDateTime InterviewItem::dateTime() const
{
    return d_func()->dateTime;
}

void InterviewItem::setDateTime(const QDateTime &dateTime)
{
    d_func()->dateTime = dateTime;
}

QVariant InterviewItem::extraData() const
{
    return d_func()->extraData;
}

void InterviewItem::setExtraData(const QVariant &extraData)
{
    d_func()->extraData = extraData;
}
