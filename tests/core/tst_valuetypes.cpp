/*
 * Checks that the program's value types are known to Qt's meta-type system by name before the test
 * names any of them, that each can be delivered by a queued invocation into another thread, that
 * vectors of pointers iterate as sequences, and that registering again changes nothing. The print
 * overloads turn a value into text on the test thread when rows are made, and again in Receiver
 * after delivery, so equal texts show that the value crossed intact. Receiver lives in a worker
 * thread and reports through its received signal, which a QSignalSpy reads.
 */
#include "action.h"
#include "animation.h"
#include "answer.h"
#include "faceinfo.h"
#include "facerect.h"
#include "facetrainstatus.h"
#include "id.h"
#include "led.h"
#include "question.h"
#include "replica.h"
#include "userdata.h"
#include "valuetypes.h"

#include <QPixmap>
#include <QScopeGuard>
#include <QSequentialIterable>
#include <QThread>
#include <QtTest>

#include <cstdint>

// Texts that tell the values of each type apart, computed on both sides of a delivery.
namespace {

// Prints both the number and the uuid, so a delivery that lost either part gives a different text.
QString print(const ID &id)
{
    return QStringLiteral("%1 %2").arg(id.id()).arg(id.uuid().toString());
}
QString print(const Action &action)
{
    return action.raw();
}
QString print(Replica::Type type)
{
    return QString::number(type);
}
QString print(Animation animation)
{
    return QString::number(int(animation));
}
QString print(const Replica &replica)
{
    QStringList actions;
    for (const Action &action : replica.actions())
        actions.append(action.raw());
    // Only id, text, URL, actions and type are printed, so these are the replica fields a delivery
    // is checked for.
    return QStringLiteral("%1|%2|%3|%4|%5")
        .arg(print(replica.id()), replica.text(), replica.url().toString(),
            actions.join(QLatin1Char(',')), print(replica.type()));
}
// A null replica prints as null, so answers without one still have a text.
QString print(const Answer &answer)
{
    return QStringLiteral("%1|%2|%3")
        .arg(answer.question())
        .arg(int(answer.source()))
        .arg(answer.replica() ? print(*answer.replica()) : QStringLiteral("null"));
}
// Only the number of matches is printed, not their content.
QString print(const FaceInfo &face)
{
    return QStringLiteral("%1|%2|%3|%4")
        .arg(face.id())
        .arg(face.emotion())
        .arg(int(face.gender()))
        .arg(face.matches().size());
}
QString print(const Question &question)
{
    return question.question() + QLatin1Char('|') + print(question.info());
}
QString print(const UserData &user)
{
    // The photo is compared by its size only; for example, QPixmap(3, 2) prints as 3x2.
    return QStringLiteral("%1|%2|%3x%4")
        .arg(user.name(), print(user.info()))
        .arg(user.photo().width())
        .arg(user.photo().height());
}
QString print(const Led &led)
{
    return QStringLiteral("%1 %2 %3 %4 %5")
        .arg(led.time())
        .arg(led.count())
        .arg(led.r())
        .arg(led.g())
        .arg(led.b());
}
QString print(const FaceRect &rect)
{
    return QStringLiteral("%1 %2").arg(rect.idTrack()).arg(rect.rect().width());
}
QString print(const FaceTrainStatus &status)
{
    return QStringLiteral("%1 %2 %3").arg(int(status.step())).arg(status.cur()).arg(status.max());
}
// The u, s and w prefixes keep the three small integer types apart, so a value that reached the
// wrong take overload would print differently.
QString print(unsigned char value)
{
    return QStringLiteral("u%1").arg(value);
}
QString print(signed char value)
{
    return QStringLiteral("s%1").arg(value);
}
QString print(unsigned short value)
{
    return QStringLiteral("w%1").arg(value);
}
// A pointer prints its target or null, so vectors holding a null pointer still compare.
template<typename T> QString print(const QSharedPointer<T> &pointer)
{
    return pointer ? print(*pointer) : QStringLiteral("null");
}
// Vectors and lists print as [a; b], and an empty one prints as [].
template<typename Container> QString printAll(const Container &values)
{
    QStringList texts;
    for (const auto &value : values)
        texts.append(print(value));
    return QStringLiteral("[%1]").arg(texts.join(QLatin1String("; ")));
}
template<typename T> QString print(const QVector<T> &values)
{
    return printAll(values);
}
// QList<Action> needs its own overload because the template above matches only QVector.
QString print(const QList<Action> &values)
{
    return printAll(values);
}

} // namespace

// Lives in a worker thread; each slot is reached only by a queued invocation that names its
// argument type.
class Receiver : public QObject
{
    Q_OBJECT

signals:
    // Carries the printed value, prefixed with "wrong thread: " when the slot ran outside the
    // receiver's thread.
    void received(const QString &text);

public slots:
    // One overload per registered name; the queued invocation picks the overload whose parameter
    // type name matches the name it is given.
    void take(const ID &v) { store(v); }
    void take(const QVector<ID> &v) { store(v); }
    void take(const Action &v) { store(v); }
    void take(const QVector<Action> &v) { store(v); }
    void take(const QList<Action> &v) { store(v); }
    void take(const Replica &v) { store(v); }
    void take(const QVector<Replica> &v) { store(v); }
    void take(const ReplicaPtr &v) { store(v); }
    void take(const QVector<ReplicaPtr> &v) { store(v); }
    void take(Replica::Type v) { store(v); }
    void take(Animation v) { store(v); }
    void take(const Answer &v) { store(v); }
    void take(const QVector<Answer> &v) { store(v); }
    void take(const AnswerPtr &v) { store(v); }
    void take(const QVector<AnswerPtr> &v) { store(v); }
    void take(const Question &v) { store(v); }
    void take(const QVector<Question> &v) { store(v); }
    void take(const FaceInfo &v) { store(v); }
    void take(const QVector<FaceInfo> &v) { store(v); }
    void take(const FaceInfoPtr &v) { store(v); }
    void take(const QVector<FaceInfoPtr> &v) { store(v); }
    void take(const UserData &v) { store(v); }
    void take(const QVector<UserData> &v) { store(v); }
    void take(const Led &v) { store(v); }
    void take(const QVector<Led> &v) { store(v); }
    void take(const FaceRect &v) { store(v); }
    void take(const QVector<FaceRect> &v) { store(v); }
    void take(const FaceRectPtr &v) { store(v); }
    void take(const QVector<FaceRectPtr> &v) { store(v); }
    void take(const FaceTrainStatus &v) { store(v); }
    void take(const QVector<FaceTrainStatus> &v) { store(v); }
    void take(uint8_t v) { store(v); }
    void take(int8_t v) { store(v); }
    void take(uint16_t v) { store(v); }

private:
    // Compares the running thread with the receiver's own thread, so a call run on the test thread
    // shows up in the text instead of passing.
    template<typename T> void store(const T &value)
    {
        const QString where
            = QThread::currentThread() == thread() ? QString() : QStringLiteral("wrong thread: ");
        emit received(where + print(value));
    }
};

class TestValueTypes : public QObject
{
    Q_OBJECT

private slots:
    // Must run first: nothing in this program has named a type yet.
    void registeredWhenLoaded();
    void queuedAcrossThreads_data();
    void queuedAcrossThreads();
    void vectorsAreIterable();
    void registrationIsRepeatable();

private:
    // The type names used for queued arguments; registeredWhenLoaded resolves each, and
    // queuedAcrossThreads_data adds one row under each of the same names.
    static const QList<QByteArray> &names();
};

const QList<QByteArray> &TestValueTypes::names()
{
    static const QList<QByteArray> list {
        "ID",
        "QVector<ID>",
        "Action",
        "QVector<Action>",
        "QList<Action>",
        "Replica",
        "QVector<Replica>",
        "ReplicaPtr",
        "QVector<ReplicaPtr>",
        "Replica::Type",
        "Animation",
        "Answer",
        "QVector<Answer>",
        "AnswerPtr",
        "QVector<AnswerPtr>",
        "Question",
        "QVector<Question>",
        "FaceInfo",
        "QVector<FaceInfo>",
        "FaceInfoPtr",
        "QVector<FaceInfoPtr>",
        "UserData",
        "QVector<UserData>",
        "Led",
        "QVector<Led>",
        "FaceRect",
        "QVector<FaceRect>",
        "FaceRectPtr",
        "QVector<FaceRectPtr>",
        "FaceTrainStatus",
        "QVector<FaceTrainStatus>",
        "uint8_t",
        "int8_t",
        "uint16_t",
    };
    return list;
}

// QMetaType::type only looks a name up, so an unknown name here means it was not registered before
// the test began.
void TestValueTypes::registeredWhenLoaded()
{
    QStringList missing;
    for (const QByteArray &name : names()) {
        if (QMetaType::type(name.constData()) == QMetaType::UnknownType)
            missing.append(QString::fromLatin1(name));
    }
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QLatin1String(", "))));

    // The fixed-width names must resolve to Qt's built-in char and short ids, not to types of
    // their own.
    QCOMPARE(QMetaType::type("uint8_t"), int(QMetaType::UChar));
    QCOMPARE(QMetaType::type("int8_t"), int(QMetaType::SChar));
    QCOMPARE(QMetaType::type("uint16_t"), int(QMetaType::UShort));
    QCOMPARE(QMetaType::type("Replica::Type"), qMetaTypeId<Replica::Type>());
    QCOMPARE(QMetaType::type("QVector<FaceInfoPtr>"), qMetaTypeId<QVector<FaceInfoPtr>>());
}

// Prints the value when the row is made, so the expected text is fixed on the test thread; the row
// name doubles as the type name given to the invocation.
template<typename T> static void addRow(const char *name, const T &value)
{
    QTest::newRow(name) << QByteArray(name) << QVariant::fromValue(value) << print(value);
}

void TestValueTypes::queuedAcrossThreads_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("expected");

    const ID id(7, QUuid::createUuid());
    const Action action(QStringLiteral("play:a.wav&nowait"));
    Replica replica;
    replica.setId(id);
    replica.setText(QStringLiteral("hello"));
    replica.setUrl(QStringLiteral("media\\/a.mp4"));
    replica.setActions(QStringLiteral("[sleep:3][mute:2]"));
    replica.setType(Replica::Promo);
    const auto replicaPtr = ReplicaPtr::create(replica);
    Answer answer;
    answer.setQuestion(QStringLiteral("why"));
    answer.setSource(Answer::Source(4));
    answer.setReplica(replicaPtr);
    FaceInfo face;
    // The id is above the 32-bit range, so a delivery that narrowed it would print a different
    // number.
    face.setId(4294967301);
    face.setEmotion(QStringLiteral("joy"));
    face.setGender(Gender::Male);
    face.setMatches({{2, 5, 0.5}});
    Question question;
    question.load(QStringLiteral("where"), face);
    UserData user;
    user.setName(QStringLiteral("Ivan"));
    user.setInfo(face);
    user.setPhoto(QPixmap(3, 2));
    Led led;
    led.load(Led::Location(0), Led::Type(3), 0.5, 255, 255, 0, 9);
    FaceRect rect;
    rect.setIdTrack(12);
    rect.setRect(QRectF(0.1, 0.2, 0.3, 0.4));
    FaceTrainStatus status;
    status.load(FaceTrainStep(2), 3, 4);

    addRow("ID", id);
    addRow("QVector<ID>", QVector<ID> {id, ID(1)});
    addRow("Action", action);
    addRow("QVector<Action>", QVector<Action> {action, Action(QStringLiteral("meeting"))});
    addRow("QList<Action>", replica.actions());
    addRow("Replica", replica);
    addRow("QVector<Replica>", QVector<Replica> {replica, Replica()});
    addRow("ReplicaPtr", replicaPtr);
    // The null element checks that a null pointer survives the delivery inside a vector.
    addRow("QVector<ReplicaPtr>", QVector<ReplicaPtr> {replicaPtr, ReplicaPtr()});
    addRow("Replica::Type", Replica::GreetingAfterAcquaintance);
    addRow("Animation", Animation(42));
    addRow("Answer", answer);
    addRow("QVector<Answer>", QVector<Answer> {answer});
    addRow("AnswerPtr", AnswerPtr::create(answer));
    addRow("QVector<AnswerPtr>", QVector<AnswerPtr> {AnswerPtr::create(answer)});
    addRow("Question", question);
    addRow("QVector<Question>", QVector<Question> {question, Question()});
    addRow("FaceInfo", face);
    addRow("QVector<FaceInfo>", QVector<FaceInfo> {face});
    addRow("FaceInfoPtr", FaceInfoPtr::create(face));
    addRow("QVector<FaceInfoPtr>",
        QVector<FaceInfoPtr> {FaceInfoPtr::create(face), FaceInfoPtr::create()});
    addRow("UserData", user);
    addRow("QVector<UserData>", QVector<UserData> {user, UserData()});
    addRow("Led", led);
    addRow("QVector<Led>", QVector<Led> {led});
    addRow("FaceRect", rect);
    addRow("QVector<FaceRect>", QVector<FaceRect> {rect});
    addRow("FaceRectPtr", FaceRectPtr::create(rect));
    addRow("QVector<FaceRectPtr>", QVector<FaceRectPtr> {FaceRectPtr::create(rect)});
    addRow("FaceTrainStatus", status);
    addRow("QVector<FaceTrainStatus>", QVector<FaceTrainStatus> {status});
    addRow("uint8_t", uint8_t(200));
    addRow("int8_t", int8_t(-100));
    addRow("uint16_t", uint16_t(60000));
}

void TestValueTypes::queuedAcrossThreads()
{
    QFETCH(QByteArray, name);
    QFETCH(QVariant, value);
    QFETCH(QString, expected);

    // Receiver has no parent so it can be moved to the worker; the finished connection lets
    // deleteLater free it when the worker stops.
    QThread worker;
    auto *receiver = new Receiver;
    receiver->moveToThread(&worker);
    connect(&worker, &QThread::finished, receiver, &QObject::deleteLater);
    // The spy is set up before the thread starts, so no emission can be missed.
    QSignalSpy spy(receiver, &Receiver::received);
    worker.start();
    // The guard stops and joins the worker on every exit, a failed check included, so the QThread
    // is not destroyed while running.
    const auto stop = qScopeGuard([&worker] {
        worker.quit();
        worker.wait();
    });

    // The argument is named by its type name only, as a host's queued invocation names it.
    QVERIFY(QMetaObject::invokeMethod(receiver, "take", Qt::QueuedConnection,
        QGenericArgument(name.constData(), value.constData())));
    // A false result within ten seconds means the slot never ran.
    QVERIFY(spy.wait(10000));
    QCOMPARE(spy.count(), 1);
    // A "wrong thread: " prefix or a changed field makes the text differ from the one printed in
    // the data slot.
    QCOMPARE(spy.at(0).at(0).toString(), expected);
}

// A QVector<FaceInfoPtr> held in a QVariant must iterate as a sequence whose elements convert back
// to the pointer type; only the first element carries an id to check.
void TestValueTypes::vectorsAreIterable()
{
    auto face = FaceInfoPtr::create();
    face->setId(3);
    const QVariant faces = QVariant::fromValue(QVector<FaceInfoPtr> {face, FaceInfoPtr::create()});
    QVERIFY(faces.canConvert<QVariantList>());
    const QSequentialIterable iterable = faces.value<QSequentialIterable>();
    QCOMPARE(iterable.size(), 2);
    QCOMPARE(iterable.at(0).value<FaceInfoPtr>()->id(), qint64(3));
    // The vector comes back holding the same pointer, not a copy of the face.
    QCOMPARE(faces.value<QVector<FaceInfoPtr>>().first(), face);

    auto rect = FaceRectPtr::create();
    rect->setIdTrack(8);
    const QVariant rects = QVariant::fromValue(QVector<FaceRectPtr> {rect});
    QCOMPARE(rects.value<QSequentialIterable>().at(0).value<FaceRectPtr>()->idTrack(), qint64(8));
}

// A second call of velkaron::registerValueTypes must keep the id already given to Replica and the
// built-in id of uint8_t.
void TestValueTypes::registrationIsRepeatable()
{
    const int before = QMetaType::type("Replica");
    velkaron::registerValueTypes();
    QCOMPARE(QMetaType::type("Replica"), before);
    QCOMPARE(QMetaType::type("uint8_t"), int(QMetaType::UChar));
}

// QTEST_MAIN is used because the data slot creates a QPixmap, which needs a GUI application.
QTEST_MAIN(TestValueTypes)
#include "tst_valuetypes.moc"
