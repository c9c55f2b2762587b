/*
 * Checks the plugin interface's contract with a prebuilt host, as seen through its meta-object,
 * its metatypes and its virtual table. The checks cover the 62 signals in declared order with
 * parameter names and result types, the registration of their argument types, the answers of
 * value-returning signals, the shorter speech-request forms and their defaults, enumerations
 * queued across threads, and the slot order of the virtual operations. Table-driven tests pair a
 * _data function that fills rows with a test that fetches one row. StateSource and StateSink carry
 * enumerations into a worker thread, where a semaphore tells the waiting test that a queued call
 * has arrived.
 */
#include "childprocess.h"
#include "objectthread.h"
#include "plugininterface.h"

#include <QCloseEvent>
#include <QMetaMethod>
#include <QSemaphore>
#include <QSignalSpy>
#include <QtTest>

#include <cstring>
#include <functional>
#include <memory>

/*
 * The plugin's contract with a prebuilt host: the request signals as the meta-object lists
 * them, their results, their argument types across threads, the robot-state enumerations and
 * the order of the virtual operations.
 */

namespace {

// The robot-state enumerations by name, with their size in bytes.
const QList<QPair<QByteArray, int>> robotStates {{"DriveMode", 4}, {"MovementStatus", 4},
    {"ChargerMovementStatus", 4}, {"CaseType", 1}, {"SipStatus", 4}, {"BatteryState", 4},
    {"ChargeState", 4}, {"FaceRecognizeStatus", 4}};

// Carries the enumerations that only callbacks take, the way a host's own robot-service
// objects would send them to the plugin's thread.
class StateSource : public QObject
{
    Q_OBJECT

signals:
    // Each signal carries one robot-state enumeration. enumerationsCrossThreads connects them by
    // signature text and emits them through QMetaMethod with raw bytes.
    void drive(MovementStatus status);
    void charger(ChargerMovementStatus status);
    void sip(SipStatus status);
    void battery(BatteryState state);
    void charge(ChargeState state);
    void faces(FaceRecognizeStatus status);
};

// Receives in its own thread whatever arrives, as a number, with the thread it arrived in.
class StateSink : public QObject
{
    Q_OBJECT

public slots:
    // Each slot is named take plus its parameter type, so a data row pairs a signal with the slot
    // of the same type. Each slot widens its value to int before recording it.
    void takeDriveMode(DriveMode value) { take(int(value)); }
    void takeCaseType(CaseType value) { take(int(value)); }
    void takeMovementStatus(MovementStatus value) { take(int(value)); }
    void takeChargerMovementStatus(ChargerMovementStatus value) { take(int(value)); }
    void takeSipStatus(SipStatus value) { take(int(value)); }
    void takeBatteryState(BatteryState value) { take(int(value)); }
    void takeChargeState(ChargeState value) { take(int(value)); }
    void takeFaceRecognizeStatus(FaceRecognizeStatus value) { take(int(value)); }

public:
    // Every value received, in arrival order. It is written in the sink's thread and read by the
    // test only after it acquires arrived.
    QList<int> values;
    // The thread of the last delivery. A match with the worker thread shows that the call was
    // queued and not direct.
    QThread *arrivedIn = nullptr;
    // Released once per value. The test waits on it with a timeout instead of polling values.
    QSemaphore arrived;

private:
    void take(int value)
    {
        // Both fields are written before release, so the test thread, once its acquire succeeds,
        // sees the value and the thread together.
        values.append(value);
        arrivedIn = QThread::currentThread();
        arrived.release();
    }
};

// A plugin that records which callbacks reach it.
class RecordingPlugin : public PluginInterface
{
public:
    // The name of each override reached, in call order; virtualOperationsInOrder compares it with
    // the expected sequence.
    QStringList called;

    void createWidget(QWidget *) override { called << "createWidget"; }
    void start() override { called << "start"; }
    RetData stop() override
    {
        called << "stop";
        // Only the call is recorded; the result is a default RetData.
        return RetData();
    }
    void callbackLanguage(const QString &) override { called << "callbackLanguage"; }
    void callbackSipDtmf(const QString &) override { called << "callbackSipDtmf"; }
    // The test reaches this override only by sending a QCloseEvent, so an entry here shows that
    // the base's event handling dispatches close events to it.
    void closeEvent(QCloseEvent *) override { called << "closeEvent"; }
};

// Each value-returning signal: how to answer it and how to tell the answer from the default.
struct ReturningSignal
{
    // Connects a receiver that answers, with the given context and connection type.
    std::function<void(PluginInterface *, QObject *, Qt::ConnectionType)> answerWith;
    // Emits once; true when the result is the receiver's answer.
    std::function<bool(PluginInterface *)> answered;
    // Emits once; true when the result is the default-constructed value.
    std::function<bool(PluginInterface *)> defaulted;
};
using ReturningSignalPtr = std::shared_ptr<ReturningSignal>;

// Renders an ID as its number and its UUID, so the received and expected lists in
// shorterSpeechForms compare on these two parts.
QString idText(const ID &id)
{
    return QString::number(id.id()) + QLatin1Char(' ') + id.uuid().toString();
}

// Result is given explicitly at each call because the lambda passed as emitOnce cannot deduce it,
// while Args is deduced from the signal pointer. answer must differ from Result(), or answered and
// defaulted could not be told apart.
template<class Result, class... Args>
ReturningSignalPtr returning(Result (PluginInterface::*signal)(Args...), Result answer,
    std::function<Result(PluginInterface *)> emitOnce)
{
    auto entry = std::make_shared<ReturningSignal>();
    entry->answerWith
        = [signal, answer](PluginInterface *plugin, QObject *context, Qt::ConnectionType type) {
              // With a direct or blocking queued connection, the functor's result becomes the
              // signal's return value. Because host is the context, the connection ends when host
              // is destroyed, which valueReturningSignals relies on.
              QObject::connect(
                  plugin, signal, context, [answer](Args...) { return answer; }, type);
          };
    // Emits with the fixed arguments of emitOnce and compares using Result's ==. For ReplicaPtr,
    // equality means the same pointer, and for QImage it means equal pixels.
    entry->answered
        = [emitOnce, answer](PluginInterface *plugin) { return emitOnce(plugin) == answer; };
    // The default is, for example, false, a null QUuid, a null ReplicaPtr or an empty QStringList.
    entry->defaulted = [emitOnce](PluginInterface *plugin) { return emitOnce(plugin) == Result(); };
    return entry;
}

} // namespace

// Lets addColumn and QFETCH carry the shared pointer through the test data.
Q_DECLARE_METATYPE(ReturningSignalPtr)

// The enumerations must be known by name as soon as the library is loaded, before anything
// asks for their type ids: a host connects by signature text.
VELKARON_TEST_CHILD(robotStatesKnownByName)
{
    // A plugin is built, but nothing before the loop asks the metatype system for these names, so
    // any match must come from loading and construction alone.
    PluginInterface plugin;
    // Counts the enumerations not found as expected. This count becomes the child's exit code, so
    // zero means all eight were found.
    int unknown = 0;
    for (const auto &state : robotStates) {
        // Looking a type up by name gives UnknownType unless that name is already registered. The
        // size must match the table, for example 1 for CaseType and 4 for the others.
        const int id = QMetaType::type(state.first.constData());
        if (id == QMetaType::UnknownType || QMetaType::sizeOf(id) != state.second
            || !(QMetaType::typeFlags(id) & QMetaType::IsEnumeration)) {
            // The parent shows the child's standard error when the exit code is not zero.
            fprintf(stderr, "not registered as expected: %s\n", state.first.constData());
            ++unknown;
        }
    }
    // Becomes the exit status that robotStatesRegisteredAtLoad checks against zero.
    return unknown;
}

class tst_PluginSignals : public QObject
{
    Q_OBJECT

private slots:
    void requestSignals_data();
    void requestSignals();
    void argumentTypesRegisteredOnDemand();
    void robotStatesRegisteredAtLoad();

    void valueReturningSignals_data();
    void valueReturningSignals();
    void shorterSpeechForms_data();
    void shorterSpeechForms();

    void enumerationsCrossThreads_data();
    void enumerationsCrossThreads();

    void virtualOperationsInOrder();
    void callbacksDoNothing();
};

void tst_PluginSignals::requestSignals_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QByteArray>("signature");
    QTest::addColumn<QByteArray>("names");
    QTest::addColumn<QByteArray>("result");

    // Row i must be the method at methodOffset() + i. The six signalTTSStart rows run from six
    // arguments down to one, at indices 11 to 16, and shorterSpeechForms depends on that position.
    const QList<QList<QByteArray>> table {
        {"signalClose()", "", "void"},
        {"setInteractionTimeout(int)", "value", "void"},
        {"updateInteractions()", "", "void"},
        {"finishInteractions()", "", "void"},
        {"signalShutdown()", "", "void"},
        {"signalDriveAlgorithm(QString)", "value", "bool"},
        {"signalDriveMode(DriveMode)", "value", "void"},
        {"signalDrivePause(bool)", "value", "void"},
        {"signalDrivePoint(ushort)", "id", "void"},
        {"signalDriveCharger(bool)", "value", "void"},
        {"signalDriveRadius(ushort)", "value", "void"},
        {"signalTTSStart(QString,bool,bool,ID,Replica::Type,bool)",
            "text,terminate,publish,id,type,ignore_saving", "QUuid"},
        {"signalTTSStart(QString,bool,bool,ID,Replica::Type)", "text,terminate,publish,id,type",
            "QUuid"},
        {"signalTTSStart(QString,bool,bool,ID)", "text,terminate,publish,id", "QUuid"},
        {"signalTTSStart(QString,bool,bool)", "text,terminate,publish", "QUuid"},
        {"signalTTSStart(QString,bool)", "text,terminate", "QUuid"},
        {"signalTTSStart(QString)", "text", "QUuid"},
        {"signalTTSCancel()", "", "void"},
        {"signalTTSContinue()", "", "void"},
        {"signalASRStart(bool)", "value", "void"},
        {"signalLanguage(QString)", "name", "void"},
        {"signalUsername(UserData)", "value", "void"},
        {"signalUsernames(QVector<UserData>)", "list", "void"},
        {"signalAnswersQuery(Question)", "value", "void"},
        {"signalAnswersAnchor(ID)", "id", "void"},
        {"signalAnswersAnchor(QString)", "name", "void"},
        {"signalAnswersReset()", "", "void"},
        {"signalAnswersCase(ID)", "id", "void"},
        {"signalAnswersCase(QString)", "name", "void"},
        {"signalAnswersCaseType(CaseType)", "type", "void"},
        {"signalAnswersCaseReset()", "", "void"},
        {"signalGetReplica(Replica::Type,QVariant,bool,bool,FaceInfo)",
            "type,category,use_general,use_biometry,info", "ReplicaPtr"},
        {"signalGetReplicaArray(Replica::Type,QVariant,bool,bool,FaceInfo)",
            "type,category,use_general,use_biometry,info", "QVector<ReplicaPtr>"},
        {"signalGetAppReplica(QString,QVariant,bool,bool,FaceInfo)",
            "step,category,use_general,use_biometry,info", "ReplicaPtr"},
        {"signalGetAppReplicaArray(QString,QVariant,bool,bool,FaceInfo)",
            "step,category,use_general,use_biometry,info", "QVector<ReplicaPtr>"},
        {"signalAnswersCompare(QString,QString)", "pattern,question", "bool"},
        {"signalFaceTracking(qlonglong)", "id_track", "void"},
        {"signalFaceTrackingAuto(bool)", "state", "void"},
        {"signalFaceAdd(qlonglong)", "id", "void"},
        {"signalFaceDelete(qlonglong)", "id", "void"},
        {"signalFaceRecognize()", "", "void"},
        {"signalSavePhoto(QString)", "path", "void"},
        {"signalFaceBorders(bool)", "state", "void"},
        {"signalCameraIR(bool)", "state", "void"},
        {"signalCheckAcquaintance()", "", "bool"},
        {"signalGetGeneralFaceFrame()", "", "QImage"},
        {"signalScriptStart(QString)", "name", "QStringList"},
        {"signalScriptCancel()", "", "void"},
        {"signalHead(int,int)", "x,y", "void"},
        {"signalHeadRandom()", "", "void"},
        {"signalHeadEnable(bool)", "value", "void"},
        {"signalHandRandom()", "", "void"},
        {"signalAnimation(Animation)", "value", "void"},
        {"signalAnimation(QString)", "value", "void"},
        {"signalLed(Led)", "value", "void"},
        {"signalOperatorCall(bool)", "state", "void"},
        {"signalSipCall(QString)", "phone_number", "void"},
        {"signalSipCallWithText(QString,QString)", "phone_number,text", "void"},
        {"signalSipCallWithWav(QString,QString)", "phone_number,path", "void"},
        {"signalSipHangup()", "", "void"},
        {"signalSipPlayText(QString)", "text", "void"},
        {"signalSipPlayWav(QString)", "path", "void"},
    };
    // Guards the table against a lost or added row; 62 must also agree with the count checked in
    // requestSignals.
    QCOMPARE(table.size(), 62);
    for (int i = 0; i < table.size(); ++i) {
        // A row name reads, for example, "5 signalDriveAlgorithm(QString)".
        QTest::addRow("%d %s", i, table.at(i).at(0).constData())
            << i << table.at(i).at(0) << table.at(i).at(1) << table.at(i).at(2);
    }
}

void tst_PluginSignals::requestSignals()
{
    QFETCH(int, index);
    QFETCH(QByteArray, signature);
    QFETCH(QByteArray, names);
    QFETCH(QByteArray, result);

    const QMetaObject &meta = PluginInterface::staticMetaObject;
    // Nothing but these signals: no slots or invokables that would shift a host's indices.
    QCOMPARE(meta.methodCount() - meta.methodOffset(), 62);
    // With QObject as the direct superclass, methodOffset skips only QObject's methods, so index 0
    // is signalClose.
    QCOMPARE(meta.superClass(), &QObject::staticMetaObject);

    const QMetaMethod method = meta.method(meta.methodOffset() + index);
    // Compares the normalized signature, with no spaces or parameter names.
    QCOMPARE(method.methodSignature(), signature);
    QCOMPARE(method.methodType(), QMetaMethod::Signal);
    QCOMPARE(method.access(), QMetaMethod::Public);
    // A signal without arguments joins to an empty text, which matches the empty names entry.
    QCOMPARE(method.parameterNames().join(','), names);
    // A signal that returns nothing reports "void".
    QCOMPARE(QByteArray(method.typeName()), result);
}

void tst_PluginSignals::argumentTypesRegisteredOnDemand()
{
    // Every argument type resolves when Qt asks for it (as a queued connection does), under
    // the name written in the signature.
    const QMetaObject &meta = PluginInterface::staticMetaObject;
    // Collects only user-registered types (ids from QMetaType::User upward); built-in types such
    // as QString and bool stay out, and repeats collapse in the set.
    QSet<QByteArray> named;
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
        const QMetaMethod method = meta.method(i);
        for (int p = 0; p < method.parameterCount(); ++p) {
            // Looking up the parameter's type resolves it by the name in the signature;
            // UnknownType would make a queued connection unable to copy the argument.
            const int type = method.parameterType(p);
            QVERIFY2(type != QMetaType::UnknownType, method.methodSignature().constData());
            // The registered name must equal the signature text, for example "Replica::Type" and
            // not "Type".
            QCOMPARE(QByteArray(QMetaType::typeName(type)), method.parameterTypes().at(p));
            if (type >= QMetaType::User)
                named.insert(method.parameterTypes().at(p));
        }
    }
    // Exactly these ten. The other robot-state enumerations are absent because no signal takes
    // them; only callbacks do.
    QCOMPARE(named,
        (QSet<QByteArray> {"DriveMode", "ID", "Replica::Type", "UserData", "QVector<UserData>",
            "Question", "CaseType", "FaceInfo", "Animation", "Led"}));

    // Enumerations: four bytes, except the one-byte CaseType.
    for (const char *name : {"DriveMode", "Replica::Type", "Animation", "CaseType"}) {
        const int type = QMetaType::type(name);
        QVERIFY2(QMetaType::typeFlags(type) & QMetaType::IsEnumeration, name);
        // A queued copy moves sizeOf bytes, so this size must agree with the C++ type.
        QCOMPARE(QMetaType::sizeOf(type), qstrcmp(name, "CaseType") == 0 ? 1 : 4);
    }
    // The C++ size confirms the metatype's one byte for CaseType.
    QCOMPARE(sizeof(CaseType), size_t(1));
}

void tst_PluginSignals::robotStatesRegisteredAtLoad()
{
    // Runs robotStatesKnownByName in a fresh process, so types registered by earlier tests in this
    // process cannot hide a missing registration.
    const auto child = velkaron::test::runChild(QStringLiteral("robotStatesKnownByName"));
    QVERIFY(child.finished);
    // On failure, the child's standard error names the enumerations that were not found.
    QVERIFY2(child.exitCode == 0, child.standardError.constData());
}

void tst_PluginSignals::valueReturningSignals_data()
{
    QTest::addColumn<ReturningSignalPtr>("signal");

    // A random UUID is not null, so it differs from the default QUuid().
    const QUuid job = QUuid::createUuid();
    // A non-null pointer; the comparison is by identity, so only this very pointer counts as the
    // answer.
    const ReplicaPtr replica = ReplicaPtr::create();
    const QVector<ReplicaPtr> replicas {ReplicaPtr::create(), ReplicaPtr::create()};
    // A 2 by 2 red image differs from the null default QImage.
    QImage frame(2, 2, QImage::Format_RGB32);
    frame.fill(Qt::red);
    const QStringList properties {QStringLiteral("duration=3")};
    // A default FaceInfo, used only as an argument.
    const FaceInfo person;

    // Each row gives the signal, an answer that differs from its default, and an emitter with
    // fixed arguments.
    QTest::newRow("signalDriveAlgorithm") << returning<bool>(&PluginInterface::signalDriveAlgorithm,
        true, [](PluginInterface *p) { return p->signalDriveAlgorithm(QStringLiteral("follow")); });
    QTest::newRow("signalTTSStart") << returning<QUuid>(&PluginInterface::signalTTSStart, job,
        [](PluginInterface *p) { return p->signalTTSStart(QStringLiteral("hello")); });
    QTest::newRow("signalGetReplica") << returning<ReplicaPtr>(
        &PluginInterface::signalGetReplica, replica, [person](PluginInterface *p) {
            return p->signalGetReplica(Replica::DefaultType, 1, false, true, person);
        });
    QTest::newRow("signalGetReplicaArray") << returning<QVector<ReplicaPtr>>(
        &PluginInterface::signalGetReplicaArray, replicas, [person](PluginInterface *p) {
            return p->signalGetReplicaArray(Replica::DefaultType, 1, true, false, person);
        });
    QTest::newRow("signalGetAppReplica") << returning<ReplicaPtr>(
        &PluginInterface::signalGetAppReplica, replica, [person](PluginInterface *p) {
            return p->signalGetAppReplica(QStringLiteral("IAMINMOVE"), 1, false, false, person);
        });
    QTest::newRow("signalGetAppReplicaArray") << returning<QVector<ReplicaPtr>>(
        &PluginInterface::signalGetAppReplicaArray, replicas, [person](PluginInterface *p) {
            return p->signalGetAppReplicaArray(
                QStringLiteral("step"), QVariant(), false, false, person);
        });
    QTest::newRow("signalAnswersCompare")
        << returning<bool>(&PluginInterface::signalAnswersCompare, true, [](PluginInterface *p) {
               return p->signalAnswersCompare(QStringLiteral("~hello~"), QStringLiteral("hello"));
           });
    QTest::newRow("signalCheckAcquaintance")
        << returning<bool>(&PluginInterface::signalCheckAcquaintance, true,
               [](PluginInterface *p) { return p->signalCheckAcquaintance(); });
    QTest::newRow("signalGetGeneralFaceFrame")
        << returning<QImage>(&PluginInterface::signalGetGeneralFaceFrame, frame,
               [](PluginInterface *p) { return p->signalGetGeneralFaceFrame(); });
    QTest::newRow("signalScriptStart")
        << returning<QStringList>(&PluginInterface::signalScriptStart, properties,
               [](PluginInterface *p) { return p->signalScriptStart(QStringLiteral("talk1")); });
}

void tst_PluginSignals::valueReturningSignals()
{
    QFETCH(ReturningSignalPtr, signal);

    PluginInterface plugin;
    // With no receiver connected, emitting returns the default-constructed result.
    QVERIFY(signal->defaulted(&plugin));

    {
        QObject host;
        // Both objects live in this thread, so AutoConnection is direct and the answer comes back.
        signal->answerWith(&plugin, &host, Qt::AutoConnection);
        QVERIFY(signal->answered(&plugin));
    }
    // Destroying host removed the connection, so the default returns.
    QVERIFY(signal->defaulted(&plugin));

    // A receiver in another thread: a queued call cannot answer, a blocking one can.
    auto *remote = new QObject;
    // Declared before thread, so it is destroyed after it: the worker stops before remote is
    // deleted.
    std::unique_ptr<QObject> remoteOwner(remote);
    velkaron::test::ObjectThread thread;
    thread.adopt(remote);
    // The receiver lives in another thread, so AutoConnection queues the call and the emission
    // returns at once with the default.
    signal->answerWith(&plugin, remote, Qt::AutoConnection);
    QVERIFY(signal->defaulted(&plugin));
    // Removes the queued receiver so that the next emission reaches only the blocking connection.
    QObject::disconnect(&plugin, nullptr, remote, nullptr);
    // A blocking queued call waits for the functor to run in the worker thread and hands its
    // result back. It needs remote to live in another thread, or the wait would never end.
    signal->answerWith(&plugin, remote, Qt::BlockingQueuedConnection);
    QVERIFY(signal->answered(&plugin));
    // Disconnects before remote and the worker are torn down.
    QObject::disconnect(&plugin, nullptr, remote, nullptr);
}

void tst_PluginSignals::shorterSpeechForms_data()
{
    QTest::addColumn<int>("given"); // arguments passed to the form invoked
    // One row for each form of signalTTSStart, from text only up to all six arguments.
    for (int given = 1; given <= 6; ++given)
        QTest::addRow("%d arguments", given) << given;
}

void tst_PluginSignals::shorterSpeechForms()
{
    QFETCH(int, given);

    PluginInterface plugin;
    const QUuid job = QUuid::createUuid();
    QVariantList received;
    // The receiver takes all six parameters, so a shorter form's emission arrives with the missing
    // ones set to their defaults.
    connect(&plugin, &PluginInterface::signalTTSStart, &plugin,
        [&](const QString &text, const bool &terminate, const bool &publish, const ID &id,
            const Replica::Type &type, const bool &ignore_saving) {
            // The type is stored as an int and the ID as text, so the list compares with the
            // expected one.
            received = {text, terminate, publish, idText(id), int(type), ignore_saving};
            return job;
        });

    // What the caller passes differs from every default.
    const QString text = QStringLiteral("hello");
    const bool terminate = false;
    const bool publish = false;
    const ID id(7, QUuid::createUuid());
    // Any nonzero value differs from the default of 0.
    const Replica::Type type = static_cast<Replica::Type>(3);
    const bool ignore_saving = true;
    const QGenericArgument arguments[]
        = {Q_ARG(QString, text), Q_ARG(bool, terminate), Q_ARG(bool, publish), Q_ARG(ID, id),
            Q_ARG(Replica::Type, type), Q_ARG(bool, ignore_saving)};
    // The unused entries stay empty, so invoke receives exactly given arguments.
    QGenericArgument passed[6];
    for (int i = 0; i < given; ++i)
        passed[i] = arguments[i];

    const QMetaObject &meta = PluginInterface::staticMetaObject;
    // The forms follow the full one: given 6 gives index 11, given 3 gives 14 and given 1 gives
    // 16.
    const QMetaMethod form = meta.method(meta.methodOffset() + 11 + (6 - given));
    QCOMPARE(form.parameterCount(), given);
    QUuid result;
    // A direct call runs in this thread, so result holds the receiver's job.
    QVERIFY(form.invoke(&plugin, Qt::DirectConnection, Q_RETURN_ARG(QUuid, result), passed[0],
        passed[1], passed[2], passed[3], passed[4], passed[5]));

    QCOMPARE(result, job);
    // Uses the caller's value where it was passed and the default otherwise. For given 3: text,
    // false, false, ID(0, null), 0, false.
    const QVariantList expected {text, given > 1 ? terminate : true, given > 2 ? publish : true,
        idText(given > 3 ? id : ID(0, QUuid())), given > 4 ? int(type) : 0,
        given > 5 ? ignore_saving : false};
    QCOMPARE(received, expected);
}

void tst_PluginSignals::enumerationsCrossThreads_data()
{
    QTest::addColumn<QByteArray>("signal"); // of the plugin or of the host's source
    QTest::addColumn<QByteArray>("slot");
    QTest::addColumn<int>("value");

    // Host numbers outside the named values travel unchanged too.
    QTest::newRow("DriveMode") << QByteArray(SIGNAL(signalDriveMode(DriveMode)))
                               << QByteArray(SLOT(takeDriveMode(DriveMode))) << 1;
    QTest::newRow("CaseType, one byte") << QByteArray(SIGNAL(signalAnswersCaseType(CaseType)))
                                        << QByteArray(SLOT(takeCaseType(CaseType))) << 1;
    // 255 is the largest value the byte holds. It must come back as 255, so the byte is read as
    // unsigned.
    QTest::newRow("CaseType, the whole byte") << QByteArray(SIGNAL(signalAnswersCaseType(CaseType)))
                                              << QByteArray(SLOT(takeCaseType(CaseType))) << 255;
    QTest::newRow("MovementStatus") << QByteArray(SIGNAL(drive(MovementStatus)))
                                    << QByteArray(SLOT(takeMovementStatus(MovementStatus))) << 3;
    // A negative value and one above 65535 check that all four bytes, including the sign, survive
    // the copy.
    QTest::newRow("ChargerMovementStatus")
        << QByteArray(SIGNAL(charger(ChargerMovementStatus)))
        << QByteArray(SLOT(takeChargerMovementStatus(ChargerMovementStatus))) << -4;
    QTest::newRow("SipStatus") << QByteArray(SIGNAL(sip(SipStatus)))
                               << QByteArray(SLOT(takeSipStatus(SipStatus))) << 70000;
    QTest::newRow("BatteryState") << QByteArray(SIGNAL(battery(BatteryState)))
                                  << QByteArray(SLOT(takeBatteryState(BatteryState))) << 2;
    QTest::newRow("ChargeState") << QByteArray(SIGNAL(charge(ChargeState)))
                                 << QByteArray(SLOT(takeChargeState(ChargeState))) << 5;
    QTest::newRow("FaceRecognizeStatus")
        << QByteArray(SIGNAL(faces(FaceRecognizeStatus)))
        << QByteArray(SLOT(takeFaceRecognizeStatus(FaceRecognizeStatus))) << 1;
}

void tst_PluginSignals::enumerationsCrossThreads()
{
    QFETCH(QByteArray, signal);
    QFETCH(QByteArray, slot);
    QFETCH(int, value);

    PluginInterface plugin;
    StateSource source;
    auto *sink = new StateSink;
    // Declared before thread, so the worker stops before the sink is deleted.
    std::unique_ptr<StateSink> sinkOwner(sink);
    velkaron::test::ObjectThread thread;
    thread.adopt(sink);

    // By signature text, as a host may connect: the types are looked up by name.
    const bool fromPlugin = signal.contains("signalDrive") || signal.contains("signalAnswers");
    QObject *sender = fromPlugin ? static_cast<QObject *>(&plugin) : &source;
    // A connection by text looks up the types by name. With the sink in another thread, the call
    // is queued.
    QVERIFY(QObject::connect(sender, signal.constData(), sink, slot.constData()));

    const QMetaMethod method = sender->metaObject()->method(
        sender->metaObject()->indexOfSignal(signal.mid(1).constData()));
    QVERIFY(method.isValid());
    // The value as the type stores it: one byte for CaseType, four for the others.
    const qint32 wide = value;
    const quint8 narrow = quint8(value);
    // Passes the value in the type's own width: a quint8 for the one-byte CaseType and a qint32
    // for the others. The invoke call reads exactly that many bytes from the pointer.
    const bool oneByte = QMetaType::sizeOf(method.parameterType(0)) == 1;
    QVERIFY(method.invoke(sender, Qt::DirectConnection,
        QGenericArgument(method.parameterTypes().at(0).constData(),
            oneByte ? static_cast<const void *>(&narrow) : static_cast<const void *>(&wide))));

    // Waits up to ten seconds for the queued call to run in the worker.
    QVERIFY(sink->arrived.tryAcquire(1, 10000));
    // Delivery in the worker thread shows that the value was copied by metatype, not passed
    // directly.
    QCOMPARE(sink->arrivedIn, thread.thread());
    QCOMPARE(sink->values, QList<int> {value});
}

namespace {

// The slot of a virtual operation in the virtual table. In the Itanium C++ ABI, which a host
// compiled with the same toolchain shares, a pointer to a virtual member function holds one
// plus the byte offset of its slot.
template<class Member> qptrdiff slotOf(Member member)
{
    // An Itanium pointer to a member function is two words: a function pointer or slot offset,
    // then an adjustment of this.
    static_assert(sizeof(Member) == 2 * sizeof(qptrdiff), "Itanium member-function pointer");
    qptrdiff raw[2];
    // Copies the bits, since the pointer cannot be cast to integers.
    std::memcpy(raw, &member, sizeof raw);
    // An odd first word marks a virtual function. On 64 bits, a byte offset of 16 is stored as 17,
    // which gives (17 − 1) / 8 = slot 2. A non-virtual function gives −1.
    return raw[0] & 1 ? (raw[0] - 1) / qptrdiff(sizeof(void *)) : -1;
}

// Reaches QObject's last protected virtual operation.
class VirtualTableProbe : public PluginInterface
{
public:
    // Taken through a derived class because disconnectNotify is protected in QObject.
    static qptrdiff lastOfQObject() { return slotOf(&VirtualTableProbe::disconnectNotify); }
};

} // namespace

void tst_PluginSignals::virtualOperationsInOrder()
{
#if !defined(__GXX_ABI_VERSION)
    // GCC and Clang define __GXX_ABI_VERSION when they follow the Itanium ABI; elsewhere slotOf's
    // reading would not hold.
    QSKIP("The virtual table layout is checked for the Itanium C++ ABI only.");
#endif
    using P = PluginInterface;
    // The expected order of declaration. A host indexes the virtual table by slot, so reordering
    // or inserting would call the wrong function.
    const QList<qptrdiff> order {slotOf(&P::createWidget), slotOf(&P::start), slotOf(&P::stop),
        slotOf(&P::callbackLanguage), slotOf(&P::callbackInteraction),
        slotOf(&P::callbackNetworkPing), slotOf(&P::callbackNetworkSignal),
        slotOf(&P::callbackBatteryPercent), slotOf(&P::callbackBatteryVoltage),
        slotOf(&P::callbackBatteryStatus), slotOf(&P::callbackChargeState),
        slotOf(&P::callbackMicLevel), slotOf(&P::callbackSoundLevel), slotOf(&P::callbackJoy),
        slotOf(&P::callbackDriveMode), slotOf(&P::callbackDriveStatus),
        slotOf(&P::callbackDriveChargerStatus), slotOf(&P::callbackFindFrontObstacle),
        slotOf(&P::callbackPeoplePresenceChanged), slotOf(&P::callbackTTSProcess),
        slotOf(&P::callbackASRVariant), slotOf(&P::callbackASRResult),
        slotOf(&P::callbackASRProcess), slotOf(&P::callbackASRSpeech),
        slotOf(&P::callbackAnswerResult), slotOf(&P::callbackFaceGeneral),
        slotOf(&P::callbackFaceInfo), slotOf(&P::callbackFaceRect), slotOf(&P::callbackFaceSpeech),
        slotOf(&P::callbackFaceRecognizeStatus), slotOf(&P::callbackFaceAddStatus),
        slotOf(&P::callbackJoySpeech), slotOf(&P::callbackScriptEnd),
        slotOf(&P::callbackOperatorControl), slotOf(&P::callbackOperatorResponse),
        slotOf(&P::callbackParametersUpdate), slotOf(&P::callbackSipStatus),
        slotOf(&P::callbackSipDtmf), slotOf(&P::closeEvent)};
    // Three lifecycle operations, thirty-five callbacks and closeEvent.
    QCOMPARE(order.size(), 3 + 35 + 1);

    // Right after QObject's own, one after the other, with nothing in between.
    qptrdiff expected = VirtualTableProbe::lastOfQObject() + 1;
    // Each slot must be exactly one past the previous one, starting right after QObject's last.
    for (int i = 0; i < order.size(); ++i, ++expected)
        QCOMPARE(order.at(i), expected);
    // event is QObject's slot, overridden, not a new one.
    QCOMPARE(slotOf(static_cast<bool (P::*)(QEvent *)>(&P::event)),
        slotOf(static_cast<bool (QObject::*)(QEvent *)>(&QObject::event)));

    // Calls through the base class reach a subclass's overrides.
    RecordingPlugin recording;
    // The calls go through a base reference, so only dynamic dispatch can reach RecordingPlugin.
    PluginInterface &base = recording;
    base.createWidget(nullptr);
    base.start();
    base.stop();
    base.callbackLanguage(QStringLiteral("en_US"));
    base.callbackSipDtmf(QStringLiteral("12#"));
    QCloseEvent close;
    // The close event is delivered through event handling, not by a direct call, as the host would
    // deliver it.
    QCoreApplication::sendEvent(&recording, &close);
    QCOMPARE(recording.called,
        (QStringList {
            "createWidget", "start", "stop", "callbackLanguage", "callbackSipDtmf", "closeEvent"}));
}

void tst_PluginSignals::callbacksDoNothing()
{
    PluginInterface plugin;
    QWidget container;
    // The container gives the widget a parent to stay visible to after the callbacks.
    plugin.createWidget(&container);
    QList<std::shared_ptr<QSignalSpy>> spies;
    const QMetaObject &meta = PluginInterface::staticMetaObject;
    // One spy on each of the 62 request signals.
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i)
        spies.append(std::make_shared<QSignalSpy>(&plugin, meta.method(i)));
    // A destroyed count of zero shows that no callback deleted the plugin.
    QSignalSpy destroyed(&plugin, &QObject::destroyed);

    // Every callback is called with sample arguments, including a null AnswerPtr and a null
    // FaceInfoPtr inside a list.
    plugin.callbackLanguage(QStringLiteral("ru_RU"));
    plugin.callbackInteraction(true);
    plugin.callbackNetworkPing(12.5);
    plugin.callbackNetworkSignal(-60);
    plugin.callbackBatteryPercent(5);
    plugin.callbackBatteryVoltage(11.1);
    plugin.callbackBatteryStatus(BatteryState::CRITICAL);
    plugin.callbackChargeState(ChargeState(1));
    plugin.callbackMicLevel(40);
    plugin.callbackSoundLevel(70);
    plugin.callbackJoy({0.5, -0.5}, {1, 0});
    plugin.callbackDriveMode(DriveMode::AUTO);
    plugin.callbackDriveStatus(MovementStatus::FINISH);
    plugin.callbackDriveChargerStatus(ChargerMovementStatus(2));
    plugin.callbackFindFrontObstacle();
    plugin.callbackPeoplePresenceChanged(true);
    plugin.callbackTTSProcess(true, QUuid::createUuid());
    plugin.callbackASRVariant(QUuid::createUuid(), QStringLiteral("hel"));
    plugin.callbackASRResult(QUuid::createUuid(), QStringLiteral("hello"));
    plugin.callbackASRProcess(true);
    plugin.callbackASRSpeech(false);
    plugin.callbackAnswerResult(AnswerPtr::create());
    plugin.callbackAnswerResult(AnswerPtr());
    plugin.callbackFaceGeneral(42);
    plugin.callbackFaceInfo({FaceInfoPtr::create(), FaceInfoPtr()});
    plugin.callbackFaceRect({FaceRectPtr::create()});
    plugin.callbackFaceSpeech(42, true);
    plugin.callbackFaceRecognizeStatus(FaceRecognizeStatus(3));
    plugin.callbackFaceAddStatus(FaceTrainStatus());
    plugin.callbackJoySpeech(true);
    plugin.callbackScriptEnd();
    plugin.callbackOperatorControl(true);
    plugin.callbackOperatorResponse(200);
    plugin.callbackParametersUpdate();
    plugin.callbackSipStatus(SipStatus(4), QStringLiteral("ringing"));
    plugin.callbackSipDtmf(QStringLiteral("5"));

    // No callback may emit a request signal.
    for (const auto &spy : spies)
        QCOMPARE(spy->count(), 0);
    // No callback may start the plugin.
    QVERIFY(!plugin.isStarted());
    QVERIFY(plugin.centralWidget());
    // The widget made by createWidget must survive the callbacks and stay visible within the
    // container.
    QVERIFY(plugin.centralWidget()->isVisibleTo(&container));
    QCOMPARE(destroyed.count(), 0);
}

// Runs the test object's slots, each _data function before its test.
VELKARON_TEST_MAIN(tst_PluginSignals)

#include "tst_pluginsignals.moc"
