#include "pageforms.h"

#include "pagejson.h"

#include <QUuid>

namespace {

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

QString freshKey()
{
    return QUuid::createUuid().toString();
}

} // namespace

QJsonObject kandril::pageforms::identity(const ID &id)
{
    return pagejson::fromVariantMap(
        {{QStringLiteral("id"), id.id()}, {QStringLiteral("uuid"), id.uuid()}});
}

QJsonObject kandril::pageforms::replica(const Replica &replica)
{
    QJsonObject form = greeting(replica);
    form.insert(QStringLiteral("screen_text"), replica.screenText());
    return form;
}

QJsonObject kandril::pageforms::greeting(const Replica &replica)
{
    const QString actions = actionsText(replica.actions());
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
    form.insert(QStringLiteral("user_id"), form.value(QStringLiteral("id")));
    return form;
}
