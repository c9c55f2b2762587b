/*
 * Builds robot records in memory, turns them into page JSON through kandril::pageforms, and checks
 * the result against exact expected objects. It also reads page JSON back into records. forms_data
 * pairs each written form with the object it must equal key for key, and forms compares them.
 * fullReplica and face fill every member, so each key of a form is exercised. Face lists are
 * checked apart from the others because their keys change on every call. The read tests give
 * parsed JSON to the From functions and check which values survive, including ids that are out of
 * range, fractional or of the wrong JSON type.
 */
#include "formchecks.h"
#include "pageforms.h"

#include <QtTest>

namespace pageforms = kandril::pageforms;
using velkaron::test::isBracedUuid;
using velkaron::test::json;

namespace {

// Used as the uuid of written ids, and in capitals without braces in identitiesRead_data; the
// expected forms spell it in lower case with braces.
const QUuid recordUuid(QStringLiteral("{8b7d1a52-6f0e-4c43-9d5a-3e2f1b0c9a87}"));
// The text a null QUuid is expected to write: a record without a uuid still carries the uuid key,
// holding this string.
const QString nullUuid = QStringLiteral("{00000000-0000-0000-0000-000000000000}");

// A replica with every field set; its actions given as action text.
Replica fullReplica(const QString &actions)
{
    Replica replica;
    replica.setId(ID(12, recordUuid));
    replica.setAnchor(ID(3, QUuid()));
    // The largest unsigned 32-bit number; the expected form keeps it as 4294967295, so the
    // category id must not turn negative on the way.
    replica.setCategory(ID(4294967295u, QUuid()));
    // Cyrillic text, markup and a URL with a Cyrillic path; the expected forms carry them as
    // written, the path included.
    replica.setText(QStringLiteral("Добрый день"));
    replica.setScreenText(QStringLiteral("<b>Добрый</b> день"));
    replica.setUrl(QStringLiteral("https://example.org/путь?a=1"));
    replica.setActions(actions);
    replica.setAnimation(Animation(11));
    // Expected in the forms as "type": 2.
    replica.setType(Replica::GreetingOther);
    return replica;
}

// The id is past 32 bits, so a form that cut it would fail; with no matches given the form shows
// "matches" as an empty object.
FaceInfo face(qint64 idTrack, QVector<FaceInfo::FaceScore> matches = {})
{
    FaceInfo info;
    info.setType(FaceInfo::GeneralBase);
    info.setTracking(true);
    info.setIdTrack(idTrack);
    info.setId(7000000001);
    info.setGender(Gender::Female);
    info.setAge(31.5);
    info.setEmotion(QStringLiteral("happy"));
    info.setMatches(matches);
    return info;
}

// Every field of a replica, to compare one read back with the one written.
QStringList fields(const Replica &replica)
{
    // Actions are kept as their raw texts joined by '|', so a change in their number or text shows
    // up in this one entry.
    QStringList actions;
    for (const Action &action : replica.actions())
        actions << action.raw();
    const auto id = [](const ID &id) {
        // An ID compares as its number followed by its uuid's text.
        return QStringLiteral("%1 %2").arg(id.id()).arg(id.uuid().toString());
    };
    return {id(replica.id()), id(replica.anchor()), id(replica.category()), replica.text(),
        replica.screenText(), replica.url().toString(), actions.join(QLatin1Char('|')),
        QString::number(int(replica.animation())), QString::number(int(replica.type()))};
}

// The form keys matches inside a JSON object, whose key order need not follow the order written,
// so the lines are sorted before comparing.
QStringList candidates(const FaceInfo &face)
{
    QStringList result;
    for (const FaceInfo::FaceScore &score : face.matches())
        result << QStringLiteral("%1 %2 %3").arg(score.type).arg(score.id).arg(score.score);
    result.sort();
    return result;
}

} // namespace

// The JSON forms of robot records inside page messages, written and read back.
class tst_PageForms : public QObject
{
    Q_OBJECT

private slots:
    void forms_data();
    void forms();
    // Kept out of forms because its keys are new uuids on each call and cannot be written into an
    // expected object.
    void faceListsAreKeyedByFreshUuids();
    void formsReadBack();
    void identitiesRead_data();
    void identitiesRead();
    void faceIdsRead_data();
    void faceIdsRead();
};

void tst_PageForms::forms_data()
{
    // Each row holds a form written by pageforms and the object it must equal in full; an extra or
    // a missing key fails the row.
    QTest::addColumn<QJsonObject>("form");
    QTest::addColumn<QJsonObject>("expected");

    // What a default Replica writes: every ID as 0 with the null uuid, empty texts, a null url and
    // actions as an empty string.
    const QJsonObject emptyReplica
        = json(R"({"id": {"id": 0, "uuid": "{00000000-0000-0000-0000-000000000000}"},
        "anchor": {"id": 0, "uuid": "{00000000-0000-0000-0000-000000000000}"},
        "category": {"id": 0, "uuid": "{00000000-0000-0000-0000-000000000000}"},
        "text": "", "screen_text": "", "url": null, "actions": "", "animation": 0, "type": 0})");
    // The form of fullReplica given "[sleep:3][play:a.wav]": the two actions come out as their
    // texts, without brackets, joined by a bare comma.
    const QJsonObject full
        = json(R"({"id": {"id": 12, "uuid": "{8b7d1a52-6f0e-4c43-9d5a-3e2f1b0c9a87}"},
        "anchor": {"id": 3, "uuid": "{00000000-0000-0000-0000-000000000000}"},
        "category": {"id": 4294967295, "uuid": "{00000000-0000-0000-0000-000000000000}"},
        "text": "Добрый день", "screen_text": "<b>Добрый</b> день",
        "url": "https://example.org/путь?a=1", "actions": "sleep:3,play:a.wav", "animation": 11,
        "type": 2})");

    const QJsonObject identity
        = json(R"({"id": 12, "uuid": "{8b7d1a52-6f0e-4c43-9d5a-3e2f1b0c9a87}"})");
    // A null QUuid does not drop the uuid key; it is written as nullUuid.
    QTest::newRow("identity") << pageforms::identity(ID(12, recordUuid)) << identity;
    QTest::newRow("identity without uuid")
        << pageforms::identity(ID(0, QUuid())) << QJsonObject {{"id", 0}, {"uuid", nullUuid}};
    QTest::newRow("empty replica") << pageforms::replica(Replica()) << emptyReplica;
    QTest::newRow("replica, two actions, no blanks added")
        << pageforms::replica(fullReplica(QStringLiteral("[sleep:3][play:a.wav]"))) << full;

    // One action: the same form with no trailing comma.
    QJsonObject oneAction = full;
    oneAction.insert("actions", "sleep:3");
    QTest::newRow("replica, one action")
        << pageforms::replica(fullReplica(QStringLiteral("sleep:3"))) << oneAction;

    // An action whose source text is empty leaves no comma behind.
    Replica emptyFirst = fullReplica(QString());
    emptyFirst.setActions(QList<Action> {Action(), Action(QStringLiteral("sleep:3"))});
    QTest::newRow("replica, first action without text")
        << pageforms::replica(emptyFirst) << oneAction;

    // A greeting writes the replica form without screen_text and leaves every other key as in
    // full.
    QJsonObject greeting = full;
    greeting.remove("screen_text");
    QTest::newRow("greeting: no screen text")
        << pageforms::greeting(fullReplica(QStringLiteral("[sleep:3][play:a.wav]"))) << greeting;

    Answer answer;
    answer.setId(ID(5, recordUuid));
    // Source(2) is expected as "source": 2.
    answer.setSource(Answer::Source(2));
    answer.setIdPattern(ID(6, QUuid()));
    answer.setPattern(QStringLiteral("где * кафе"));
    answer.setQuestion(QStringLiteral("где тут кафе"));
    answer.setReplica(fullReplica(QStringLiteral("[sleep:3][play:a.wav]")));
    QJsonObject answerForm
        = json(R"({"id": {"id": 5, "uuid": "{8b7d1a52-6f0e-4c43-9d5a-3e2f1b0c9a87}"},
        "source": 2, "id_pattern": {"id": 6, "uuid": "{00000000-0000-0000-0000-000000000000}"},
        "pattern": "где * кафе", "question": "где тут кафе"})");
    // The answer nests its replica under "replica" as the same object pageforms::replica writes.
    answerForm.insert("replica", full);
    QTest::newRow("answer") << pageforms::answer(answer) << answerForm;

    // With a null ReplicaPtr the form still has a replica key, holding the empty replica's form.
    Answer withoutReplica;
    withoutReplica.setReplica(ReplicaPtr());
    // A default Answer's source is expected as 8.
    QJsonObject emptyAnswer
        = json(R"({"id": {"id": 0, "uuid": "{00000000-0000-0000-0000-000000000000}"},
        "source": 8, "id_pattern": {"id": 0, "uuid": "{00000000-0000-0000-0000-000000000000}"},
        "pattern": "", "question": ""})");
    emptyAnswer.insert("replica", emptyReplica);
    QTest::newRow("answer without a replica: an empty one")
        << pageforms::answer(withoutReplica) << emptyAnswer;

    // A default FaceInfo is expected with id_track -1 and id -2.
    QTest::newRow("empty face record") << pageforms::faceRecord(FaceInfo())
                                       << json(R"({"type": 0, "is_tracking": false, "id_track": -1,
                                              "id": -2, "gender": 0, "age": 0, "emotion": "",
                                              "matches": {}})");
    // Pages take the tracking number as a signed 32-bit one.
    QTest::newRow("face record, tracking number cut to 32 bits")
        << pageforms::faceRecord(face(0x100000005))
        << json(R"({"type": 2, "is_tracking": true, "id_track": 5, "id": 7000000001,
               "gender": 2, "age": 31.5, "emotion": "happy", "matches": {}})");
    // 0x80000000 is 2147483648, one past the largest signed 32-bit number; cut to 32 bits it reads
    // as -2147483648. That value is written as the double -2147483647.0 - 1 to keep the literal in
    // range. Only id_track is compared.
    QTest::newRow("face record, tracking number past the signed range")
        << QJsonObject {{"id_track", pageforms::faceRecord(face(0x80000000)).value("id_track")}}
        << QJsonObject {{"id_track", -2147483647.0 - 1}};
    // The candidate id 9000000002 is past 32 bits and must be kept whole.
    QTest::newRow("candidate") << pageforms::candidate({3, 9000000002, 0.875})
                               << json(R"({"type": 3, "id": 9000000002, "score": 0.875})");

    UserData user;
    FaceInfo userFace;
    userFace.setId(42);
    userFace.setAge(30);
    userFace.setGender(Gender::Male);
    user.setInfo(userFace);
    // The name is expected in capitals: "АННА".
    user.setName(QStringLiteral("Анна"));
    user.setLastVisit(QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)));
    // With no meet date set, meet_date is an empty string. last_visit reads "2024-05-06 07:08:09".
    // id, age and gender come from the FaceInfo, with Male written as 1.
    const QJsonObject userForm = json(R"({"id": 42, "age": 30, "gender": 1, "name": "АННА",
        "meet_date": "", "last_visit": "2024-05-06 07:08:09", "untouch": false, "action": 0,
        "extra_data": ""})");
    QTest::newRow("user without acquaintance date") << pageforms::user(user) << userForm;
    // The user event is the user form plus a user_id key equal to id.
    QJsonObject userEvent = userForm;
    userEvent.insert("user_id", 42);
    QTest::newRow("user event: user_id beside id") << pageforms::userEvent(user) << userEvent;
}

void tst_PageForms::forms()
{
    QFETCH(QJsonObject, form);
    QFETCH(QJsonObject, expected);
    QCOMPARE(form, expected);
}

void tst_PageForms::faceListsAreKeyedByFreshUuids()
{
    // Two candidates for the first face; the second face has none.
    const QVector<FaceInfo::FaceScore> candidates {{2, 11, 0.9}, {2, 12, 0.4}};
    // The null pointer between the two faces is not in the list.
    const QVector<FaceInfoPtr> faces {
        FaceInfoPtr::create(face(1, candidates)), FaceInfoPtr(), FaceInfoPtr::create(face(2))};

    // The same faces are written twice so that the keys of one call can be checked against the
    // other's.
    const QJsonObject first = pageforms::faceList(faces);
    const QJsonObject second = pageforms::faceList(faces);
    // The null entry is left out.
    QCOMPARE(first.size(), 2);
    QCOMPARE(second.size(), 2);
    QList<QJsonObject> records;
    // Every key is a braced uuid and none recurs in the second call, so the keys are not derived
    // from the faces.
    for (const QString &key : first.keys()) {
        QVERIFY2(isBracedUuid(key), qPrintable(key));
        QVERIFY(!second.contains(key));
        records << first.value(key).toObject();
    }
    // Keys give no order, so the records are sorted by id_track, 1 then 2, to tell the faces
    // apart.
    std::sort(records.begin(), records.end(), [](const QJsonObject &a, const QJsonObject &b) {
        return a.value("id_track").toInt() < b.value("id_track").toInt();
    });

    // The first face's matches are keyed by fresh uuids as well, none of which is also a face key.
    const QJsonObject matches = records.at(0).value("matches").toObject();
    QCOMPARE(matches.size(), 2);
    QList<QJsonObject> scores;
    for (const QString &key : matches.keys()) {
        QVERIFY2(isBracedUuid(key), qPrintable(key));
        QVERIFY(!first.contains(key));
        scores << matches.value(key).toObject();
    }
    // Each candidate's value is the object pageforms::candidate writes for it.
    QVERIFY(scores.contains(pageforms::candidate(candidates.at(0))));
    QVERIFY(scores.contains(pageforms::candidate(candidates.at(1))));

    // With its matches emptied, the listed record equals faceRecord of the same face without
    // candidates, so the list adds nothing else.
    QJsonObject withoutMatches = records.at(0);
    withoutMatches.insert("matches", QJsonObject());
    QCOMPARE(withoutMatches, pageforms::faceRecord(face(1)));
    QCOMPARE(records.at(1), pageforms::faceRecord(face(2)));
    // No faces give an empty object.
    QCOMPARE(pageforms::faceList({}), QJsonObject());
}

void tst_PageForms::formsReadBack()
{
    // One action: the form joins actions by commas, which reads back as one action.
    const Replica replica = fullReplica(QStringLiteral("[script:wave]"));
    // The replica is written, read back through replicaFrom, and every field must match.
    QCOMPARE(fields(*pageforms::replicaFrom(pageforms::replica(replica))), fields(replica));

    Answer answer;
    answer.setId(ID(5, recordUuid));
    answer.setIdPattern(ID(6, QUuid()));
    answer.setSource(Answer::Source(1));
    answer.setPattern(QStringLiteral("where * cafe"));
    answer.setQuestion(QStringLiteral("where is the cafe"));
    answer.setReplica(replica);
    // The forms are compared rather than the fields, which checks the answer's own members. The
    // replica is checked field by field next.
    const AnswerPtr read = pageforms::answerFrom(pageforms::answer(answer));
    QCOMPARE(pageforms::answer(*read), pageforms::answer(answer));
    QCOMPARE(fields(*read->replica()), fields(replica));

    // A candidate id past 32 bits and a negative one; both must survive reading.
    const FaceInfo written = face(3, {{2, 7000000001, 0.93}, {3, -5, 0.25}});
    const FaceInfo back = pageforms::faceRecordFrom(pageforms::faceRecord(written));
    QCOMPARE(back.type(), written.type());
    QCOMPARE(back.isTracking(), true);
    QCOMPARE(back.idTrack(), 3);
    QCOMPARE(back.id(), 7000000001);
    QCOMPARE(back.gender(), Gender::Female);
    QCOMPARE(back.age(), 31.5);
    QCOMPARE(back.emotion(), QStringLiteral("happy"));
    // Compared sorted, because matches read back in key order.
    QCOMPARE(candidates(back), candidates(written));
    // Nothing given, nothing set.
    QVERIFY(pageforms::faceRecordFrom(QJsonObject()).isEmpty());
}

void tst_PageForms::identitiesRead_data()
{
    QTest::addColumn<QByteArray>("form");
    QTest::addColumn<uint>("number");
    QTest::addColumn<QUuid>("uuid");

    QTest::newRow("both") << QByteArray(
        R"({"id": 12, "uuid": "{8b7d1a52-6f0e-4c43-9d5a-3e2f1b0c9a87}"})")
                          << 12u << recordUuid;
    // A uuid without braces and in capitals still reads as recordUuid, and a missing id reads as
    // 0.
    QTest::newRow("uuid without braces, in capitals")
        << QByteArray(R"({"uuid": "8B7D1A52-6F0E-4C43-9D5A-3E2F1B0C9A87"})") << 0u << recordUuid;
    // 4294967295 is the largest value the unsigned 32-bit id holds and reads as itself; one more
    // reads as 0.
    QTest::newRow("the largest number")
        << QByteArray(R"({"id": 4294967295})") << 4294967295u << QUuid();
    QTest::newRow("a number too large") << QByteArray(R"({"id": 4294967296})") << 0u << QUuid();
    // -1 reads as 0 rather than wrapping to 4294967295.
    QTest::newRow("a negative number") << QByteArray(R"({"id": -1})") << 0u << QUuid();
    // A fraction reads as 0, neither rounded nor cut to 2.
    QTest::newRow("a fraction") << QByteArray(R"({"id": 2.5})") << 0u << QUuid();
    // An id given as a JSON string and a uuid given as a number are both ignored.
    QTest::newRow("a text") << QByteArray(R"({"id": "12", "uuid": 5})") << 0u << QUuid();
    // A null id and a text that is no uuid read as 0 and a null QUuid.
    QTest::newRow("no uuid") << QByteArray(R"({"id": null, "uuid": "not a uuid"})") << 0u
                             << QUuid();
}

void tst_PageForms::identitiesRead()
{
    QFETCH(QByteArray, form);
    QFETCH(uint, number);
    QFETCH(QUuid, uuid);
    // json parses the row's text into the object that identityFrom reads.
    const ID id = pageforms::identityFrom(json(form.constData()));
    QCOMPARE(id.id(), number);
    QCOMPARE(id.uuid(), uuid);
}

void tst_PageForms::faceIdsRead_data()
{
    QTest::addColumn<QByteArray>("id");
    // -2: the record names no face; a candidate's id is then 0.
    QTest::addColumn<qint64>("faceId");
    QTest::addColumn<qint64>("candidateId");

    // Each row's text goes into both the record's id and its candidate's id.
    QTest::newRow("a whole number") << QByteArray("12") << qint64(12) << qint64(12);
    QTest::newRow("past 32 bits") << QByteArray("7000000001") << qint64(7000000001)
                                  << qint64(7000000001);
    QTest::newRow("negative") << QByteArray("-5") << qint64(-5) << qint64(-5);
    // 12.0 is a whole number, so it reads as 12 although written with a fraction.
    QTest::newRow("whole, written with a fraction")
        << QByteArray("12.0") << qint64(12) << qint64(12);
    // Neither rounded nor cut to a neighbouring face.
    QTest::newRow("a fraction") << QByteArray("2.5") << qint64(-2) << qint64(0);
    QTest::newRow("a negative fraction") << QByteArray("-2.5") << qint64(-2) << qint64(0);
    // Close to 12 but not whole: it is not rounded up to 12.
    QTest::newRow("just below a whole number") << QByteArray("11.999") << qint64(-2) << qint64(0);
    // 1e19 is above the largest qint64, about 9.22e18.
    QTest::newRow("past 64 bits") << QByteArray("1e19") << qint64(-2) << qint64(0);
    // Digits inside a JSON string are not taken as a number.
    QTest::newRow("a text of digits") << QByteArray("\"12\"") << qint64(-2) << qint64(0);
    QTest::newRow("null") << QByteArray("null") << qint64(-2) << qint64(0);
}

// The face id of a record and of its candidate, read from what a page sent.
void tst_PageForms::faceIdsRead()
{
    QFETCH(QByteArray, id);
    QFETCH(qint64, faceId);
    QFETCH(qint64, candidateId);
    // The one candidate sits under the key "a"; reading does not need a uuid key.
    const QByteArray form = R"({"id": )" + id
        + R"(, "type": 2, "matches": {"a": {"type": 3, "id": )" + id + R"(, "score": 0.5}}})";
    const FaceInfo face = pageforms::faceRecordFrom(json(form.constData()));
    QCOMPARE(face.id(), faceId);
    // The other members are read as ever.
    QCOMPARE(face.type(), FaceInfo::GeneralBase);
    QCOMPARE(face.matches().size(), 1);
    QCOMPARE(face.matches().first().type, 3);
    QCOMPARE(face.matches().first().id, candidateId);
    QCOMPARE(face.matches().first().score, 0.5);
}

// Runs on a QCoreApplication; the forms need no widgets.
QTEST_GUILESS_MAIN(tst_PageForms)

#include "tst_pageforms.moc"
