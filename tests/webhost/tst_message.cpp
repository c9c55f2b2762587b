/*
 * Tests how page messages and their JSON convert both ways. `pagejson::fromVariant` and
 * `fromVariantMap` turn Qt variants into the JSON the page gets, `pagejson::toVariant` turns page
 * JSON back, and `Message` builds an id, a topic and attributes, then writes them with `toJson()`
 * or ahead of time with `withJson()`. Each `_data` slot fills table rows that the slot of the same
 * name fetches and checks. The topic constants are checked for fixed counts, distinctness and a
 * dotted lower-case pattern. A message handler wired to a broker must register exactly one handler
 * per page-bound topic and none for the rest.
 */
#include "formchecks.h"
#include "kandrilconstants.h"
#include "kandrilmessagehandler.h"
#include "kandrilproxy.h"
#include "kandrilqueuebrocker.h"
#include "message.h"
#include "pagejson.h"
#include "warningfreetest.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMutex>
#include <QPoint>
#include <QRegularExpression>
#include <QThread>
#include <QUrl>
#include <QUuid>
#include <QtTest>

#include <memory>
#include <optional>

using kandril::Message;
namespace pagejson = kandril::pagejson;
namespace constants = kandril::constants;
using velkaron::test::json;

namespace {

// Braced lower-case text, which is the form `QUuid::toString()` gives, so rows can expect this
// literal and `someId.toString()` alike.
const QUuid someId = QUuid(QStringLiteral("{6f1c2a3b-4d5e-4f60-8a7b-9c0d1e2f3a4b}"));
// Several rows expect a null id to be written as this text rather than as JSON null.
const QString nullIdText = QStringLiteral("{00000000-0000-0000-0000-000000000000}");

// Wraps the fragment in brackets so that bare scalars parse too: `value("5")` parses "[5]" and
// returns its element 0, the number 5. A fragment that fails to parse gives an empty array, and
// `at(0)` then yields an undefined value.
QJsonValue value(const char *text)
{
    return QJsonDocument::fromJson(QByteArray("[") + text + "]").array().at(0);
}

// Equal values of the same types, all the way down: QVariant's own comparison takes 5.0 and
// 5LL for equal.
bool sameVariant(const QVariant &actual, const QVariant &expected)
{
    // The type check comes first so that a double 5.0 and an int 5 count as different, although
    // `QVariant ==` alone would accept them.
    if (actual.userType() != expected.userType())
        return false;
    if (expected.userType() == QMetaType::QVariantList) {
        const QVariantList a = actual.toList(), e = expected.toList();
        if (a.size() != e.size())
            return false;
        for (int i = 0; i < a.size(); ++i) {
            if (!sameVariant(a[i], e[i]))
                return false;
        }
        return true;
    }
    if (expected.userType() == QMetaType::QVariantMap) {
        const QVariantMap a = actual.toMap(), e = expected.toMap();
        // `QVariantMap` keeps its keys sorted, so equal key lists mean the same key set; the
        // values are then compared one by one with the same rules.
        if (a.keys() != e.keys())
            return false;
        for (auto it = e.constBegin(); it != e.constEnd(); ++it) {
            if (!sameVariant(a.value(it.key()), it.value()))
                return false;
        }
        return true;
    }
    // Leaves reach this point only with equal types, so `==` no longer mixes numeric kinds.
    return actual == expected;
}

// Renders the variant with its type through `QDebug`, for the failure text of `QVERIFY2`.
QString describe(const QVariant &variant)
{
    QString text;
    QDebug(&text) << variant;
    return text;
}

// The topics the page receives, as the vocabulary marks them.
const QStringList pageBoundTopics = {constants::USER_HAS, constants::USER_LOST,
    constants::PARAMETERS_RESPONSE, constants::USER_ACTION, constants::USER_SAID,
    constants::LOAD_REPLICA, constants::LOAD_ANSWER, constants::LOAD_GREETING,
    constants::LOAD_EXTRA_REPLICA, constants::ROBOT_REPLIC_START, constants::ROBOT_REPLIC_FINISH,
    constants::QUESTION_CANCEL, constants::QUESTION_NEW, constants::PRINT_SUCCESS,
    constants::PRINT_ERROR, constants::PRINT_NO_PAPER, constants::PRINT_LOW_PAPER,
    constants::PRINT_NO_PRINTER, constants::SETTINGS_UPDATE, constants::DISPENSER_NOT_CONNECTED,
    constants::DISPENSER_COMMUNICATION_TIMEOUT, constants::DISPENSER_CARD_DISPENSING,
    constants::DISPENSER_CARD_PREEMPTY, constants::DISPENSER_CARD_EMPTY,
    constants::DISPENSER_CARDBIN_FULL, constants::DISPENSER_CARD_ERROR,
    constants::DISPENSER_NO_DISPENSER, constants::DISPENSER_SENSOR, constants::DISPENSER_IDLE,
    constants::INTERACTION_STATE, constants::LOAD_ENVIRONMENT, constants::SETTINGS_LOAD,
    constants::SOUND_LOAD, constants::PLAY_STATUS, constants::DRIVE_MODE, constants::DRIVE_STATUS,
    constants::DRIVE_CHARGE, constants::SCRIPTS_START_RESULT, constants::SCRIPTS_END,
    constants::FACE_RECOGNIZE_GENERAL, constants::FACE_RECOGNIZE_INFO, constants::FACE_ADD_STATUS,
    constants::FACE_GENERAL_FRAME, constants::GENERAL_SETTED, constants::DATABASE_USER_RESPONSE,
    constants::SIP_DTMF_RESPONSE, constants::SIP_SIP_STATUS, constants::SIP_EVENTS,
    constants::SCANNER_PASSPORT_ERROR, constants::SCANNER_PASSPORT_STATE,
    constants::SCANNER_PASSPORT_FINISH, constants::SCANNER_DOCUMENT_ERROR,
    constants::SCANNER_DOCUMENT_STATE, constants::SCANNER_DOCUMENT_FINISH,
    constants::SCANNER_DOCUMENT_PROGRESS, constants::SCANNER_PASSPORT_RESPONSE,
    constants::SCANNER_DOCUMENT_RESPONSE, constants::PAYMENT_TERMINAL_RESPONSE,
    constants::PAYMENT_TERMINAL_STATUS, constants::RECORD_AUDIO_RESPONSE,
    constants::MAIL_SENDER_RESPONSE, constants::OPERATOR_CALL_RESPONSE,
    constants::OPERATOR_CONTROL_STATUS, constants::JOY_SPEECH_STATUS, constants::SYSTEM_PAGE_HIDDEN,
    constants::KEYBOARD_CONTROL_RESPONSE, constants::SYSTEM_INFO_WAVE_START,
    constants::SYSTEM_INFO_WAVE_FINISH, constants::CAMERA_CONTROL_RESPONSE,
    constants::CAMERA_CONTROL_ERROR, constants::FILESYSTEM_CONTROL_RESPONSE,
    constants::PRINT_STATE_INFO, constants::CUSTOM_EVENT_CORE, constants::APPLICATION_FINISH};

// The rest: requests, the page's answer to a question, and topics nothing uses.
const QStringList otherTopics = {constants::COOKIE_SET, constants::COOKIE_SET_DONE,
    constants::PARAMETERS_GET, constants::ABORT_ROBOT_REPLIC, constants::QUESTION_ANSWER,
    constants::SAY, constants::GET_REPLICA, constants::PRINT, constants::PRINT_STATE,
    constants::DISPENSE, constants::LOG, constants::STATISTIC, constants::CUSTOM_EVENT_JS,
    constants::INTERACTION_CONTROL, constants::GET_ENVIRONMENT, constants::SETTINGS_GET,
    constants::SOUND_PROPERTIES, constants::SET_LANGUAGE, constants::PLAY_EXTERNAL,
    constants::DRIVE_CONTROL, constants::SCRIPTS_CONTROL, constants::GENERAL_TOUCH,
    constants::FACE_RECOGNIZE_CONTROL, constants::DATABASE_USER_REQUEST, constants::SIP_CONTROL,
    constants::SCANNER_PASSPORT_REQUEST, constants::SCANNER_DOCUMENT_REQUEST,
    constants::PAYMENT_TERMINAL_REQUEST, constants::RECORD_AUDIO_REQUEST,
    constants::MAIL_SENDER_REQUEST, constants::OPERATOR_CALL_REQUEST,
    constants::KEYBOARD_CONTROL_REQUEST, constants::CAMERA_CONTROL_REQUEST,
    constants::FILESYSTEM_CONTROL_REQUEST};

// An attribute whose page form is its text, "counted", made by a converter that notes the
// thread of each conversion.
struct Counted
{
};

// Guards `conversions`, because the `Counted` converter runs in a worker thread as well as in the
// test thread.
QMutex conversionsMutex;
QList<QThread *> conversions;

} // namespace

// Lets `Counted` be stored with `QVariant::fromValue` and be given a converter to `QString`.
Q_DECLARE_METATYPE(Counted)

/*
 * The page message and its JSON, both ways, and the topic vocabulary.
 */
class tst_Message : public velkaron::test::WarningFreeTest
{
    Q_OBJECT

private slots:
    // QtTest runs each private slot as a test; a slot ending in `_data` supplies the rows for the
    // slot of the same name.
    void toPage_data();
    void toPage();
    void fromPage_data();
    void fromPage();
    void fromJson_data();
    void fromJson();
    void toJsonWritesIdAndTypeOverAttributes();
    void aFormMadeAheadIsMadeOnce();
    void roundTripKeepsTopicAndId();
    void everyNewMessageHasItsOwnId();
    void vocabularyIsDistinctDottedLowerCase();
    void forwarderServesExactlyThePageBoundTopics();
};

// Each row pairs a variant with the JSON the page should receive. Empty values differ by type: an
// empty `QString` stays "", while an empty `QByteArray` or `QUrl` becomes null.
void tst_Message::toPage_data()
{
    QTest::addColumn<QVariant>("variant");
    QTest::addColumn<QJsonValue>("expected");

    QTest::newRow("invalid") << QVariant() << QJsonValue(QJsonValue::Null);
    QTest::newRow("nullptr") << QVariant::fromValue(nullptr) << QJsonValue(QJsonValue::Null);
    QTest::newRow("true") << QVariant(true) << QJsonValue(true);
    QTest::newRow("int") << QVariant(-7) << QJsonValue(-7);
    QTest::newRow("uint") << QVariant(7u) << QJsonValue(7);
    // 1 << 40 is 1099511627776, too large for a 32-bit int. The signed row expects a 64-bit
    // integer, while the unsigned row expects a double of the same number.
    QTest::newRow("qlonglong") << QVariant(qlonglong(1) << 40) << QJsonValue(qint64(1) << 40);
    QTest::newRow("qulonglong") << QVariant(qulonglong(1) << 40) << QJsonValue(double(1ull << 40));
    QTest::newRow("float") << QVariant(1.5f) << QJsonValue(1.5);
    QTest::newRow("double") << QVariant(-2.25) << QJsonValue(-2.25);
    QTest::newRow("empty string stays a string") << QVariant(QString()) << QJsonValue(QString());
    QTest::newRow("string") << QVariant(QStringLiteral("текст")) << QJsonValue("текст");
    QTest::newRow("string list") << QVariant(QStringList {"a", "b"}) << value(R"(["a","b"])");
    // A uuid is written as its braced lower-case text, which equals the `someId` literal.
    QTest::newRow("uuid braced in lower case")
        << QVariant(someId) << QJsonValue(QStringLiteral("{6f1c2a3b-4d5e-4f60-8a7b-9c0d1e2f3a4b}"));
    // A null uuid is still written as its all-zero text, not as JSON null.
    QTest::newRow("null uuid") << QVariant(QUuid()) << QJsonValue(nullIdText);
    QTest::newRow("empty url") << QVariant(QUrl()) << QJsonValue(QJsonValue::Null);
    QTest::newRow("url in its default text")
        << QVariant(QUrl(QStringLiteral("http://example.org/a b?q=ж")))
        << QJsonValue(QStringLiteral("http://example.org/a b?q=ж"));
    QTest::newRow("date and time as its text")
        << QVariant(QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9), Qt::UTC))
        << QJsonValue(QStringLiteral("2024-05-06T07:08:09.000Z"));
    QTest::newRow("byte array as its text") << QVariant(QByteArray("abc")) << QJsonValue("abc");
    QTest::newRow("empty byte array") << QVariant(QByteArray()) << QJsonValue(QJsonValue::Null);
    // A value such as `QPoint`, which has no text form, is written as null instead of failing.
    QTest::newRow("value without a text") << QVariant(QPoint(1, 2)) << QJsonValue(QJsonValue::Null);
    // Elements convert by the same rules at every depth, so the nested null uuid becomes
    // `nullIdText` and the empty url becomes null inside the array.
    QTest::newRow("list, recursively")
        << QVariant(QVariantList {someId, QUrl(), 1, QVariantList {QUuid()}})
        << QJsonValue(QJsonArray {someId.toString(), QJsonValue::Null, 1, QJsonArray {nullIdText}});
    QTest::newRow("map, recursively")
        << QVariant(QVariantMap {{"id", someId}, {"inner", QVariantMap {{"url", QUrl()}}}})
        << QJsonValue(QJsonObject {
               {"id", someId.toString()}, {"inner", QJsonObject {{"url", QJsonValue::Null}}}});
    QTest::newRow("hash, recursively")
        << QVariant(QVariantHash {{"u", QUuid()}}) << QJsonValue(QJsonObject {{"u", nullIdText}});
    // A JSON value carried in a variant passes through unchanged, so "{not-a-uuid}" is never
    // treated as an id.
    QTest::newRow("json value as it is")
        << QVariant(QJsonValue(QStringLiteral("{not-a-uuid}"))) << QJsonValue("{not-a-uuid}");
    QTest::newRow("json object as it is")
        << QVariant(json(R"({"a":[1,null]})")) << QJsonValue(json(R"({"a":[1,null]})"));
    QTest::newRow("json array as it is")
        << QVariant(value(R"([true,"x"])").toArray()) << value(R"([true,"x"])");
}

// Checks one variant in three places: converted alone, inside `fromVariantMap` under "key", and
// inside a message, where the form made ahead by `withJson()` must equal what `toJson()` writes.
void tst_Message::toPage()
{
    QFETCH(QVariant, variant);
    QFETCH(QJsonValue, expected);
    QCOMPARE(pagejson::fromVariant(variant), expected);
    const QJsonObject map = pagejson::fromVariantMap({{"key", variant}});
    QCOMPARE(map.value("key"), expected);
    const Message message(constants::LOG, {{"key", variant}});
    QCOMPARE(message.withJson().toJson(), message.toJson());
}

// Every JSON number comes back as a double, so "5" expects 5.0. Null becomes an invalid
// `QVariant`, and arrays and objects become `QVariantList` and `QVariantMap` at every depth.
void tst_Message::fromPage_data()
{
    QTest::addColumn<QJsonValue>("json");
    QTest::addColumn<QVariant>("expected");

    QTest::newRow("whole number") << value("5") << QVariant(5.0);
    QTest::newRow("fraction") << value("2.5") << QVariant(2.5);
    QTest::newRow("negative") << value("-3") << QVariant(-3.0);
    QTest::newRow("string") << value(R"("ж")") << QVariant(QStringLiteral("ж"));
    QTest::newRow("true") << value("true") << QVariant(true);
    QTest::newRow("null is empty") << value("null") << QVariant();
    QTest::newRow("array, recursively")
        << value(R"([1,"a",null,[false]])")
        << QVariant(QVariantList {1.0, QStringLiteral("a"), QVariant(), QVariantList {false}});
    QTest::newRow("object, recursively")
        << value(R"({"n":1,"o":{"k":[2]}})")
        << QVariant(QVariantMap {{"n", 1.0}, {"o", QVariantMap {{"k", QVariantList {2.0}}}}});
}

void tst_Message::fromPage()
{
    QFETCH(QJsonValue, json);
    QFETCH(QVariant, expected);
    const QVariant actual = pagejson::toVariant(json);
    // `sameVariant` is used instead of `QCOMPARE`, since `QVariant` equality would pass an int
    // where a double is expected.
    QVERIFY2(sameVariant(actual, expected), qPrintable(describe(actual)));
    // Written back, the value is what the page sent.
    QCOMPARE(pagejson::fromVariant(actual), json);
}

// Columns give the page object, then the expected topic from "type", the parsed id and the
// attributes. "id" stays among the attributes as the page sent it, passed through `toVariant`,
// even when it also parses as the id; if it is missing, the attribute holds an invalid `QVariant`.
void tst_Message::fromJson_data()
{
    QTest::addColumn<QJsonObject>("json");
    QTest::addColumn<QString>("topic");
    QTest::addColumn<QUuid>("id");
    QTest::addColumn<QVariantMap>("attributes");

    // The same id is expected from upper-case and lower-case digits, since the parse ignores case.
    const QUuid upperId(QStringLiteral("{ABCDEF01-2345-4678-9ABC-DEF012345678}"));
    QTest::newRow("log request without id")
        << json(R"({"type":"system.log","level":"info","message":"m"})")
        << QStringLiteral("system.log") << QUuid()
        << QVariantMap {{"level", "info"}, {"message", "m"}, {"id", QVariant()}};
    QTest::newRow("braced id") << json(
        R"({"id":"{6f1c2a3b-4d5e-4f60-8a7b-9c0d1e2f3a4b}","type":"t"})")
                               << QStringLiteral("t") << someId
                               << QVariantMap {{"id",
                                      QStringLiteral("{6f1c2a3b-4d5e-4f60-8a7b-9c0d1e2f3a4b}")}};
    // An id without braces is accepted and gives the same `someId`.
    QTest::newRow("id without braces")
        << json(R"({"id":"6f1c2a3b-4d5e-4f60-8a7b-9c0d1e2f3a4b","type":"t"})")
        << QStringLiteral("t") << someId
        << QVariantMap {{"id", QStringLiteral("6f1c2a3b-4d5e-4f60-8a7b-9c0d1e2f3a4b")}};
    QTest::newRow("upper-case id")
        << json(R"({"id":"{ABCDEF01-2345-4678-9ABC-DEF012345678}","type":"t"})")
        << QStringLiteral("t") << upperId
        << QVariantMap {{"id", QStringLiteral("{ABCDEF01-2345-4678-9ABC-DEF012345678}")}};
    QTest::newRow("lower-case digits of the same id")
        << json(R"({"id":"abcdef01-2345-4678-9abc-def012345678","type":"t"})")
        << QStringLiteral("t") << upperId
        << QVariantMap {{"id", QStringLiteral("abcdef01-2345-4678-9abc-def012345678")}};

    // Values that must not parse as an id: the message id stays null, while the attribute keeps
    // the raw value, so the number 5 becomes 5.0.
    const struct
    {
        const char *name;
        const char *json;
    } notIds[] = {
        {"id with trailing text", R"("{6f1c2a3b-4d5e-4f60-8a7b-9c0d1e2f3a4b}xyz")"},
        {"id with an opening brace only", R"("{6f1c2a3b-4d5e-4f60-8a7b-9c0d1e2f3a4b")"},
        {"id with a closing brace only", R"("6f1c2a3b-4d5e-4f60-8a7b-9c0d1e2f3a4b}")"},
        {"id without hyphens", R"("6f1c2a3b4d5e4f608a7b9c0d1e2f3a4b")"},
        {"id with a hyphen moved", R"("6f1c2a3-b4d5e-4f60-8a7b-9c0d1e2f3a4b")"},
        {"id not hexadecimal", R"("6f1c2a3b-4d5e-4f60-8a7b-9c0d1e2f3a4g")"},
        {"id too short", R"("6f1c2a3b-4d5e")"},
        {"empty id", R"("")"},
        {"number as id", "5"},
        {"object as id", R"({"a":1})"},
        {"null as id", "null"},
    };
    // Each row uses topic "t", so only the id handling differs.
    for (const auto &row : notIds) {
        QJsonObject json {{"type", "t"}};
        json.insert("id", value(row.json));
        QTest::newRow(row.name) << json << QStringLiteral("t") << QUuid()
                                << QVariantMap {{"id", pagejson::toVariant(value(row.json))}};
    }

    // Scalar types give their text as the topic ("5", "1.5", "true"); arrays, objects and null
    // give an empty topic.
    const struct
    {
        const char *name;
        const char *type;
        const char *topic;
    } types[] = {
        {"number as topic", "5", "5"},
        {"fraction as topic", "1.5", "1.5"},
        {"boolean as topic", "true", "true"},
        {"array as topic", "[\"a\"]", ""},
        {"object as topic", "{\"a\":1}", ""},
        {"null as topic", "null", ""},
    };
    for (const auto &row : types) {
        // Using `someId.toString()` keeps the id valid, so only the handling of "type" varies
        // across these rows.
        QJsonObject json {{"id", someId.toString()}};
        json.insert("type", value(row.type));
        QTest::newRow(row.name) << json << QString::fromLatin1(row.topic) << someId
                                << QVariantMap {{"id", someId.toString()}};
    }
    // Without "type", the topic is empty and the id null, while other keys and an invalid "id"
    // remain.
    QTest::newRow("no topic") << json(R"({"a":"b"})") << QString() << QUuid()
                              << QVariantMap {{"a", "b"}, {"id", QVariant()}};
    QTest::newRow("empty object") << QJsonObject() << QString() << QUuid()
                                  << QVariantMap {{"id", QVariant()}};
}

void tst_Message::fromJson()
{
    QFETCH(QJsonObject, json);
    QFETCH(QString, topic);
    QFETCH(QUuid, id);
    QFETCH(QVariantMap, attributes);

    // The copy shows that `fromJson` leaves the object it is given unchanged.
    const QJsonObject before = json;
    const Message message = Message::fromJson(json);
    QCOMPARE(json, before);
    QCOMPARE(message.type(), topic);
    QCOMPARE(message.id(), id);
    // "type" is always taken out of the attributes and becomes the topic.
    QVERIFY(!message.attributes().contains("type"));
    QVERIFY2(
        sameVariant(message.attributes(), attributes), qPrintable(describe(message.attributes())));
}

// The attributes forge "id" and "type"; `toJson()` must overwrite both with the message's own
// values.
void tst_Message::toJsonWritesIdAndTypeOverAttributes()
{
    const Message message(QStringLiteral("dialog.action"),
        {{"id", 42}, {"type", "forged"}, {"name", "visitor"}, {"user", someId}});
    const QJsonObject json = message.toJson();
    QCOMPARE(json.value("id").toString(), message.id().toString());
    // 38 characters are the 36 of a uuid plus two braces, so the written id is braced.
    QCOMPARE(json.value("id").toString().size(), 38);
    QCOMPARE(json.value("type").toString(), QStringLiteral("dialog.action"));
    QCOMPARE(json.value("name").toString(), QStringLiteral("visitor"));
    QCOMPARE(json.value("user").toString(), someId.toString());
    // Four keys prove that the forged "id" and "type" were replaced, not added beside the real
    // ones.
    QCOMPARE(json.size(), 4);
    // Made ahead, the form is the same, and so is the message.
    const Message ahead = message.withJson();
    QCOMPARE(ahead.toJson(), json);
    QCOMPARE(ahead.id(), message.id());
    QCOMPARE(ahead.type(), message.type());
    QCOMPARE(ahead.attributes(), message.attributes());

    // A page object without an id still yields an id in `toJson()`: the all-zero text, not null or
    // a missing key.
    QJsonObject log = velkaron::test::json(R"({"type":"system.log","level":"info","message":"m"})");
    QCOMPARE(Message::fromJson(log).toJson().value("id").toString(), nullIdText);
}

// A form made ahead in one thread is what toJson() gives in another, for the message and its
// copies, without converting the attributes again; a message made without it converts at each
// call.
void tst_Message::aFormMadeAheadIsMadeOnce()
{
    // Being static, the registration runs once per process even if the slot runs again; the result
    // still has to be true.
    static const bool registered
        = QMetaType::registerConverter<Counted, QString>([](const Counted &) {
              const QMutexLocker lock(&conversionsMutex);
              conversions.append(QThread::currentThread());
              return QStringLiteral("counted");
          });
    QVERIFY(registered);
    // Only this test converts `Counted`, so clearing the list here makes the counts below this
    // test's alone.
    conversions.clear();
    const Message message(
        constants::FILESYSTEM_CONTROL_RESPONSE, {{"file", QVariant::fromValue(Counted())}});
    std::optional<Message> ahead;
    // `withJson()` runs in a worker thread; `ahead` is read only after `wait()` has joined that
    // thread.
    const std::unique_ptr<QThread> thread(QThread::create([&] { ahead = message.withJson(); }));
    thread->start();
    // The 60000 ms limit turns a hang into a failure, because `wait()` returns false on timeout.
    QVERIFY(thread->wait(60000));
    QVERIFY(ahead);
    const Message copy = *ahead;

    const QJsonObject form = message.toJson();
    QCOMPARE(form.value("file").toString(), QStringLiteral("counted"));
    QCOMPARE(ahead->toJson(), form);
    QCOMPARE(copy.toJson(), form);
    QCOMPARE(message.toJson(), form);
    const QMutexLocker lock(&conversionsMutex);
    // Expected counts: one conversion in the worker, from `withJson()`. The two direct
    // `message.toJson()` calls in this thread convert each time, giving two. `ahead` and its
    // `copy` reuse the stored form and add none, for three in all.
    QCOMPARE(conversions.count(thread.get()), 1);
    QCOMPARE(conversions.count(QThread::currentThread()), 2);
    QCOMPARE(conversions.size(), 3);
}

void tst_Message::roundTripKeepsTopicAndId()
{
    // The page sends the id unbraced in upper case; `toJson()` writes it back braced and in lower
    // case.
    QJsonObject page = json(
        R"({"id":"6F1C2A3B-4D5E-4F60-8A7B-9C0D1E2F3A4B","type":"dialog.say","text":"hi","n":3})");
    const Message first = Message::fromJson(page);
    QJsonObject json = first.toJson();
    QCOMPARE(json.value("id").toString(), someId.toString());
    QCOMPARE(json.value("type").toString(), QStringLiteral("dialog.say"));
    // An integer attribute survives the round trip and equals `QJsonValue(3)`.
    QCOMPARE(json.value("n"), QJsonValue(3));
    const Message second = Message::fromJson(json);
    QCOMPARE(second.id(), someId);
    QCOMPARE(second.type(), first.type());
    // A second pass gives the same JSON, so the written form is stable after one trip.
    QCOMPARE(second.toJson(), json);
}

void tst_Message::everyNewMessageHasItsOwnId()
{
    const QVariantMap attributes {{"a", 1}};
    const Message a(constants::LOG, attributes);
    const Message b(constants::LOG, attributes);
    // A message made without attributes still gets its own id; the checks compare a with b and b
    // with c.
    const Message c(constants::LOG);
    QVERIFY(!a.id().isNull());
    QVERIFY(a.id() != b.id());
    QVERIFY(b.id() != c.id());
    QCOMPARE(a.attributes(), b.attributes());
    QVERIFY(c.attributes().isEmpty());
}

void tst_Message::vocabularyIsDistinctDottedLowerCase()
{
    const QStringList all = pageBoundTopics + otherTopics;
    // 74 page-bound plus 34 other topics make 108. A set of the same size shows that no topic
    // appears twice in either list or across them, so adding a constant means updating these
    // counts.
    QCOMPARE(pageBoundTopics.size(), 74);
    QCOMPARE(all.size(), 108);
    QCOMPARE(QSet<QString>(all.begin(), all.end()).size(), 108);
    // Two or more lower-case words joined by dots: "system.log" matches, while a single word or a
    // name with digits or underscores does not.
    const QRegularExpression dotted(QStringLiteral("^[a-z]+(\\.[a-z]+)+$"));
    for (const QString &topic : all)
        QVERIFY2(dotted.match(topic).hasMatch(), qPrintable(topic));
}

void tst_Message::forwarderServesExactlyThePageBoundTopics()
{
    // The handler is created with the proxy and not kept; the checks read only the broker's
    // handler count for each topic.
    kandril::KandrilQueueBrocker broker;
    kandril::KandrilProxy proxy(&broker);
    new kandril::KandrilMessageHandler(&proxy);
    for (const QString &topic : pageBoundTopics)
        QVERIFY2(broker.handlerCount(topic) == 1, qPrintable(topic));
    for (const QString &topic : otherTopics)
        QVERIFY2(broker.handlerCount(topic) == 0, qPrintable(topic));
}

// Runs the tests under a non-GUI application object.
QTEST_GUILESS_MAIN(tst_Message)

#include "tst_message.moc"
