#pragma once

// Private implementation of Answer; not part of the library's API.

#include "answer.h"

class AnswerPrivate
{
public:
    virtual ~AnswerPrivate() = default;
    // The clone shares the replica: that is what copies of an answer promise.
    virtual AnswerPrivate *clone() const { return new AnswerPrivate(*this); }

    Answer *q_ptr = nullptr;
    ID id;
    Answer::Source source = Answer::Source(8);
    ID idPattern;
    QString pattern;
    QString question;
    ReplicaPtr replica = ReplicaPtr::create();

    Q_DECLARE_PUBLIC(Answer)
};
