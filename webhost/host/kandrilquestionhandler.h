#pragma once

#include "kandril_export.h"
#include <qtvelkarondialogmodule/questionhandler.h>

#include <memory>

namespace kandril {

class KandrilQuestionHandlerPrivate;
class MessageQueueBrocker;

/*
 * Asks the dialogue engine's questions in the page: a question goes out on
 * "dialog.question.new" ("text", "answers"), a withdrawn one on "dialog.question.cancel", and
 * every "dialog.question.answer" from the page comes back as hasAnswer with a fresh id and
 * the answer's "text", whether a question is open or not. How the answers are offered is the
 * page's choice, so `few` changes nothing.
 *
 * The broker is not owned and must outlive the handler's use (without one the handler asks
 * nothing); the answer subscription on it belongs to the broker and does nothing once the
 * handler is gone.
 */
class KANDRIL_EXPORT KandrilQuestionHandler : public QuestionHandler
{
    Q_OBJECT

public:
    explicit KandrilQuestionHandler(MessageQueueBrocker *broker, QObject *parent = nullptr);
    ~KandrilQuestionHandler() override;

    void setQuestion(const QString &text, const QStringList &answers, bool few) override;
    // Only an open question is withdrawn.
    void cancel() override;
    bool inWork() override;

    // Gives an answer as the page would.
    void answer(const QString &text);

protected:
    KandrilQuestionHandler(KandrilQuestionHandlerPrivate &dd, QObject *parent);

    std::unique_ptr<KandrilQuestionHandlerPrivate> d_ptr;

private:
    Q_DECLARE_PRIVATE(KandrilQuestionHandler)
};

} // namespace kandril
