/*
 * Answers questions from an ordered list of regular-expression rules and hands out stored replicas
 * by kind or by application step. query() builds the answer from the first matching rule and gives
 * it now, on the next event-loop turn or never, depending on the timing. Every host-side call is
 * recorded in m_calls, and give() records each answer just before emitting it.
 */
#include "standinanswerbase.h"

#include <QTimer>

StandinAnswerBase::StandinAnswerBase(QObject *parent)
    : QObject(parent)
{ }

void StandinAnswerBase::addRule(
    const QString &expression, const QString &text, Answer::Source source)
{
    // Rules are appended, so when two expressions overlap, the one added first wins. The Unicode
    // option lets classes such as \w match non-ASCII letters.
    m_rules.append({QRegularExpression(expression,
                        QRegularExpression::CaseInsensitiveOption
                            | QRegularExpression::UseUnicodePropertiesOption),
        text, source});
}

void StandinAnswerBase::clearRules()
{
    m_rules.clear();
}

void StandinAnswerBase::setTiming(Timing timing)
{
    m_timing = timing;
}

void StandinAnswerBase::setReplica(Replica::Type type, const ReplicaPtr &replica)
{
    if (replica)
        m_replicas.insert(int(type), replica);
    else
        m_replicas.remove(int(type));
}

void StandinAnswerBase::setAppReplica(const QString &step, const ReplicaPtr &replica)
{
    if (replica)
        m_appReplicas.insert(step, replica);
    else
        m_appReplicas.remove(step);
}

void StandinAnswerBase::setComparison(bool result)
{
    m_comparison = result;
}

void StandinAnswerBase::query(const Question &question)
{
    // The question is recorded before any matching, so questions no rule answers still appear
    // among the calls.
    m_calls.record(QStringLiteral("query"), {question.question()});
    for (const Rule &rule : qAsConst(m_rules)) {
        if (!rule.expression.match(question.question()).hasMatch())
            continue;
        const AnswerPtr answer = AnswerPtr::create();
        Replica replica;
        replica.setText(rule.text);
        answer->setReplica(replica);
        answer->setSource(rule.source);
        answer->setQuestion(question.question());
        answer->setPattern(rule.expression.pattern());
        switch (m_timing) {
        case Timing::Inside:
            give(answer);
            break;
        case Timing::NextTurn:
            // The answer is captured by shared pointer, and this object is the context: if the
            // base is destroyed before the next turn, the answer is dropped.
            QTimer::singleShot(0, this, [this, answer] { give(answer); });
            break;
        case Timing::Never:
            break;
        }
        // Only the first matching rule answers; later rules are not tried.
        return;
    }
}

void StandinAnswerBase::give(const AnswerPtr &answer)
{
    m_calls.record(QStringLiteral("answer"), {answer->replica()->text(), int(answer->source())});
    emit answered(answer, true);
}

ReplicaPtr StandinAnswerBase::copyOf(const ReplicaPtr &replica)
{
    // A fresh copy per request means a caller that edits its replica leaves the stored one
    // unchanged for the next request.
    return replica ? ReplicaPtr::create(*replica) : ReplicaPtr();
}

ReplicaPtr StandinAnswerBase::replica(const Replica::Type &type, const QVariant &category,
    bool useGeneral, bool useBiometry, const FaceInfo &info)
{
    m_calls.record(QStringLiteral("replica"),
        {int(type), category, useGeneral, useBiometry, QVariant::fromValue(info)});
    return copyOf(m_replicas.value(int(type)));
}

ReplicaPtr StandinAnswerBase::appReplica(const QString &step, const QVariant &category,
    bool useGeneral, bool useBiometry, const FaceInfo &info)
{
    m_calls.record(QStringLiteral("appReplica"),
        {step, category, useGeneral, useBiometry, QVariant::fromValue(info)});
    return copyOf(m_appReplicas.value(step));
}

bool StandinAnswerBase::compare(const QString &pattern, const QString &question)
{
    // answer() returns m_comparison through a reference after recording, so a reaction to
    // "compare" that calls setComparison() changes this very result.
    return m_calls.answer(QStringLiteral("compare"), m_comparison, {pattern, question});
}

void StandinAnswerBase::setAnchor(const ID &anchor)
{
    m_calls.record(QStringLiteral("setAnchor"), {QVariant::fromValue(anchor)});
    m_anchor = anchor;
}

ID StandinAnswerBase::anchor() const
{
    return m_anchor;
}
