#pragma once

#include "action.h"
#include "animation.h"
#include "id.h"
#include "velkaron_export.h"

#include <QDebug>
#include <QList>
#include <QSharedPointer>
#include <QString>
#include <QUrl>

#include <memory>

class ReplicaPrivate;

// One utterance of the robot: what to speak and show, an attached address, the eyes
// animation, the kind of utterance and the actions to carry out, in order.
class VELKARON_EXPORT Replica
{
public:
    // Numbers without a name here are carried through unchanged.
    enum Type : qint32 {
        DefaultType = 0, // plain speech
        GreetingKnown = 1, // greeting for a person recognised in the general face base
        GreetingOther = 2, // greeting for any other person
        Promo = 3,
        Interview = 5, // interview question
        Additional = 6,
        NavigationPoint = 18, // built from the navigation points file
        GreetingAfterAcquaintance = 20, // a general-base person met again soon after registering
        Sorry = 27, // apology after an interrupted or low-priority answer
    };

    Replica();
    Replica(const Replica &other);
    Replica &operator=(const Replica &other);
    ~Replica();

    // The replica's record in the answer base.
    ID id() const;
    void setId(const ID &id);

    // The answer-base category.
    ID category() const;
    void setCategory(const ID &category);

    // The answer-base context the dialogue moves to after this replica.
    ID anchor() const;
    void setAnchor(const ID &anchor);

    // The text to speak.
    QString text() const;
    void setText(const QString &text);

    // The text to show.
    QString screenText() const;
    void setScreenText(const QString &screenText);

    QUrl url() const;
    /*
     * Sets the address from text as stored in the answer base or sent by a page: the text is
     * trimmed, escaped slashes ("\/") are unescaped, line feeds, tabs and carriage returns are
     * dropped and the rest is parsed tolerantly. A blank text clears the address.
     */
    void setUrl(const QString &text);

    QList<Action> actions() const;
    // Stores the list as given, invalid actions included.
    void setActions(const QList<Action> &actions);
    /*
     * Replaces the actions with the valid ones of an action list: bracketed actions
     * ("[sleep:3][play:a.wav]", also with commas between them) or one action without
     * brackets. Blanks between bracketed actions are not skipped: "[a] [b]" is one action
     * whose text is "a] [b", as stored answer-base content expects.
     */
    void setActions(const QString &text);

    Animation animation() const;
    void setAnimation(const Animation &animation);

    Replica::Type type() const;
    void setType(const Replica::Type &type);

protected:
    explicit Replica(ReplicaPrivate &dd);

    std::unique_ptr<ReplicaPrivate> d_ptr;

private:
    Q_DECLARE_PRIVATE(Replica)
};

using ReplicaPtr = QSharedPointer<Replica>;

// One field per line, texts unquoted.
VELKARON_EXPORT QDebug operator<<(QDebug debug, const Replica &replica);

Q_DECLARE_METATYPE(Replica)
Q_DECLARE_METATYPE(ReplicaPtr)
Q_DECLARE_METATYPE(Replica::Type)
