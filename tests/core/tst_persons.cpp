/*
 * Tests the face and visitor records: the empty flags, setters and clear() of FaceInfo and
 * UserData, the JSON form written by UserData::toJson and read by UserData::load, how load reads
 * the face id, and how load picks a photo from disk. writePicture puts real image files into the
 * folder that trainFolder builds from a meet date and a face id under the faces location. That
 * folder is where load looks for the photo. The tests use distinct date and id pairs, so the
 * pictures one test writes do not show up in another.
 */
#include "faceinfo.h"
#include "locations.h"
#include "userdata.h"

#include <QDir>
#include <QImage>
#include <QJsonDocument>
#include <QtTest>

class TestPersons : public QObject
{
    Q_OBJECT

private slots:
    void faceInfoEmptyFlag();
    void userDataSetters();
    void jsonRoundTrip();
    void loadKeepsFieldsItDoesNotRead();
    void loadFaceId_data();
    void loadFaceId();
    void loadMissingKeysAndBadDates();
    void photoLookup();

private:
    static QString trainFolder(const QString &date, qint64 faceId);
    static void writePicture(const QString &path, const QSize &size);
};

QString TestPersons::trainFolder(const QString &date, qint64 faceId)
{
    // For example, date "2019-04-05" and id 42 give "<faces>/train/2019-04-05/42". An empty date
    // gives an empty middle part, as in "<faces>/train//80".
    return QStringLiteral("%1/train/%2/%3")
        .arg(Locations::path(Locations::Faces), date, QString::number(faceId));
}

void TestPersons::writePicture(const QString &path, const QSize &size)
{
    // QVERIFY returns from this helper only. On failure the calling test goes on and fails later,
    // at its own checks on the photo.
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::red);
    QVERIFY(image.save(path));
}

void TestPersons::faceInfoEmptyFlag()
{
    FaceInfo face;
    QVERIFY(face.isEmpty());
    QCOMPARE(face.type(), FaceInfo::NoFace);
    QCOMPARE(face.idTrack(), qint64(-1));
    // A fresh face uses distinct markers for no track (-1) and no id (-2). clear() restores the id
    // marker as well.
    QCOMPARE(face.id(), qint64(-2));
    QCOMPARE(face.gender(), Gender::Unknown);

    // Storing the value a field already has still counts as a report.
    face.setAge(0.0);
    QVERIFY(!face.isEmpty());

    // The second field of each score is the id, as the check on matches().at(1) shows. clear()
    // keeps the matches while it resets the id and the emotion.
    const QVector<FaceInfo::FaceScore> matches {{2, 42, 0.9}, {3, 7, 0.4}};
    face.setMatches(matches);
    face.setId(42);
    face.setEmotion(QStringLiteral("happy"));
    // The copy is taken before clear() and keeps its id and its non-empty flag, so clearing one
    // face does not touch a copy of it.
    const FaceInfo copy = face;
    face.clear();
    QVERIFY(face.isEmpty());
    QCOMPARE(face.id(), qint64(-2));
    QVERIFY(face.emotion().isEmpty());
    QCOMPARE(face.matches().size(), 2);
    QCOMPARE(face.matches().at(1).id, qint64(7));
    QCOMPARE(copy.id(), qint64(42));
    QVERIFY(!copy.isEmpty());
}

void TestPersons::userDataSetters()
{
    UserData user;
    QVERIFY(user.isEmpty());

    // A null face pointer changes nothing, not even the empty flag.
    user.setInfo(FaceInfoPtr());
    QVERIFY(user.isEmpty());
    QCOMPARE(user.info().id(), qint64(-2));

    // The stored face keeps its own empty flag; the record becomes non-empty.
    user.setInfo(FaceInfo());
    QVERIFY(!user.isEmpty());
    QVERIFY(user.info().isEmpty());

    // The face is stored by value: changing it through the pointer after setInfo leaves the stored
    // id at 9.
    auto face = FaceInfoPtr::create();
    face->setId(9);
    user.setInfo(face);
    face->setId(10);
    QCOMPARE(user.info().id(), qint64(9));

    user.setName(QStringLiteral("Anna Šmídová"));
    // Names are stored in upper case, non-ASCII letters included.
    QCOMPARE(user.name(), QStringLiteral("ANNA ŠMÍDOVÁ"));

    // clear() resets the face, the name and both dates only.
    user.setPhone(QStringLiteral("+100"));
    user.setAcquaintanceDate(QDateTime::currentDateTime());
    user.setUntouch(true);
    user.clear();
    QVERIFY(user.isEmpty());
    QCOMPARE(user.info().id(), qint64(-2));
    QVERIFY(user.name().isEmpty());
    QVERIFY(!user.acquaintanceDate().isValid());
    QCOMPARE(user.phone(), QStringLiteral("+100"));
    QVERIFY(user.untouch());
}

void TestPersons::jsonRoundTrip()
{
    const QDateTime met(QDate(2019, 4, 5), QTime(10, 20, 30, 400));
    const QDateTime last(QDate(2021, 12, 31), QTime(23, 59, 59));
    const qint64 faceId = 42;
    // The picture goes where load will look for this visitor's photo, found by the meet date and
    // the face id, so the loaded record gets a 3 by 2 photo.
    writePicture(
        trainFolder(QStringLiteral("2019-04-05"), faceId) + QStringLiteral("/p.png"), QSize(3, 2));

    UserData user;
    FaceInfo face;
    face.setType(FaceInfo::TemporaryBase);
    face.setId(faceId);
    face.setAge(31.5);
    face.setGender(Gender::Female);
    face.setEmotion(QStringLiteral("calm"));
    user.setInfo(face);
    user.setName(QStringLiteral("Olga"));
    user.setAcquaintanceDate(met);
    user.setLastVisit(last);
    user.setUntouch(true);
    user.setSpeaking(true);
    user.setPrimaryKey(QUuid::createUuid());
    user.setPhone(QStringLiteral("+100"));
    user.setExtraData(QStringLiteral("vip"));

    const QJsonObject json = user.toJson();
    QCOMPARE(json.value(QStringLiteral("name")).toString(), QStringLiteral("OLGA"));
    // The meet date is written to whole seconds: 10:20:30.400 becomes "2019-04-05 10:20:30". That
    // is why the loaded date below is 400 ms earlier.
    QCOMPARE(
        json.value(QStringLiteral("meet_date")).toString(), QStringLiteral("2019-04-05 10:20:30"));
    QCOMPARE(json.value(QStringLiteral("extra_data")).toString(), QStringLiteral("vip"));
    // Pins the number of keys, so adding or dropping one in toJson fails here.
    QCOMPARE(json.size(), 9);

    // Through the text form, as a page hands it back.
    const QJsonObject parsed = QJsonDocument::fromJson(QJsonDocument(json).toJson()).object();
    UserData loaded;
    loaded.load(parsed);
    // load marks the face GeneralBase whatever type was written, and it does not restore the
    // emotion.
    QCOMPARE(loaded.info().type(), FaceInfo::GeneralBase);
    QCOMPARE(loaded.info().id(), faceId);
    QCOMPARE(loaded.info().age(), 31.5);
    QCOMPARE(loaded.info().gender(), Gender::Female);
    QVERIFY(loaded.info().emotion().isEmpty());
    QCOMPARE(loaded.name(), QStringLiteral("OLGA"));
    QCOMPARE(loaded.acquaintanceDate(), met.addMSecs(-400));
    QCOMPARE(loaded.lastVisit(), last);
    // Of the two flags only untouch comes back. Speaking, the primary key, the phone, the extra
    // data and the action stay at their defaults, even though the extra data is in the JSON.
    QVERIFY(loaded.untouch());
    QVERIFY(!loaded.speaking());
    QCOMPARE(loaded.photo().size(), QSize(3, 2));
    QVERIFY(loaded.primaryKey().isNull());
    QVERIFY(loaded.phone().isEmpty());
    QVERIFY(!loaded.extraData().isValid());
    QCOMPARE(int(loaded.action()), 0);
}

void TestPersons::loadKeepsFieldsItDoesNotRead()
{
    const QUuid key = QUuid::createUuid();
    UserData user;
    user.setPrimaryKey(key);
    user.setBirthday(QDate(1990, 1, 2));
    user.setEmail(QStringLiteral("a@b.c"));
    user.setExtraData(7);
    user.setAction(UserData::Action(3));
    user.setSpeaking(true);

    QJsonObject json;
    json.insert(QStringLiteral("extra_data"), QStringLiteral("ignored"));
    json.insert(QStringLiteral("action"), 5);
    // Extra data and action in the JSON are ignored, and the fields load does not read keep their
    // values. Speaking is the exception: load resets it to false even though the JSON has no such
    // key.
    user.load(json);
    QCOMPARE(user.primaryKey(), key);
    QCOMPARE(user.birthday(), QDate(1990, 1, 2));
    QCOMPARE(user.email(), QStringLiteral("a@b.c"));
    QCOMPARE(user.extraData(), QVariant(7));
    QCOMPARE(int(user.action()), 3);
    QVERIFY(!user.speaking());
}

void TestPersons::loadFaceId_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<qint64>("faceId");

    QTest::newRow("small") << QByteArray(R"({"id": 42})") << qint64(42);
    QTest::newRow("negative") << QByteArray(R"({"id": -7})") << qint64(-7);
    // Face ids are 64-bit: a value past the 32-bit range keeps its identity.
    QTest::newRow("past 32 bits") << QByteArray(R"({"id": 4294967301})") << qint64(4294967301);
    // 2^53 is still exact, as is a whole number written as a double such as 3e9. A fraction, a
    // value beyond 64 bits, a text, a boolean or a missing key all give 0.
    QTest::newRow("2^53") << QByteArray(R"({"id": 9007199254740992})") << qint64(9007199254740992);
    QTest::newRow("whole double") << QByteArray(R"({"id": 3e9})") << qint64(3000000000);
    QTest::newRow("fraction") << QByteArray(R"({"id": 1.5})") << qint64(0);
    QTest::newRow("past 64 bits") << QByteArray(R"({"id": 1e30})") << qint64(0);
    QTest::newRow("text") << QByteArray(R"({"id": "42"})") << qint64(0);
    QTest::newRow("boolean") << QByteArray(R"({"id": true})") << qint64(0);
    QTest::newRow("missing") << QByteArray(R"({})") << qint64(0);
}

void TestPersons::loadFaceId()
{
    QFETCH(QByteArray, json);
    QFETCH(qint64, faceId);
    UserData user;
    user.load(QJsonDocument::fromJson(json).object());
    QCOMPARE(user.info().id(), faceId);
    // Whatever the id, the loaded face is of type GeneralBase.
    QCOMPARE(user.info().type(), FaceInfo::GeneralBase);
}

void TestPersons::loadMissingKeysAndBadDates()
{
    UserData user;
    // Unparsable dates leave both dates invalid, and a text age reads as 0.0. The record still
    // counts as non-empty afterwards.
    user.load(QJsonDocument::fromJson(
        R"({"meet_date": "2019-13-45 10:00:00", "last_visit": "yesterday", "age": "old"})")
                  .object());
    QVERIFY(!user.acquaintanceDate().isValid());
    QVERIFY(!user.lastVisit().isValid());
    QCOMPARE(user.info().age(), 0.0);
    QCOMPARE(user.info().gender(), Gender::Unknown);
    QVERIFY(user.name().isEmpty());
    QVERIFY(!user.untouch());
    QVERIFY(!user.isEmpty());

    // Written back, invalid dates are empty texts.
    const QJsonObject json = user.toJson();
    QCOMPARE(json.value(QStringLiteral("meet_date")).toString(), QString());
    QCOMPARE(json.value(QStringLiteral("last_visit")).toString(), QString());
}

void TestPersons::photoLookup()
{
    // Several files: the first in name order, whatever order they were written in.
    const QString folder = trainFolder(QStringLiteral("2020-02-29"), 77);
    writePicture(folder + QStringLiteral("/b.png"), QSize(5, 5));
    writePicture(folder + QStringLiteral("/a.png"), QSize(4, 4));
    QVERIFY(QDir().mkpath(folder + QStringLiteral("/0-subfolder")));
    QJsonObject json {{QStringLiteral("id"), 77},
        {QStringLiteral("meet_date"), QStringLiteral("2020-02-29 08:00:00")}};
    UserData user;
    user.load(json);
    QCOMPARE(user.photo().size(), QSize(4, 4));

    // No folder for this visitor: the photo stays as it was.
    json.insert(QStringLiteral("id"), 78);
    user.load(json);
    QCOMPARE(user.photo().size(), QSize(4, 4));

    // A file that is no picture still replaces the photo, with a null one.
    const QString broken = trainFolder(QStringLiteral("2020-02-29"), 79);
    QVERIFY(QDir().mkpath(broken));
    QFile text(broken + QStringLiteral("/note.png"));
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("not a picture");
    text.close();
    json.insert(QStringLiteral("id"), 79);
    user.load(json);
    QVERIFY(user.photo().isNull());

    // Without a valid meet date the date part of the folder is empty.
    writePicture(trainFolder(QString(), 80) + QStringLiteral("/x.png"), QSize(6, 1));
    UserData undated;
    undated.load(QJsonObject {
        {QStringLiteral("id"), 80}, {QStringLiteral("meet_date"), QStringLiteral("soon")}});
    QCOMPARE(undated.photo().size(), QSize(6, 1));
}

QTEST_MAIN(TestPersons)
#include "tst_persons.moc"
