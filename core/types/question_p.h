#pragma once

// Private implementation of Question; not part of the library's API.

#include "question.h"

class QuestionPrivate
{
public:
    virtual ~QuestionPrivate() = default;
    virtual QuestionPrivate *clone() const { return new QuestionPrivate(*this); }

    Question *q_ptr = nullptr;
    QString question;
    FaceInfo info;

    Q_DECLARE_PUBLIC(Question)
};
