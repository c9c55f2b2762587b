/*
 * Replica keeps an utterance's fields in a privately owned ReplicaPrivate that every copy clones,
 * so copies are independent. Most setters store values as given. The two setters that take text
 * parse answer-base or page input: the address is parsed tolerantly, and the action list becomes
 * valid Action objects. The debug operator prints every field and passes the outside texts through
 * escapedForLog.
 */
#include "replica.h"
#include "replica_p.h"

#include "escapedforlog.h"

#include <QRegularExpression>

Replica::Replica()
    : Replica(*new ReplicaPrivate)
{
}

Replica::Replica(ReplicaPrivate &dd)
    : d_ptr(&dd)
{
    d_ptr->q_ptr = this;
}

Replica::Replica(const Replica &other)
    : Replica(*other.d_func()->clone())
{
}

Replica &Replica::operator=(const Replica &other)
{
    if (this != &other) {
        d_ptr.reset(other.d_func()->clone());
        d_ptr->q_ptr = this;
    }
    return *this;
}

Replica::~Replica() = default;

ID Replica::id() const
{
    return d_func()->id;
}

void Replica::setId(const ID &id)
{
    d_func()->id = id;
}

ID Replica::category() const
{
    return d_func()->category;
}

void Replica::setCategory(const ID &category)
{
    d_func()->category = category;
}

ID Replica::anchor() const
{
    return d_func()->anchor;
}

void Replica::setAnchor(const ID &anchor)
{
    d_func()->anchor = anchor;
}

QString Replica::text() const
{
    return d_func()->text;
}

void Replica::setText(const QString &text)
{
    d_func()->text = text;
}

QString Replica::screenText() const
{
    return d_func()->screenText;
}

void Replica::setScreenText(const QString &screenText)
{
    d_func()->screenText = screenText;
}

Animation Replica::animation() const
{
    return d_func()->animation;
}

void Replica::setAnimation(const Animation &animation)
{
    d_func()->animation = animation;
}

Replica::Type Replica::type() const
{
    return d_func()->type;
}

void Replica::setType(const Replica::Type &type)
{
    d_func()->type = type;
}

QUrl Replica::url() const
{
    return d_func()->url;
}

void Replica::setUrl(const QString &text)
{
    Q_D(Replica);
    // Example: "  \/img\/a.png " with a tab inside "a.png" is trimmed, becomes "/img/a.png" with
    // the tab after unescaping, and becomes "/img/a.png" once the tab is removed.
    QString cleaned = text.trimmed();
    // The blank test runs before any other cleanup, so text made only of whitespace or control
    // characters clears the address.
    if (cleaned.isEmpty()) {
        d->url = QUrl();
        return;
    }
    cleaned.replace(QLatin1String("\\/"), QLatin1String("/"));
    // Built once, on the first call, and reused afterwards.
    static const QRegularExpression controls(QStringLiteral("[\n\t\r]"));
    cleaned.remove(controls);
    d->url = QUrl(cleaned, QUrl::TolerantMode);
}

QList<Action> Replica::actions() const
{
    return d_func()->actions;
}

void Replica::setActions(const QList<Action> &actions)
{
    d_func()->actions = actions;
}

void Replica::setActions(const QString &text)
{
    Q_D(Replica);
    // The list is cleared first, so a blank text leaves no actions and old actions never survive a
    // new parse.
    d->actions.clear();
    QString list = text.trimmed();
    if (list.isEmpty())
        return;

    QStringList pieces;
    if (list.startsWith(QLatin1Char('[')) && list.endsWith(QLatin1Char(']'))) {
        // Rewriting adjacent brackets into the comma form lets one split handle both spellings.
        // For example, "[sleep:3][play:a.wav]" becomes "[sleep:3],[play:a.wav]". Cutting the outer
        // brackets gives "sleep:3],[play:a.wav", and the split yields "sleep:3" and "play:a.wav".
        list.replace(QLatin1String("]["), QLatin1String("],["));
        // SkipEmptyParts makes "[]" produce no pieces at all.
        pieces = list.mid(1, list.size() - 2).split(QLatin1String("],["), Qt::SkipEmptyParts);
    } else {
        // Text that starts with a bracket but does not end with one also lands here, with the
        // bracket kept.
        pieces.append(list);
    }
    for (const QString &piece : qAsConst(pieces)) {
        const Action action(piece);
        // Pieces whose Action is not valid are dropped without notice, and the rest keep their
        // order.
        if (action.isValid())
            d->actions.append(action);
    }
}

QDebug operator<<(QDebug debug, const Replica &replica)
{
    QStringList actions;
    for (const Action &action : replica.actions()) {
        QString text;
        // The temporary QDebug writes into text when it is destroyed at the end of this statement,
        // so text is complete on the next line. Trimming removes the blanks the stream puts around
        // the action.
        QDebug(&text) << action;
        actions.append(text.trimmed());
    }
    // Texts unquoted, one field a line: what came from outside is escaped so that it stays on
    // its field's line.
    debug.noquote() << "id:" << replica.id() << "\n"
                    << "anchor:" << replica.anchor() << "\n"
                    << "category:" << replica.category() << "\n"
                    << "text:" << velkaron::escapedForLog(replica.text()) << "\n"
                    << "screenText:" << velkaron::escapedForLog(replica.screenText()) << "\n"
                    << "url:" << velkaron::escapedForLog(replica.url().toString()) << "\n"
                    << "action:" << QStringLiteral("(%1)").arg(actions.join(QLatin1String(", ")))
                    << "\n"
                    << "animation:" << int(replica.animation()) << "\n"
                    << "type:" << int(replica.type());
    return debug;
}
