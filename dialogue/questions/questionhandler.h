#pragma once

#include "dialogmodule_export.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUuid>

/*
 * Asks the visitor a question on screen. The answer comes back through hasAnswer, which the
 * dialogue module takes exactly like a final recognition result, so a tapped answer and a
 * spoken one travel the same road.
 *
 * A handler is "in work" from setQuestion until cancel; an answer does not end that state,
 * the dialogue module does when it takes the answer. cancel closes the question without an
 * answer.
 *
 * The order of the three operations is part of the binary interface: never reorder them.
 */
class DIALOGMODULE_EXPORT QuestionHandler : public QObject
{
    Q_OBJECT

public:
    explicit QuestionHandler(QObject *parent = nullptr);
    ~QuestionHandler() override;

    // `few` asks for several answers at once; no answers asks a yes-or-no question.
    virtual void setQuestion(const QString &text, const QStringList &answers, bool few) = 0;
    virtual void cancel() = 0;
    virtual bool inWork() = 0;

signals:
    void hasAnswer(QUuid id, QString text);
};
