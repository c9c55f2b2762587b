/*
 * Carries the dialogue engine's questions to the page over the broker. setQuestion() and cancel()
 * publish through the private publish(), which does nothing without a broker, and the inWork flag
 * tracks whether a question is open between those two calls. Answers arrive through a subscription
 * made in the constructor, which passes the answer's "text" to answer().
 */
#include "kandrilquestionhandler.h"
#include "kandrilquestionhandler_p.h"

#include "kandrilconstants.h"
#include "kandrildebug.h"
#include "messagequeuebrocker.h"

#include <QPointer>
#include <QUuid>

namespace kandril {

void KandrilQuestionHandlerPrivate::publish(const Message &message)
{
    if (broker)
        broker->publish(message);
}

KandrilQuestionHandler::KandrilQuestionHandler(MessageQueueBrocker *broker, QObject *parent)
    : KandrilQuestionHandler(*new KandrilQuestionHandlerPrivate, parent)
{
    Q_D(KandrilQuestionHandler);
    d->broker = broker;
    if (!broker) {
        qCWarning(kandril_debug) << "Page question handler without a broker: it asks nothing";
        return;
    }
    // The broker may keep the subscription longer than the handler lives.
    QPointer<KandrilQuestionHandler> handler(this);
    // The lambda captures a QPointer rather than this, so an answer published after the handler is
    // destroyed finds it null and is ignored.
    broker->subscribe(constants::QUESTION_ANSWER, [handler](Message message) {
        if (handler)
            handler->answer(message.attributes().value(QStringLiteral("text")).toString());
    });
}

KandrilQuestionHandler::KandrilQuestionHandler(KandrilQuestionHandlerPrivate &dd, QObject *parent)
    : QuestionHandler(parent)
    , d_ptr(&dd)
{
    d_ptr->q_ptr = this;
}

KandrilQuestionHandler::~KandrilQuestionHandler() = default;

void KandrilQuestionHandler::setQuestion(const QString &text, const QStringList &answers, bool)
{
    Q_D(KandrilQuestionHandler);
    // The flag is set before publishing, so a subscriber that reacts at once to the new question
    // already sees it open. Answers never clear it; only cancel() does.
    d->inWork = true;
    d->publish(Message(constants::QUESTION_NEW,
        {{QStringLiteral("text"), text}, {QStringLiteral("answers"), answers}}));
}

void KandrilQuestionHandler::cancel()
{
    Q_D(KandrilQuestionHandler);
    if (!d->inWork)
        return;
    d->inWork = false;
    d->publish(Message(constants::QUESTION_CANCEL));
}

bool KandrilQuestionHandler::inWork()
{
    Q_D(KandrilQuestionHandler);
    return d->inWork;
}

void KandrilQuestionHandler::answer(const QString &text)
{
    // Each answer gets a new random id, so two identical answers are still told apart.
    emit hasAnswer(QUuid::createUuid(), text);
}

} // namespace kandril
