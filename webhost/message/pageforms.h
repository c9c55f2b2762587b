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

/*
 * The same forms read back from what a page sent. A member is read only when it has its JSON
 * type (a number, a string, a bool, an object); a missing member, null and a member of
 * another type leave the record's default, so an empty object gives a record of defaults.
 * Whole numbers are taken only without a fraction and within the field's range, else 0.
 * Face ids are read as in the page's other requests: one that is no whole number within 64
 * bits names no face, so the face record keeps its id -2 (none) and a candidate gets 0.
 */

// "id" a number from 0 to 4294967295 (the record number), "uuid" a uuid text.
KANDRIL_EXPORT ID identityFrom(const QJsonObject &form);
// A new replica: the identities "id", "anchor" and "category"; the strings "text",
// "screen_text", "url" and "actions" (the action text language); the numbers "animation"
// and "type".
KANDRIL_EXPORT ReplicaPtr replicaFrom(const QJsonObject &form);
// A new answer: the identities "id" and "id_pattern", the number "source", the strings
// "pattern" and "question", and the replica form under "replica" (an empty replica when
// absent).
KANDRIL_EXPORT AnswerPtr answerFrom(const QJsonObject &form);
// An empty face record with the numbers "id" (the face id), "type", "id_track", "gender" and
// "age", the bool "is_tracking", the string "emotion", and one candidate per object member
// of "matches" ("type", the face id "id" and "score") in the order of the member names (the
// names themselves mean nothing).
KANDRIL_EXPORT FaceInfo faceRecordFrom(const QJsonObject &form);

} // namespace kandril::pageforms
