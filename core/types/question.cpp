/*
 * Question pairs a text with a face record in a privately owned QuestionPrivate that every copy
 * clones, and load() replaces both together.
 */
#include "question.h"
#include "question_p.h"

Question::Question()
    : Question(*new QuestionPrivate)
{
}

Question::Question(QuestionPrivate &dd)
    : d_ptr(&dd)
{
    d_ptr->q_ptr = this;
}

Question::Question(const Question &other)
    : Question(*other.d_func()->clone())
{
}

Question &Question::operator=(const Question &other)
{
    if (this != &other) {
        d_ptr.reset(other.d_func()->clone());
        d_ptr->q_ptr = this;
    }
    return *this;
}

Question::~Question() = default;

void Question::load(const QString &question, const FaceInfo &info)
{
    Q_D(Question);
    d->question = question;
    d->info = info;
}

QString Question::question() const
{
    return d_func()->question;
}

// Returns by value, and FaceInfo copies clone their data. Changing the result therefore does not
// reach the stored face.
FaceInfo Question::info() const
{
    return d_func()->info;
}
