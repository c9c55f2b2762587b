#pragma once

#include "answer.h"
#include "faceinfo.h"
#include "id.h"
#include "question.h"
#include "replica.h"
#include "standincalls.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QRegularExpression>

/*
 * The robot's answer base for tests and the stand-in host. A question is answered by the
 * first rule whose expression it matches (ignoring case); the answer carries the rule's text
 * as its replica, its source, the question and the rule's expression as the pattern. A
 * question no rule matches is not answered. Answers come out of `answered` on the next turn
 * of the event loop, from inside query(), or never, as the timing says.
 *
 * Replicas are looked up by kind and by application step; each request gets its own copy, as
 * from a database, or null when none is stored. The comparison of a text with a pattern
 * answers the one result it is given. Every call is recorded with its arguments, and so is
 * every answer given, as "answer" with its text and source, just before it goes out.
 */
class StandinAnswerBase : public QObject
{
    Q_OBJECT

public:
    enum class Timing { NextTurn, Inside, Never };

    explicit StandinAnswerBase(QObject *parent = nullptr);

    void addRule(const QString &expression, const QString &text, Answer::Source source);
    void clearRules();
    void setTiming(Timing timing);
    // Null removes the replica of that kind or step.
    void setReplica(Replica::Type type, const ReplicaPtr &replica);
    void setAppReplica(const QString &step, const ReplicaPtr &replica);
    void setComparison(bool result);

    // The host's side.
    void query(const Question &question);
    ReplicaPtr replica(const Replica::Type &type, const QVariant &category, bool useGeneral,
        bool useBiometry, const FaceInfo &info);
    ReplicaPtr appReplica(const QString &step, const QVariant &category, bool useGeneral,
        bool useBiometry, const FaceInfo &info);
    bool compare(const QString &pattern, const QString &question);
    void setAnchor(const ID &anchor);
    ID anchor() const;

    StandinCalls &calls() const { return m_calls; }

signals:
    // `flag` is true: the answer comes from the base itself.
    void answered(const AnswerPtr &answer, bool flag);

private:
    struct Rule
    {
        QRegularExpression expression;
        QString text;
        Answer::Source source;
    };

    // Records the answer (its text and source) as "answer", then gives it.
    void give(const AnswerPtr &answer);
    static ReplicaPtr copyOf(const ReplicaPtr &replica);

    mutable StandinCalls m_calls;
    QList<Rule> m_rules;
    Timing m_timing = Timing::NextTurn;
    QHash<int, ReplicaPtr> m_replicas;
    QHash<QString, ReplicaPtr> m_appReplicas;
    bool m_comparison = false;
    ID m_anchor;
};
