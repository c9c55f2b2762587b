/*
 * Checks the arguments of a page's replica actions against what the page could ask through each
 * dedicated topic: script names, navigation points and sound files. dropRefusedPageActions() runs
 * pageActionRefusal() over every action and keeps only those with an empty reason.
 */
#include "pageactions.h"

#include "drivepoint.h"
#include "kandrildebug.h"
#include "scriptname.h"
#include <qtvelkaron/escapedforlog.h>
#include <qtvelkaron/musicfile.h>

QString kandril::pageActionRefusal(const Action &action)
{
    const QMap<QString, QVariant> data = action.data();
    switch (action.type()) {
    case Action::ScriptAction: {
        // Without a name the action cancels the script.
        const auto name = data.constFind(QStringLiteral("name"));
        if (name == data.constEnd())
            return QString();
        // A name that is present but holds no text still goes through scriptNameRefusal().
        const QString why = scriptNameRefusal(name->toString());
        return why.isEmpty() ? why : QStringLiteral("the script name holds ") + why;
    }
    case Action::NavigationAction:
        // A missing "id" key gives drivePoint() an invalid QVariant, so what happens to it rests
        // on drivePoint() alone.
        if (drivePoint(data.value(QStringLiteral("id"))))
            return QString();
        return QStringLiteral("it names no navigation point (a whole number from 0 to 65535)");
    case Action::PlayAction: {
        QString why;
        // Only the reason musicFile() leaves in `why` matters here, and its return value is
        // dropped; an empty reason lets the action pass.
        velkaron::musicFile(data.value(QStringLiteral("filename")).toString(), &why);
        return why.isEmpty() ? why : QStringLiteral("the sound is refused, ") + why;
    }
    default:
        return QString();
    }
}

void kandril::dropRefusedPageActions(Replica &replica)
{
    QList<Action> kept;
    const QList<Action> actions = replica.actions();
    for (const Action &action : actions) {
        const QString why = pageActionRefusal(action);
        if (why.isEmpty()) {
            kept.append(action);
            continue;
        }
        qCWarning(kandril_debug).noquote()
            << QStringLiteral("the page's replica action \"%1\" is dropped: %2")
                   .arg(velkaron::escapedForLog(action.raw()), why);
    }
    // The list is written back only when something was dropped, so a replica whose actions all
    // pass is left untouched.
    if (kept.size() != actions.size())
        replica.setActions(kept);
}
