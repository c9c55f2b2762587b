#include "dispenserproxy.h"
#include "iasrservice.h"
#include "idispenser.h"
#include "iinteractionservice.h"
#include "iinterviewservice.h"
#include "ijoystick.h"
#include "ikeyboard.h"
#include "imacrosreplacer.h"
#include "interviewitem.h"
#include "ipaymentterminal.h"
#include "iprinter.h"
#include "ireader.h"
#include "iscanner.h"
#include "ittsservice.h"
#include "iusersdatabase.h"
#include "keyboardproxy.h"
#include "printerproxy.h"
#include "standindispenser.h"
#include "standinjoystick.h"
#include "standinkeyboard.h"
#include "standinpaymentterminal.h"
#include "standinprinter.h"
#include "standinreader.h"
#include "standinscanner.h"

#include <QMetaEnum>
#include <QMetaMethod>
#include <QSignalSpy>
#include <QtTest>

#include <functional>
#include <memory>

using DeviceFactory = std::function<IDevice *()>;
// Both types travel through QTest data columns, which need them declared as metatypes.
Q_DECLARE_METATYPE(DeviceFactory)
Q_DECLARE_METATYPE(const QMetaObject *)

// A host's own device, derived from a ready implementation rather than from the interface.
class HostPrinter : public StandinPrinter
{
    Q_OBJECT
};

// A keyboard that supplies only what the interface leaves pure.
class MinimalKeyboard : public IKeyboard
{
    Q_OBJECT

public:
    // Only isVisible and toggle are overridden, so every other keyboard call runs the interface's
    // own body.
    bool isVisible() const override { return visible; }
    // Records each requested state, then stores it, so isVisible follows the last toggle.
    void toggle(const bool &state) override { toggles.append(state), visible = state; }

    bool visible = false;
    QList<bool> toggles;
};

// A speech service that supplies only what the interface leaves pure.
class MinimalSpeech : public ITTSService
{
    Q_OBJECT

public:
    // Records the text and returns a fresh id, so the test can see which text reached the override
    // from any start overload.
    QUuid start(const QString &text, const bool &, const bool &, const ID &, const Replica::Type &,
        const bool &) override
    {
        texts.append(text);
        return QUuid::createUuid();
    }
    void cancel() override { }
    void continue_speech() override { }

    QStringList texts;
};

class TestContracts : public QObject
{
    Q_OBJECT

private slots:
    void recognisedByInterfaceName_data();
    void recognisedByInterfaceName();
    void signatures_data();
    void signatures();
    void keyboardDefaultBodies();
    void dispenserCodesArePublished();
    void properties();
    void printerReportsPaperConditions_data();
    void printerReportsPaperConditions();
    void speechDefaultBodies();
    void interactionEnumerations();
    void interviewItem();
};

// The names a device is probed with; for each device only its own name may match.
static const QByteArrayList interfaceNames = {
    "IKeyboard", "IJoystick", "IPrinter", "IPaymentTerminal", "IReader", "IDispenser", "IScanner"};

void TestContracts::recognisedByInterfaceName_data()
{
    QTest::addColumn<DeviceFactory>("create");
    QTest::addColumn<QByteArray>("interfaceName");

    QTest::newRow("subclass of a printer")
        << DeviceFactory([] { return new HostPrinter; }) << QByteArray("IPrinter");
    // Proxies must be recognised by the interface they forward to.
    QTest::newRow("printer proxy")
        << DeviceFactory([] { return new PrinterProxy; }) << QByteArray("IPrinter");
    QTest::newRow("keyboard proxy")
        << DeviceFactory([] { return new KeyboardProxy; }) << QByteArray("IKeyboard");
    QTest::newRow("dispenser proxy")
        << DeviceFactory([] { return new DispenserProxy; }) << QByteArray("IDispenser");
    QTest::newRow("keyboard") << DeviceFactory([] { return new StandinKeyboard; })
                              << QByteArray("IKeyboard");
    QTest::newRow("joystick") << DeviceFactory([] { return new StandinJoystick; })
                              << QByteArray("IJoystick");
    QTest::newRow("payment terminal") << DeviceFactory([] { return new StandinPaymentTerminal; })
                                      << QByteArray("IPaymentTerminal");
    QTest::newRow("reader") << DeviceFactory([] { return new StandinReader; })
                            << QByteArray("IReader");
    QTest::newRow("dispenser") << DeviceFactory([] { return new StandinDispenser; })
                               << QByteArray("IDispenser");
    QTest::newRow("scanner") << DeviceFactory([] { return new StandinScanner; })
                             << QByteArray("IScanner");
}

// The plugin finds out what a registered device is by asking for each interface name in turn.
void TestContracts::recognisedByInterfaceName()
{
    QFETCH(DeviceFactory, create);
    QFETCH(QByteArray, interfaceName);

    // The shared pointer deletes the factory's device when the row ends.
    const QSharedPointer<IDevice> device(create());
    for (const QByteArray &name : interfaceNames)
        QCOMPARE(device->qt_metacast(name.constData()) != nullptr, name == interfaceName);
    QVERIFY(device->qt_metacast("IDevice"));
    // The cast must return the device's own address, so a host can use the pointer it gets back
    // directly.
    QCOMPARE(device->qt_metacast(interfaceName.constData()), static_cast<void *>(device.data()));
}

void TestContracts::signatures_data()
{
    QTest::addColumn<const QMetaObject *>("metaObject");
    QTest::addColumn<QByteArray>("signature");
    QTest::addColumn<int>("methodType");
    QTest::addColumn<QByteArray>("returnType");

    // Plain ints, because the table column stores the method type as an int.
    const int Signal = QMetaMethod::Signal;
    const int Slot = QMetaMethod::Slot;
    struct Row
    {
        const QMetaObject *metaObject;
        const char *signature;
        int methodType;
        const char *returnType;
    };
    // Hosts connect by these texts; a changed spelling compiles and fails only at run time.
    const Row rows[] = {
        {&IScanner::staticMetaObject, "startScan(double)", Slot, "bool"},
        {&IScanner::staticMetaObject, "setMode(uint8_t)", Slot, "void"},
        {&IScanner::staticMetaObject, "setBrightness(int8_t)", Slot, "void"},
        {&IScanner::staticMetaObject, "setResolution(uint16_t)", Slot, "void"},
        {&IScanner::staticMetaObject, "signalProgress(double)", Signal, "void"},
        {&IScanner::staticMetaObject, "signalState(ScannerState)", Signal, "void"},
        {&IScanner::staticMetaObject, "signalFinish(QMap<QString,QString>)", Signal, "void"},
        {&IScanner::staticMetaObject, "signalError(int,QString)", Signal, "void"},
        {&IPrinter::staticMetaObject, "startPrint(QString)", Slot, "bool"},
        {&IPrinter::staticMetaObject, "signalState(PrinterState)", Signal, "void"},
        {&IPrinter::staticMetaObject, "signalError(int,QString)", Signal, "void"},
        {&IPrinter::staticMetaObject, "signalFinish()", Signal, "void"},
        {&IPaymentTerminal::staticMetaObject, "sale(payment::Sale)", Slot, "bool"},
        {&IPaymentTerminal::staticMetaObject, "refund(payment::Sale)", Slot, "bool"},
        {&IPaymentTerminal::staticMetaObject, "openSession()", Slot, "void"},
        {&IPaymentTerminal::staticMetaObject, "reportX()", Slot, "void"},
        {&IPaymentTerminal::staticMetaObject, "reportZ()", Slot, "void"},
        {&IPaymentTerminal::staticMetaObject, "stateChanged()", Signal, "void"},
        {&IPaymentTerminal::staticMetaObject, "paperAvailability(bool)", Signal, "void"},
        {&IPaymentTerminal::staticMetaObject, "error(int)", Signal, "void"},
        {&IPaymentTerminal::staticMetaObject, "finish()", Signal, "void"},
        {&IDispenser::staticMetaObject, "reset()", Slot, "void"},
        {&IDispenser::staticMetaObject, "dispenseCard(uchar)", Slot, "void"},
        {&IDispenser::staticMetaObject, "captureCard()", Slot, "void"},
        {&IDispenser::staticMetaObject, "statusChanged(ushort)", Signal, "void"},
        {&IKeyboard::staticMetaObject, "show()", Slot, "void"},
        {&IKeyboard::staticMetaObject, "hide()", Slot, "void"},
        {&IKeyboard::staticMetaObject, "toggle(bool)", Slot, "void"},
        {&IKeyboard::staticMetaObject, "visibleChanged()", Signal, "void"},
        {&IKeyboard::staticMetaObject, "keyPressed(int)", Signal, "void"},
        {&IJoystick::staticMetaObject, "signalValues(QVector<double>,QVector<qint32>)", Signal,
            "void"},
        {&IReader::staticMetaObject, "result(QString)", Signal, "void"},
        {&IReader::staticMetaObject, "error(int,QString)", Signal, "void"},
        {&ITTSService::staticMetaObject, "start(QString,bool,bool,ID,Replica::Type,bool)", Slot,
            "QUuid"},
        {&ITTSService::staticMetaObject, "start(QString,bool,bool,ID,Replica::Type)", Slot,
            "QUuid"},
        {&ITTSService::staticMetaObject, "start(QString)", Slot, "QUuid"},
        {&ITTSService::staticMetaObject, "cancel()", Slot, "void"},
        {&ITTSService::staticMetaObject, "continue_speech()", Slot, "void"},
        {&ITTSService::staticMetaObject, "test()", Slot, "void"},
        {&ITTSService::staticMetaObject, "process(QUuid,bool)", Signal, "void"},
        {&ITTSService::staticMetaObject, "process(QString,bool)", Signal, "void"},
        {&IASRService::staticMetaObject, "process(bool)", Slot, "void"},
        {&IASRService::staticMetaObject, "state(bool)", Signal, "void"},
        {&IASRService::staticMetaObject, "result(ASRResult)", Signal, "void"},
        {&IInteractionService::staticMetaObject, "update()", Slot, "void"},
        {&IInteractionService::staticMetaObject, "finish()", Slot, "void"},
        {&IInteractionService::staticMetaObject, "stateChanged(State)", Signal, "void"},
        {&IInteractionService::staticMetaObject, "started(Interaction::Reason)", Signal, "void"},
        {&IInteractionService::staticMetaObject, "finished()", Signal, "void"},
    };
    // Rows are named "Class::signature", so a failure names the member it concerns.
    for (const Row &row : rows) {
        QTest::addRow("%s::%s", row.metaObject->className(), row.signature)
            << row.metaObject << QByteArray(row.signature) << row.methodType
            << QByteArray(row.returnType);
    }
}

void TestContracts::signatures()
{
    QFETCH(const QMetaObject *, metaObject);
    QFETCH(QByteArray, signature);
    QFETCH(int, methodType);
    QFETCH(QByteArray, returnType);

    // indexOfMethod matches the exact normalized text; a missing member gives -1, which fails the
    // next check.
    const int index = metaObject->indexOfMethod(signature.constData());
    // An index below methodOffset belongs to a base class, so the member must be declared by this
    // interface itself.
    QVERIFY2(index >= metaObject->methodOffset(), "not declared by this interface");
    const QMetaMethod method = metaObject->method(index);
    QCOMPARE(int(method.methodType()), methodType);
    QCOMPARE(QByteArray(method.typeName()), returnType);
}

// The interface's own locale, setLocale, show and hide bodies are checked through a keyboard that
// supplies only the pure members.
void TestContracts::keyboardDefaultBodies()
{
    MinimalKeyboard keyboard;
    IKeyboard &asInterface = keyboard;

    // The default locale is empty, and the default setLocale stores nothing.
    QCOMPARE(asInterface.locale(), QString());
    asInterface.setLocale(QStringLiteral("ru"));
    QCOMPARE(asInterface.locale(), QString());

    // show and hide reach toggle with true and false; the show invoked by name adds a third true,
    // giving the recorded list.
    asInterface.show();
    QVERIFY(keyboard.isVisible());
    asInterface.hide();
    // Reached by name, as a host connecting by signature would.
    QVERIFY(QMetaObject::invokeMethod(&keyboard, "show"));
    QCOMPARE(keyboard.toggles, (QList<bool> {true, false, true}));
}

// The Code enum must be published to the meta-object under IDispenser with these sixteen
// single-bit values, one per bit of a 16-bit word, and no other keys.
void TestContracts::dispenserCodesArePublished()
{
    const QMetaEnum codes = QMetaEnum::fromType<IDispenser::Code>();
    QCOMPARE(codes.name(), "Code");
    QCOMPARE(codes.scope(), "IDispenser");
    const QList<QPair<const char *, int>> table = {
        {"NotConnected", 0x8000},
        {"CommunicationTimeout", 0x4000},
        {"SensorInvalid", 0x2000},
        {"CardBinFull", 0x1000},
        {"CardDispensing", 0x800},
        {"CardCapturing", 0x400},
        {"CardDispenseError", 0x200},
        {"CardCaptureError", 0x100},
        {"NoCapture", 0x80},
        {"CardOverlapped", 0x40},
        {"CardJam", 0x20},
        {"CardPreEmpty", 0x10},
        {"CardEmpty", 0x8},
        {"DispSensor", 0x4},
        {"CaptSensor2", 0x2},
        {"CaptSensor1", 0x1},
    };
    QCOMPARE(codes.keyCount(), table.size());
    for (const auto &entry : table)
        QCOMPARE(codes.keyToValue(entry.first), entry.second);

    // A status word combines flags; the dispenser hands it on whole.
    StandinDispenser dispenser;
    QSignalSpy changed(&dispenser, &IDispenser::statusChanged);
    // CardDispenseError (0x200) with DispSensor (0x4) combines to 0x204, which both the signal and
    // status() must carry.
    dispenser.changeStatus(IDispenser::CardDispenseError | IDispenser::DispSensor);
    QCOMPARE(changed.takeFirst().at(0).value<ushort>(), ushort(0x204));
    QCOMPARE(dispenser.status(), ushort(0x204));
}

void TestContracts::properties()
{
    StandinPaymentTerminal terminal;
    terminal.setState(payment::State(7));
    const QMetaProperty state
        = terminal.metaObject()->property(terminal.metaObject()->indexOfProperty("state"));
    QVERIFY(!state.isWritable());
    QCOMPARE(state.notifySignal().methodSignature(), QByteArray("stateChanged()"));
    QCOMPARE(terminal.property("state").value<payment::State>(), payment::State(7));
    QCOMPARE(terminal.calls().count(QStringLiteral("state")), 1);

    StandinJoystick joystick;
    // Writing and then reading enabled by name must call setEnabled and isEnabled, in that order.
    QVERIFY(joystick.setProperty("enabled", false));
    QCOMPARE(joystick.property("enabled"), QVariant(false));
    QCOMPARE(joystick.calls().operations(), (QStringList {"setEnabled", "isEnabled"}));
}

void TestContracts::printerReportsPaperConditions_data()
{
    QTest::addColumn<int>("code");
    QTest::newRow("out of paper") << 1;
    QTest::newRow("paper low") << 2;
    QTest::newRow("general fault") << 9;
}

// The print handlers keep the last error code and read it once the state becomes Error, so the
// code must arrive before the state.
void TestContracts::printerReportsPaperConditions()
{
    QFETCH(int, code);
    StandinPrinter printer;
    QList<QString> order;
    connect(&printer, &IPrinter::signalError, this, [&](const int &errorCode, const QString &) {
        order.append(QStringLiteral("error %1").arg(errorCode));
    });
    connect(&printer, &IPrinter::signalState, this, [&](const PrinterState &state) {
        order.append(QStringLiteral("state %1").arg(int(state)));
    });

    // reportError must emit signalError before signalState; state 2 is what the later check shows
    // as PrinterState::Error.
    printer.reportError(code, QStringLiteral("fault"));
    QCOMPARE(
        order, (QList<QString> {QStringLiteral("error %1").arg(code), QStringLiteral("state 2")}));
    QCOMPARE(printer.state(), PrinterState::Error);
    QCOMPARE(printer.error(), code);
    QCOMPARE(printer.errorString(), QStringLiteral("fault"));
}

// MinimalSpeech supplies only start, cancel and continue_speech, so the setters, setDefaults and
// test run the interface's bodies, which store nothing: voice stays empty, rate and pitch stay 0.
void TestContracts::speechDefaultBodies()
{
    MinimalSpeech speech;
    ITTSService &service = speech;
    service.setVoice(QStringLiteral("anna"));
    service.setRate(80);
    service.setPitch(40);
    service.setDefaults();
    service.test();
    QCOMPARE(service.voice(), QString());
    QCOMPARE(service.rate(), 0);
    QCOMPARE(service.pitch(), 0);

    // The properties go through the same operations and have no notify signal.
    QVERIFY(speech.setProperty("rate", 55));
    // The write by name is accepted, yet the value still reads back as 0.
    QCOMPARE(speech.property("rate"), QVariant(0));
    QCOMPARE(speech.property("voice"), QVariant(QString()));
    const QMetaObject &meta = ITTSService::staticMetaObject;
    for (const char *name : {"voice", "rate", "pitch"}) {
        const QMetaProperty property = meta.property(meta.indexOfProperty(name));
        QVERIFY2(property.isWritable() && !property.hasNotifySignal(), name);
    }

    // The defaults of the arguments, in C++ as through the meta-object.
    QVERIFY(!service.start(QStringLiteral("Здравствуйте")).isNull());
    QCOMPARE(speech.texts, QStringList {QStringLiteral("Здравствуйте")});
}

// The numeric values of Reason, Filter and the service's State must stay as listed with no extra
// keys; User sits apart at 100.
void TestContracts::interactionEnumerations()
{
    const QMetaEnum reason = QMetaEnum::fromType<Interaction::Reason>();
    QCOMPARE(reason.keyToValue("HumanSpeech"), 0);
    QCOMPARE(reason.keyToValue("HumanFace"), 1);
    QCOMPARE(reason.keyToValue("GUIClick"), 2);
    QCOMPARE(reason.keyToValue("User"), 100);
    QCOMPARE(reason.keyCount(), 4);

    const QMetaEnum filter = QMetaEnum::fromType<Interaction::Filter>();
    QCOMPARE(filter.keyToValue("Start"), 0);
    QCOMPARE(filter.keyToValue("Update"), 1);
    QCOMPARE(filter.keyToValue("Both"), 2);
    QCOMPARE(filter.keyCount(), 3);

    const QMetaEnum state = QMetaEnum::fromType<IInteractionService::State>();
    // The service's State must be a scoped enum.
    QVERIFY(state.isScoped());
    QCOMPARE(state.keyToValue("NonInteraction"), 0);
    QCOMPARE(state.keyToValue("Interaction"), 1);
    QCOMPARE(state.keyCount(), 2);
}

void TestContracts::interviewItem()
{
    static_assert(
        !std::is_copy_constructible_v<InterviewItem> && !std::is_copy_assignable_v<InterviewItem>,
        "an interview item is shared, never copied");
    // A fresh item has an empty user, a null question, an empty answer, and an invalid time and
    // extra data.
    const auto item = InterviewItemPtr::create();
    QVERIFY(item->user().isEmpty());
    QVERIFY(item->question().isNull());
    QCOMPARE(item->answer(), QString());
    QVERIFY(!item->dateTime().isValid());
    QVERIFY(!item->extraData().isValid());

    // The question stays the replica it was given; the user is a copy.
    const auto question = ReplicaPtr::create();
    item->setQuestion(question);
    // Editing the replica after setQuestion shows through the item, since the item keeps the same
    // pointer.
    question->setText(QStringLiteral("Как вам у нас?"));
    QCOMPARE(item->question().data(), question.data());
    QCOMPARE(item->question()->text(), QStringLiteral("Как вам у нас?"));

    UserData user;
    user.setName(QStringLiteral("Анна"));
    // Renaming the local user afterwards leaves the item's copy as it was, and the stored name
    // reads back in capitals.
    item->setUser(user);
    user.setName(QStringLiteral("Ольга"));
    QCOMPARE(item->user().name(), QStringLiteral("АННА"));

    item->setAnswer(QStringLiteral("Хорошо"));
    item->setDateTime(QDateTime(QDate(2024, 5, 1), QTime(12, 0)));
    item->setExtraData(QByteArray("extra"));
    QCOMPARE(item->answer(), QStringLiteral("Хорошо"));
    QCOMPARE(item->dateTime(), QDateTime(QDate(2024, 5, 1), QTime(12, 0)));
    QCOMPARE(item->extraData(), QVariant(QByteArray("extra")));
}

QTEST_MAIN(TestContracts)
#include "tst_contracts.moc"
