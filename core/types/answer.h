#pragma once

#include "id.h"
#include "replica.h"
#include "velkaron_export.h"

#include <QDebug>
#include <QSharedPointer>
#include <QString>

#include <memory>

class AnswerPrivate;

/*
 * What the answer base returns for a question: the entry and pattern that matched, where the
 * answer comes from and the replica to say.
 *
 * Unlike the other value types, copies of an answer share one replica: a change made through
 * either answer's replica() is seen by both.
 */
class VELKARON_EXPORT Answer
{
public:
    // Set by whoever fills the answer and interpreted by the dialogue engine; unnamed.
    enum Source : qint32 {};

    Answer();
    Answer(const Answer &other);
    Answer &operator=(const Answer &other);
    ~Answer();

    // The answer-base entry.
    ID id() const;
    void setId(const ID &id);

    // 8 unless set.
    Answer::Source source() const;
    void setSource(const Answer::Source &source);

    // The answer-base pattern that matched the question, and its text.
    ID idPattern() const;
    void setIdPattern(const ID &idPattern);
    QString pattern() const;
    void setPattern(const QString &pattern);

    // The question this answer replies to.
    QString question() const;
    void setQuestion(const QString &question);

    // The shared replica itself, not a copy. A new answer has an empty one; it is null only
    // after setReplica(ReplicaPtr()).
    ReplicaPtr replica() const;
    // Stores a copy: later changes to the argument do not reach the answer.
    void setReplica(const Replica &replica);
    // Shares the replica with the caller from now on.
    void setReplica(const ReplicaPtr &replica);

protected:
    explicit Answer(AnswerPrivate &dd);

    std::unique_ptr<AnswerPrivate> d_ptr;

private:
    Q_DECLARE_PRIVATE(Answer)
};

using AnswerPtr = QSharedPointer<Answer>;

// One field per line, texts unquoted, then the replica's own debug text.
VELKARON_EXPORT QDebug operator<<(QDebug debug, const Answer &answer);

Q_DECLARE_METATYPE(Answer)
Q_DECLARE_METATYPE(AnswerPtr)
