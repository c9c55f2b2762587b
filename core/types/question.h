#pragma once

#include "faceinfo.h"
#include "velkaron_export.h"

#include <QString>

#include <memory>

class QuestionPrivate;

// What the dialogue engine asks the answer base: the recognised text and the face of the
// person who asked.
class VELKARON_EXPORT Question
{
public:
    Question();
    Question(const Question &other);
    Question &operator=(const Question &other);
    ~Question();

    void load(const QString &question, const FaceInfo &info);

    QString question() const;
    FaceInfo info() const;

protected:
    explicit Question(QuestionPrivate &dd);

    std::unique_ptr<QuestionPrivate> d_ptr;

private:
    Q_DECLARE_PRIVATE(Question)
};

Q_DECLARE_METATYPE(Question)
