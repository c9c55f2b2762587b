/*
 * Parses action text into a type and a named-value map held in ActionPrivate. parse trims the
 * text, splits off the keyword at the first colon, looks it up in the keyword table and hands the
 * argument to parseRule. parseRule stores values itself for simple types and delegates to
 * parseQuestion, parseApplication, parseAnswersCase and parseReplica for structured ones. Action
 * is a handle whose copy operations clone the private object and repoint its back-pointer, so
 * copies never share state. An invalid parse keeps raw and type but clears data.
 */
#include "action.h"
#include "action_p.h"

#include "escapedforlog.h"

#include <QHash>

namespace {

const QHash<QString, Action::Type> &keywords()
{
    // Both "app" and "game" map to AppAction, so the two keywords give identical results; lookups
    // are exact and case-sensitive.
    static const QHash<QString, Action::Type> table {
        {QStringLiteral("teleop"), Action::TeleopAction},
        {QStringLiteral("navigation"), Action::NavigationAction},
        {QStringLiteral("sleep"), Action::SleepAction},
        {QStringLiteral("mute"), Action::MuteAction},
        {QStringLiteral("play"), Action::PlayAction},
        {QStringLiteral("question"), Action::QuestionAction},
        {QStringLiteral("script"), Action::ScriptAction},
        {QStringLiteral("browser"), Action::BrowserAction},
        {QStringLiteral("app"), Action::AppAction},
        {QStringLiteral("game"), Action::AppAction},
        {QStringLiteral("quarnelCase"), Action::AnswersCaseAction},
        {QStringLiteral("interview"), Action::InterviewAction},
        {QStringLiteral("replica"), Action::ReplicaAction},
        {QStringLiteral("interaction"), Action::InteractionAction},
        {QStringLiteral("userLock"), Action::UserLockAction},
        {QStringLiteral("meeting"), Action::MeetingAction},
        {QStringLiteral("recognize"), Action::RecognizeAction},
        {QStringLiteral("dataCollect"), Action::DataCollectAction},
        {QStringLiteral("user"), Action::UserAction},
    };
    return table;
}

// Short application names that answer-base authors may write in "app" and "game" actions.
QString applicationName(const QString &name)
{
    static const QHash<QString, QString> aliases {
        {QStringLiteral("Photo"), QStringLiteral("org.velkaron.photo")},
        {QStringLiteral("Recorder"), QStringLiteral("org.velkaron.recorder")},
        {QStringLiteral("SendFile"), QStringLiteral("org.velkaron.sendfile")},
        {QStringLiteral("SurpriseMe"), QStringLiteral("org.velkaron.surpriseme")},
    };
    // A name without an alias passes through unchanged, so a full application identifier works as
    // well.
    return aliases.value(name, name);
}

// The applications that carry out the keywords stored as application actions.
QString applicationOf(Action::Type type)
{
    switch (type) {
    case Action::MeetingAction:
        return QStringLiteral("org.velkaron.acquaintance");
    case Action::RecognizeAction:
        return QStringLiteral("org.velkaron.facerecognize");
    default:
        // parseRule calls this only for the three types it rewrites, so DataCollectAction is the
        // one that lands here.
        return QStringLiteral("org.velkaron.loyalty");
    }
}

// An "&" list: pieces in order, empty ones dropped, none trimmed.
QStringList ampersandList(const QString &text)
{
    // For example "a&&b&" gives a and b; an empty text gives an empty list.
    return text.split(QLatin1Char('&'), Qt::SkipEmptyParts);
}

// The text before the first occurrence of the separator (all of it without one), and the
// text after it (empty without one).
QPair<QString, QString> cutAtFirst(const QString &text, QChar separator)
{
    const int at = text.indexOf(separator);
    if (at < 0)
        return {text, QString()};
    // The separator itself goes to neither part: "a:b:c" cut at ":" gives "a" and "b:c".
    return {text.left(at), text.mid(at + 1)};
}

} // namespace

Action::Action()
    : Action(*new ActionPrivate)
{
}

Action::Action(const QString &text)
    : Action()
{
    load(text);
}

Action::Action(ActionPrivate &dd)
    : d_ptr(&dd)
{
    d_ptr->q_ptr = this;
}

// Delegates to the private-object constructor with a clone, so the back-pointer points at the new
// object, not at other.
Action::Action(const Action &other)
    : Action(*other.d_func()->clone())
{
}

Action &Action::operator=(const Action &other)
{
    if (this != &other) {
        // clone is virtual, so a derived private class survives assignment; the back-pointer is
        // reset because the clone still points at other.
        d_ptr.reset(other.d_func()->clone());
        d_ptr->q_ptr = this;
    }
    return *this;
}

Action::~Action() = default;

void Action::load(const QString &text)
{
    d_func()->parse(text);
}

QString Action::raw() const
{
    return d_func()->raw;
}

bool Action::isValid() const
{
    return d_func()->valid;
}

Action::Type Action::type() const
{
    return d_func()->type;
}

QMap<QString, QVariant> Action::data() const
{
    return d_func()->data;
}

void ActionPrivate::parse(const QString &text)
{
    raw = text.trimmed();
    valid = false;
    type = Action::NoAction;
    data.clear();
    // An empty or all-whitespace text stays invalid with NoAction and gives no warning.
    if (raw.isEmpty())
        return;

    // Cut at the first ":" only; later ones belong to the argument. Neither part is trimmed,
    // and an empty part is dropped, so ":script" is the keyword "script" without argument.
    const auto [head, tail] = cutAtFirst(raw, QLatin1Char(':'));
    // For "sleep:" the tail is empty, so there is no argument; for ":sleep" the keyword comes from
    // the tail; for "sleep" the tail is empty.
    const bool hasArgument = !head.isEmpty() && !tail.isEmpty();
    const QString keyword = head.isEmpty() ? tail : head;

    const auto known = keywords().constFind(keyword);
    // Here type stays NoAction, unlike a known keyword with a bad argument, which keeps its type.
    if (keyword.isEmpty() || known == keywords().constEnd()) {
        qWarning().noquote() << "unknown action:" << velkaron::debugFormForLog(raw);
        return;
    }
    type = known.value();
    // type is set before parseRule because parseRule switches on it and may rewrite it to
    // AppAction.
    valid = parseRule(hasArgument ? tail : QString(), hasArgument);
    if (!valid)
        data.clear();
}

bool ActionPrivate::parseRule(const QString &argument, bool hasArgument)
{
    switch (type) {
    case Action::ScriptAction:
        // A script keyword without argument is still valid, with empty data.
        if (hasArgument)
            data.insert(QStringLiteral("name"), argument);
        return true;
    case Action::BrowserAction:
    case Action::InteractionAction:
        if (hasArgument)
            data.insert(QStringLiteral("args"), ampersandList(argument));
        return true;
    case Action::MeetingAction:
    case Action::RecognizeAction:
    case Action::DataCollectAction:
        // The application name is stored before type is overwritten below, since applicationOf
        // reads the original type.
        data.insert(QStringLiteral("name"), applicationOf(type));
        if (hasArgument)
            data.insert(QStringLiteral("args"), ampersandList(argument));
        type = Action::AppAction;
        return true;
    case Action::UserAction:
        // A user action is valid even without an argument; "args" is then an empty string.
        data.insert(QStringLiteral("args"), argument);
        return true;
    default:
        break;
    }

    // Every other keyword needs its argument.
    if (!hasArgument)
        return false;

    switch (type) {
    case Action::TeleopAction:
    case Action::InterviewAction:
        data.insert(QStringLiteral("args"), argument);
        return true;
    case Action::NavigationAction:
        data.insert(QStringLiteral("id"), argument);
        return true;
    case Action::SleepAction:
        data.insert(QStringLiteral("time"), argument);
        return true;
    case Action::MuteAction:
        // A text that is no number mutes for 0 seconds.
        data.insert(QStringLiteral("duration"), argument.toUInt(nullptr, 10));
        return true;
    case Action::PlayAction: {
        const auto [filename, options] = cutAtFirst(argument, QLatin1Char('&'));
        data.insert(QStringLiteral("filename"), filename);
        // Only an option text exactly "nowait" sets detach; "a.wav&nowait&x" leaves the options
        // "nowait&x" and no detach.
        if (options == QLatin1String("nowait"))
            data.insert(QStringLiteral("detach"), true);
        return true;
    }
    case Action::QuestionAction:
        return parseQuestion(argument);
    case Action::AppAction:
        return parseApplication(argument);
    case Action::AnswersCaseAction:
        return parseAnswersCase(argument);
    case Action::ReplicaAction:
        return parseReplica(argument);
    case Action::UserLockAction:
        // Any other text, including "Lock", makes the action invalid.
        if (argument == QLatin1String("lock") || argument == QLatin1String("unlock")) {
            data.insert(QStringLiteral("state"), argument == QLatin1String("lock"));
            return true;
        }
        return false;
    default:
        return false;
    }
}

bool ActionPrivate::parseQuestion(const QString &argument)
{
    QStringList args;
    // The form is chosen by this substring appearing anywhere in the argument.
    if (argument.contains(QLatin1String("&answers:"))) {
        // Named form: question&answers:Yes|No&arg&arg...
        const QStringList pieces = ampersandList(argument);
        // The first non-empty piece is the question: "Go?&answers:Yes|No&x" gives question "Go?",
        // answers Yes and No, and args x.
        data.insert(QStringLiteral("question"), pieces.value(0));
        for (int i = 1; i < pieces.size(); ++i) {
            const QString &piece = pieces.at(i);
            // A later answers piece replaces an earlier one in the map.
            if (piece.startsWith(QLatin1String("answers:"))) {
                const QString answers = cutAtFirst(piece, QLatin1Char(':')).second;
                data.insert(
                    QStringLiteral("answers"), answers.split(QLatin1Char('|'), Qt::SkipEmptyParts));
            } else {
                args.append(piece);
            }
        }
    } else {
        // Question-mark form: question?arg&arg&Yes|No, with "?" or the full-width mark.
        const int mark
            = qMax(argument.lastIndexOf(QLatin1Char('?')), argument.lastIndexOf(QChar(0xFF1F)));
        // The later of the two kinds of mark wins, and -1 from both means no question. Example:
        // "Go?x&y&Yes|No" gives question "Go", args x and y, answers Yes and No.
        const QString tail = mark < 0 ? argument : argument.mid(mark + 1);
        data.insert(QStringLiteral("question"), mark < 0 ? QString() : argument.left(mark));
        const int lastAmpersand = tail.lastIndexOf(QLatin1Char('&'));
        // Without an ampersand lastAmpersand is -1, so the whole tail is the answer list and args
        // stays empty.
        data.insert(QStringLiteral("answers"),
            tail.mid(lastAmpersand + 1).split(QLatin1Char('|'), Qt::SkipEmptyParts));
        if (lastAmpersand >= 0)
            args = ampersandList(tail.left(lastAmpersand));
    }
    data.insert(QStringLiteral("args"), args);
    return true;
}

bool ActionPrivate::parseApplication(const QString &argument)
{
    // Only the first colon separates: "Photo:a&b" names the alias Photo with args a and b; without
    // a colon args is empty.
    const auto [name, args] = cutAtFirst(argument, QLatin1Char(':'));
    data.insert(QStringLiteral("name"), applicationName(name));
    data.insert(QStringLiteral("args"), ampersandList(args));
    return true;
}

bool ActionPrivate::parseAnswersCase(const QString &argument)
{
    if (argument == QLatin1String("cancel")) {
        data.insert(QStringLiteral("type"), QStringLiteral("reset"));
        return true;
    }
    const auto [name, rest] = cutAtFirst(argument, QLatin1Char(':'));
    // For "base:x&y" the case name is base with args x and y; for "base" alone args becomes
    // replace.
    QStringList args = ampersandList(rest);
    // Without a mode word the case replaces the answer base.
    if (args.isEmpty())
        args.append(QStringLiteral("replace"));
    data.insert(QStringLiteral("type"), QStringLiteral("set"));
    data.insert(QStringLiteral("name"), name);
    data.insert(QStringLiteral("args"), args);
    return true;
}

bool ActionPrivate::parseReplica(const QString &argument)
{
    static const QStringList kinds {QStringLiteral("promo"), QStringLiteral("greeting"),
        QStringLiteral("additional"), QStringLiteral("interview")};
    // An exact kind word is valid on its own, with no text.
    if (kinds.contains(argument)) {
        data.insert(QStringLiteral("type"), argument);
        return true;
    }
    // Any argument containing "text&" is cut at its first ampersand, whatever comes before:
    // "text&Hello" gives type text and text Hello.
    if (argument.contains(QLatin1String("text&"))) {
        const auto [kind, text] = cutAtFirst(argument, QLatin1Char('&'));
        data.insert(QStringLiteral("type"), kind);
        data.insert(QStringLiteral("text"), text);
        return true;
    }
    return false;
}

QDebug operator<<(QDebug debug, const Action &action)
{
    if (!action.isValid())
        return debug << "Invalid";
    // The data holds the outside text of the action.
    const QDebugStateSaver saver(debug);
    // The type prints as its number, and noquote applies only within the saver's scope.
    return debug.noquote() << "type:" << int(action.type())
                           << "| data:" << velkaron::debugFormForLog(action.data());
}
