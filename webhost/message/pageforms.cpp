/*
 * Writes robot records (identities, replicas, answers, face records, visitors) into the JSON forms
 * pages receive, and reads the same forms back into new records. Writers assemble object literals
 * and route identities and URLs through pagejson. A replica's form is its greeting plus
 * "screen_text". Readers go member by member through small helpers that call a setter only when
 * the member has the expected JSON type, so whatever is missing keeps the record's default. Face
 * lists and candidates are written under fresh braced uuid keys and read back in key order.
 */
#include "pageforms.h"

#include "pagejson.h"
#include "pagevalues.h"

#include <QJsonValue>
#include <QUuid>

#include <optional>

namespace {

// Joins each action's raw text with commas and no spaces. An empty list gives the empty string,
// which greeting sends as "" rather than null, since it does not pass through pagejson.
QString actionsText(const QList<Action> &actions)
{
    QString text;
    for (const Action &action : actions) {
        if (!text.isEmpty())
            text += QLatin1Char(',');
        text += action.raw();
    }
    return text;
}

// QUuid::toString() with no format argument gives the braced form. A new key per member means two
// calls on the same faces give different keys.
QString freshKey()
{
    return QUuid::createUuid().toString();
}

// A face id, read as the page's other face ids: a JSON number that is a whole number within
// 64 bits; a fraction names no face rather than a neighbouring one.
std::optional<qint64> faceId(const QJsonValue &value)
{
    // A string, a bool or a missing value gives no id, so the caller keeps its default.
    if (!value.isDouble())
        return std::nullopt;
    return kandril::wholeNumber(value.toDouble());
}

// Each calls `set` with the member's value when the member has the reader's JSON type.
template<typename Set> void withIdentity(const QJsonObject &form, const char *key, Set set)
{
    // Present: neither missing nor null, as pages leave a member out either way.
    const QJsonValue value = form.value(QLatin1String(key));
    if (!value.isUndefined() && !value.isNull())
        set(kandril::pageforms::identityFrom(value.toObject()));
}

template<typename Set> void withText(const QJsonObject &form, const char *key, Set set)
{
    const QJsonValue value = form.value(QLatin1String(key));
    // A number or null under a text key is ignored rather than turned into text.
    if (value.isString())
        set(value.toString());
}

// A 32-bit whole number; toInt() gives 0 for a fraction or a number out of range.
template<typename Set> void withInt(const QJsonObject &form, const char *key, Set set)
{
    const QJsonValue value = form.value(QLatin1String(key));
    if (value.isDouble())
        set(value.toInt());
}

} // namespace

QJsonObject kandril::pageforms::identity(const ID &id)
{
    // Both parts go through pagejson, so the uuid comes out braced in lower case like every other
    // uuid the page sees.
    return pagejson::fromVariantMap(
        {{QStringLiteral("id"), id.id()}, {QStringLiteral("uuid"), id.uuid()}});
}

QJsonObject kandril::pageforms::replica(const Replica &replica)
{
    // Built on greeting, so the two forms share every key except "screen_text".
    QJsonObject form = greeting(replica);
    form.insert(QStringLiteral("screen_text"), replica.screenText());
    return form;
}

QJsonObject kandril::pageforms::greeting(const Replica &replica)
{
    const QString actions = actionsText(replica.actions());
    // Identities are nested objects. "url" goes through pagejson, so an empty URL becomes null,
    // while "text" and "actions" stay strings even when empty. Enumerations travel as their int
    // values.
    return {
        {QStringLiteral("id"), identity(replica.id())},
        {QStringLiteral("anchor"), identity(replica.anchor())},
        {QStringLiteral("category"), identity(replica.category())},
        {QStringLiteral("text"), replica.text()},
        {QStringLiteral("url"), pagejson::fromVariant(replica.url())},
        {QStringLiteral("actions"), actions},
        {QStringLiteral("animation"), int(replica.animation())},
        {QStringLiteral("type"), int(replica.type())},
    };
}

QJsonObject kandril::pageforms::answer(const Answer &answer)
{
    // A null replica is written as a default-constructed Replica, so "replica" is always an
    // object.
    const ReplicaPtr spoken = answer.replica();
    return {
        {QStringLiteral("id"), identity(answer.id())},
        {QStringLiteral("source"), int(answer.source())},
        {QStringLiteral("id_pattern"), identity(answer.idPattern())},
        {QStringLiteral("pattern"), answer.pattern()},
        {QStringLiteral("question"), answer.question()},
        {QStringLiteral("replica"), replica(spoken ? *spoken : Replica())},
    };
}

QJsonObject kandril::pageforms::faceRecord(const FaceInfo &face)
{
    // Each candidate goes under a fresh key, so the candidates' order is not kept: QJsonObject
    // orders its members by key.
    QJsonObject matches;
    for (const FaceInfo::FaceScore &score : face.matches())
        matches.insert(freshKey(), candidate(score));
    return {
        {QStringLiteral("type"), int(face.type())},
        {QStringLiteral("is_tracking"), face.isTracking()},
        {QStringLiteral("id_track"), qint32(face.idTrack())},
        {QStringLiteral("id"), face.id()},
        {QStringLiteral("gender"), int(face.gender())},
        {QStringLiteral("age"), face.age()},
        {QStringLiteral("emotion"), face.emotion()},
        {QStringLiteral("matches"), matches},
    };
}

QJsonObject kandril::pageforms::candidate(const FaceInfo::FaceScore &score)
{
    return {
        {QStringLiteral("type"), score.type},
        {QStringLiteral("id"), score.id},
        {QStringLiteral("score"), score.score},
    };
}

QJsonObject kandril::pageforms::faceList(const QVector<FaceInfoPtr> &faces)
{
    // Null pointers are skipped, so an empty or all-null vector gives {}.
    QJsonObject list;
    for (const FaceInfoPtr &face : faces) {
        if (face)
            list.insert(freshKey(), faceRecord(*face));
    }
    return list;
}

QJsonObject kandril::pageforms::user(const UserData &user)
{
    return user.toJson();
}

QJsonObject kandril::pageforms::userEvent(const UserData &user)
{
    QJsonObject form = user.toJson();
    // If the visitor's form has no "id", the value is undefined and QJsonObject::insert adds no
    // "user_id".
    form.insert(QStringLiteral("user_id"), form.value(QStringLiteral("id")));
    return form;
}

ID kandril::pageforms::identityFrom(const QJsonObject &form)
{
    // Starts from record number 0 and the null uuid. Each part is replaced only when its member
    // has the right JSON type.
    ID id(0, QUuid());
    const QJsonValue number = form.value(QLatin1String("id"));
    // The bounds keep the number within uint. For example, 42 gives 42, while 42.5 or -1 gives 0
    // through value_or rather than a truncated or wrapped value.
    if (number.isDouble())
        id.setId(uint(wholeNumber(number.toDouble(), 0, 4294967295LL).value_or(0)));
    const QJsonValue uuid = form.value(QLatin1String("uuid"));
    if (uuid.isString())
        id.setUuid(QUuid::fromString(uuid.toString()));
    return id;
}

ReplicaPtr kandril::pageforms::replicaFrom(const QJsonObject &form)
{
    // A fresh replica of defaults is made first and filled key by key, so an empty form returns it
    // unchanged.
    const ReplicaPtr result = ReplicaPtr::create();
    withIdentity(form, "id", [&](const ID &id) { result->setId(id); });
    withIdentity(form, "anchor", [&](const ID &id) { result->setAnchor(id); });
    withIdentity(form, "category", [&](const ID &id) { result->setCategory(id); });
    withText(form, "text", [&](const QString &text) { result->setText(text); });
    withText(form, "screen_text", [&](const QString &text) { result->setScreenText(text); });
    withText(form, "url", [&](const QString &text) { result->setUrl(text); });
    withText(form, "actions", [&](const QString &text) { result->setActions(text); });
    // The ints are cast straight to the enumerations, taking the page's number as it is.
    withInt(form, "animation", [&](int value) { result->setAnimation(Animation(value)); });
    withInt(form, "type", [&](int value) { result->setType(Replica::Type(value)); });
    return result;
}

AnswerPtr kandril::pageforms::answerFrom(const QJsonObject &form)
{
    const AnswerPtr result = AnswerPtr::create();
    withIdentity(form, "id", [&](const ID &id) { result->setId(id); });
    withIdentity(form, "id_pattern", [&](const ID &id) { result->setIdPattern(id); });
    withInt(form, "source", [&](int value) { result->setSource(Answer::Source(value)); });
    withText(form, "pattern", [&](const QString &text) { result->setPattern(text); });
    withText(form, "question", [&](const QString &text) { result->setQuestion(text); });
    // The nested form is read by replicaFrom, and its result is copied into the answer.
    const QJsonValue replica = form.value(QLatin1String("replica"));
    if (!replica.isUndefined() && !replica.isNull())
        result->setReplica(*replicaFrom(replica.toObject()));
    return result;
}

FaceInfo kandril::pageforms::faceRecordFrom(const QJsonObject &form)
{
    FaceInfo face;
    if (const std::optional<qint64> id = faceId(form.value(QLatin1String("id"))))
        face.setId(*id);
    withInt(form, "type", [&](int value) { face.setType(FaceInfo::Type(value)); });
    // Only true or false sets tracking; a number such as 1 is ignored.
    const QJsonValue tracking = form.value(QLatin1String("is_tracking"));
    if (tracking.isBool())
        face.setTracking(tracking.toBool());
    withInt(form, "id_track", [&](int value) { face.setIdTrack(value); });
    withInt(form, "gender", [&](int value) { face.setGender(Gender(value)); });
    const QJsonValue age = form.value(QLatin1String("age"));
    // The age keeps its fraction, unlike the whole-number members.
    if (age.isDouble())
        face.setAge(age.toDouble());
    withText(form, "emotion", [&](const QString &text) { face.setEmotion(text); });
    const QJsonValue matches = form.value(QLatin1String("matches"));
    // Only an object is read, so an array under "matches" leaves the record's matches untouched.
    if (matches.isObject()) {
        QVector<FaceInfo::FaceScore> scores;
        // QJsonObject keeps its members in the order of their names.
        for (const QJsonValue &member : matches.toObject()) {
            if (!member.isObject())
                continue;
            const QJsonObject candidate = member.toObject();
            scores.append({candidate.value(QLatin1String("type")).toInt(),
                faceId(candidate.value(QLatin1String("id"))).value_or(0),
                candidate.value(QLatin1String("score")).toDouble()});
        }
        // Set even when no member was an object, so {} gives an empty list.
        face.setMatches(scores);
    }
    return face;
}
