/*
 * Answer keeps its fields in a privately owned AnswerPrivate; each copy or assignment clones that
 * object, so ids and texts are copied while the ReplicaPtr is copied as a pointer. The accessors
 * read or write the private fields directly, with no checks, and the debug operator reads only
 * through the public getters.
 */
#include "answer.h"
#include "answer_p.h"

#include "escapedforlog.h"

Answer::Answer()
    : Answer(*new AnswerPrivate)
{
}

// Every constructor ends here, which points the private object back at its owner.
Answer::Answer(AnswerPrivate &dd)
    : d_ptr(&dd)
{
    d_ptr->q_ptr = this;
}

Answer::Answer(const Answer &other)
    : Answer(*other.d_func()->clone())
{
}

Answer &Answer::operator=(const Answer &other)
{
    if (this != &other) {
        // The clone comes from the other answer, so its back pointer must be aimed at this one
        // again; the reset frees the old private object.
        d_ptr.reset(other.d_func()->clone());
        d_ptr->q_ptr = this;
    }
    return *this;
}

Answer::~Answer() = default;

ID Answer::id() const
{
    return d_func()->id;
}

void Answer::setId(const ID &id)
{
    d_func()->id = id;
}

Answer::Source Answer::source() const
{
    return d_func()->source;
}

void Answer::setSource(const Answer::Source &source)
{
    d_func()->source = source;
}

ID Answer::idPattern() const
{
    return d_func()->idPattern;
}

void Answer::setIdPattern(const ID &idPattern)
{
    d_func()->idPattern = idPattern;
}

QString Answer::pattern() const
{
    return d_func()->pattern;
}

void Answer::setPattern(const QString &pattern)
{
    d_func()->pattern = pattern;
}

QString Answer::question() const
{
    return d_func()->question;
}

void Answer::setQuestion(const QString &question)
{
    d_func()->question = question;
}

ReplicaPtr Answer::replica() const
{
    return d_func()->replica;
}

void Answer::setReplica(const Replica &replica)
{
    // Creates a new shared replica from a copy of the argument instead of writing into the current
    // one, so answers that shared the old replica keep it unchanged.
    d_func()->replica = ReplicaPtr::create(replica);
}

void Answer::setReplica(const ReplicaPtr &replica)
{
    d_func()->replica = replica;
}

QDebug operator<<(QDebug debug, const Answer &answer)
{
    debug.noquote() << "id:" << answer.id() << "\n"
                    << "source:" << int(answer.source()) << "\n"
                    << "idPattern:" << answer.idPattern() << "\n"
                    << "pattern:" << velkaron::escapedForLog(answer.pattern()) << "\n"
                    << "question:" << velkaron::escapedForLog(answer.question()) << "\n"
                    << "replica:"
                    << "\n";
    // A null replica prints nothing after the label.
    if (const ReplicaPtr replica = answer.replica())
        debug << *replica;
    return debug;
}
