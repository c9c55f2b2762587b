#pragma once

#include "kandril_export.h"
#include <qtvelkaron/answer.h>
#include <qtvelkaron/faceinfo.h>
#include <qtvelkaron/id.h>
#include <qtvelkaron/replica.h>
#include <qtvelkaron/userdata.h>

#include <QJsonObject>
#include <QVector>

/*
 * The JSON forms in which robot records travel inside page messages, written through the
 * page protocol's converter (pagejson): every uuid braced, an empty URL as null, enumerations
 * as their numbers.
 *
 * Face lists and recognition candidates are objects whose members stand under freshly made
 * braced uuids: the keys mean nothing and differ on every call, so pages iterate the members.
 */
namespace kandril::pageforms {

// "id" (the record number) and "uuid".
KANDRIL_EXPORT QJsonObject identity(const ID &id);
// "id", "anchor", "category" (identities), "text", "screen_text", "url" (null when empty),
// "actions" (the actions' source texts joined by commas), "animation" and "type".
KANDRIL_EXPORT QJsonObject replica(const Replica &replica);
// The replica's form without "screen_text".
KANDRIL_EXPORT QJsonObject greeting(const Replica &replica);
// "id", "source", "id_pattern", "pattern", "question" and "replica"; an answer without a
// replica gets the form of an empty one.
KANDRIL_EXPORT QJsonObject answer(const Answer &answer);
// "type", "is_tracking", "id_track" (cut to a signed 32-bit number, as pages expect), "id",
// "gender", "age", "emotion" and "matches" (the candidates).
KANDRIL_EXPORT QJsonObject faceRecord(const FaceInfo &face);
// "type", "id" and "score" of one recognition candidate.
KANDRIL_EXPORT QJsonObject candidate(const FaceInfo::FaceScore &score);
// The form of each face; null entries are left out.
KANDRIL_EXPORT QJsonObject faceList(const QVector<FaceInfoPtr> &faces);
// The visitor as UserData::toJson writes it.
KANDRIL_EXPORT QJsonObject user(const UserData &user);
// The visitor's form with "user_id", a copy of its "id": on the page a message's own "id"
// hides the visitor's.
KANDRIL_EXPORT QJsonObject userEvent(const UserData &user);

} // namespace kandril::pageforms
