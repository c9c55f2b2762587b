#pragma once

#include "velkaron_export.h"

#include <QDebug>
#include <QMap>
#include <QString>
#include <QVariant>

#include <memory>

class ActionPrivate;

/*
 * One instruction of the action text language: a keyword, optionally followed by ":" and an
 * argument ("sleep:5", "play:a.wav&nowait", "app:Photo:a&b"). The text is parsed once, when it
 * is given, into a type and a map of named values; nothing is executed here.
 *
 * Keywords are case-sensitive and neither the keyword nor the argument is trimmed, so
 * "Sleep:5" and "sleep : 5" are unknown keywords. An unknown keyword is warned about; a known
 * keyword with a missing or unusable argument gives an invalid action whose type() still
 * names the keyword. Test isValid() before using type() or data().
 *
 * "args" holds a string for teleop, interview and user actions and a string list for every
 * other type that has it.
 */
class VELKARON_EXPORT Action
{
public:
    enum Type : qint32 {
        NoAction = 0,
        TeleopAction = 1,
        NavigationAction = 2,
        SleepAction = 3,
        MuteAction = 4,
        PlayAction = 5,
        QuestionAction = 6,
        ScriptAction = 7,
        BrowserAction = 8,
        AppAction = 9,
        AnswersCaseAction = 10,
        InterviewAction = 11,
        ReplicaAction = 12,
        InteractionAction = 13,
        UserLockAction = 14,
        // The next three never remain in a parsed action: they are stored as AppAction with
        // the name of the application that carries them out.
        MeetingAction = 15,
        RecognizeAction = 16,
        DataCollectAction = 17,
        UserAction = 1000,
    };

    Action();
    Action(const QString &text);
    Action(const Action &other);
    Action &operator=(const Action &other);
    ~Action();

    // Replaces the whole state with the parse of the text.
    void load(const QString &text);

    // The text given to the parser, trimmed; kept for invalid actions too.
    QString raw() const;
    bool isValid() const;
    // The keyword's type, also when the action is invalid; NoAction for an unknown keyword.
    Action::Type type() const;
    // The named values; empty for an invalid action.
    QMap<QString, QVariant> data() const;

protected:
    explicit Action(ActionPrivate &dd);

    std::unique_ptr<ActionPrivate> d_ptr;

private:
    Q_DECLARE_PRIVATE(Action)
};

// "Invalid", or "type: <number> | data: QMap(...)".
VELKARON_EXPORT QDebug operator<<(QDebug debug, const Action &action);

Q_DECLARE_METATYPE(Action)
