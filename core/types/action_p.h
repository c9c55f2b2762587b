#pragma once

// Private implementation of Action; not part of the library's API.

#include "action.h"

class ActionPrivate
{
public:
    virtual ~ActionPrivate() = default;
    virtual ActionPrivate *clone() const { return new ActionPrivate(*this); }

    void parse(const QString &text);

    Action *q_ptr = nullptr;
    QString raw;
    bool valid = false;
    Action::Type type = Action::NoAction;
    QMap<QString, QVariant> data;

    Q_DECLARE_PUBLIC(Action)

private:
    // Each stores the named values of its type and answers whether the action is valid.
    bool parseQuestion(const QString &argument);
    bool parseApplication(const QString &argument);
    bool parseAnswersCase(const QString &argument);
    bool parseReplica(const QString &argument);
    bool parseRule(const QString &argument, bool hasArgument);
};
