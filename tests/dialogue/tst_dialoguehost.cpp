#include "dialoguebench.h"
#include "warningfreetest.h"

#include <QMetaMethod>
#include <QtTest>

#include <vector>

using velkaron::test::DialogueBench;

/*
 * The robot's side of the dialogue module that the dialogue tests and the stand-in host use:
 * every signal reaches it, and the values it returns are a host's.
 */
class tst_DialogueHost : public velkaron::test::WarningFreeTest
{
    Q_OBJECT

private slots:
    void recordsEverySignal();
    void settings();
    void answerTiming_data();
    void answerTiming();
    void replicasAreCopies();
    void speechComesBack_data();
    void speechComesBack();
    void scriptsAndApplications();
    void robotPartsAreWired();
};

// Each signal sent by name with default arguments, as a host connecting by signature would
// see it; this needs every argument type registered, too.
void tst_DialogueHost::recordsEverySignal()
{
    DialogueBench bench;
    const QMetaObject &meta = VelkaronDialogModule::staticMetaObject;
    int signalCount = 0;
    // Starting at methodOffset visits only the module's own methods, not those inherited from
    // QObject.
    for (int index = meta.methodOffset(); index < meta.methodCount(); ++index) {
        const QMetaMethod signal = meta.method(index);
        // Cloned entries are the extra overloads moc adds for default arguments. Skipping them
        // sends and counts each signal once.
        if (signal.methodType() != QMetaMethod::Signal
            || (signal.attributes() & QMetaMethod::Cloned))
            continue;
        ++signalCount;
        // Default values, zero for numbers; reserved, so that the addresses stay.
        std::vector<QVariant> values;
        values.reserve(10);
        // Ten slots, because QMetaMethod::invoke takes at most ten arguments. Slots past the
        // signal's parameter count stay as empty QGenericArguments, which invoke treats as absent.
        QVector<QGenericArgument> arguments(10);
        for (int parameter = 0; parameter < signal.parameterCount(); ++parameter) {
            const int type = signal.parameterType(parameter);
            QVERIFY2(type != QMetaType::UnknownType, signal.methodSignature().constData());
            // QVariant(type, nullptr) builds a default-constructed value of that registered type
            // for the argument to point at.
            values.emplace_back(type, nullptr);
            arguments[parameter] = QGenericArgument(
                signal.parameterTypes().at(parameter).constData(), values.back().data());
        }
        const int returnType = signal.returnType();
        QVERIFY2(returnType != QMetaType::UnknownType, signal.methodSignature().constData());
        // A void signal gets an invalid result. The return argument below then has neither a type
        // name nor a data pointer.
        QVariant result(
            returnType == QMetaType::Void ? QMetaType::UnknownType : returnType, nullptr);
        const QString name = QString::fromLatin1(signal.name());
        // Counting before and after each emission keeps earlier recordings of the same name from
        // affecting the check.
        const int before = bench.host.emissions().count(name);
        QVERIFY(signal.invoke(bench.module.get(), Qt::DirectConnection,
            QGenericReturnArgument(result.isValid() ? signal.typeName() : nullptr,
                result.isValid() ? result.data() : nullptr),
            arguments[0], arguments[1], arguments[2], arguments[3], arguments[4], arguments[5],
            arguments[6], arguments[7], arguments[8], arguments[9]));
        QVERIFY2(
            bench.host.emissions().count(name) == before + 1, signal.methodSignature().constData());
    }
    // 45 is the number of non-cloned signals the module declares, so adding or removing a signal
    // changes it.
    QCOMPARE(signalCount, 45);
}

void tst_DialogueHost::settings()
{
    DialogueBench bench;
    const QString key = QStringLiteral("/dialog/asrMaxFinalCount");
    // With nothing stored for the key, the host returns the default the module passed, here 2. A
    // stored value is returned as is, without conversion to the default's type.
    QCOMPARE(bench.module->signalSysParameter(key, 2), QVariant(2));
    bench.host.setSetting(key, QStringLiteral("three"));
    QCOMPARE(bench.module->signalSysParameter(key, 2), QVariant(QStringLiteral("three")));
    QCOMPARE(bench.module->signalAppParameter(key, 2), QVariant(QStringLiteral("three")));
    bench.host.removeSetting(key);
    // In Invalid mode, an unknown key yields an invalid QVariant instead of the default. The call
    // is still recorded with both the key and the default.
    bench.host.setUnknownSettings(StandinDialogueHost::UnknownSettings::Invalid);
    QVERIFY(!bench.module->signalSysParameter(key, 2).isValid());
    QCOMPARE(
        bench.host.emissions().last(QStringLiteral("signalSysParameter")), (QVariantList {key, 2}));
}

void tst_DialogueHost::answerTiming_data()
{
    QTest::addColumn<int>("timing");
    QTest::addColumn<bool>("inside");
    QTest::addColumn<bool>("later");
    // NextTurn answers after control returns to the event loop, Inside answers during the query
    // itself, and Never does not answer.
    QTest::newRow("next turn") << int(StandinAnswerBase::Timing::NextTurn) << false << true;
    QTest::newRow("inside the query") << int(StandinAnswerBase::Timing::Inside) << true << true;
    QTest::newRow("never") << int(StandinAnswerBase::Timing::Never) << false << false;
}

void tst_DialogueHost::answerTiming()
{
    QFETCH(int, timing);
    QFETCH(bool, inside);
    QFETCH(bool, later);
    DialogueBench bench;
    bench.host.answers().setTiming(StandinAnswerBase::Timing(timing));
    bench.host.answers().addRule(
        QStringLiteral("^нет$"), QStringLiteral("Никогда"), Answer::Source(1));
    bench.host.answers().addRule(
        QStringLiteral("\\bкафе\\b"), QStringLiteral("Налево"), Answer::Source(1));
    bench.module->start();
    bench.module->setInteraction(true);
    // The upper-case word still matches the \b rule, so the rules are checked without regard to
    // case, and only the second rule applies.
    bench.say(QStringLiteral("где КАФЕ"));
    QCOMPARE(bench.spoken().size(), inside ? 1 : 0);
    QTest::qWait(20);
    QCOMPARE(bench.spoken(), later ? QStringList {QStringLiteral("Налево")} : QStringList());
    // Each recorded answer call carries the answer text and its source number.
    const QList<QVariantList> given = bench.host.answers().calls().every(QStringLiteral("answer"));
    QCOMPARE(given.size(), later ? 1 : 0);
    if (later)
        QCOMPARE(given.first(), (QVariantList {QStringLiteral("Налево"), 1}));

    // No rule, no answer.
    bench.say(QStringLiteral("который час"));
    // The wait gives a NextTurn answer time to arrive. The spoken count stays where the first
    // utterance left it.
    QTest::qWait(20);
    QCOMPARE(bench.spoken().size(), later ? 1 : 0);
}

void tst_DialogueHost::replicasAreCopies()
{
    DialogueBench bench;
    const ReplicaPtr stored = DialogueBench::replica(QStringLiteral("Простите"));
    bench.host.answers().setReplica(Replica::Sorry, stored);
    // Editing the returned replica must not touch the stored one. The second call still gets the
    // original text, so each call returns its own copy.
    const ReplicaPtr first
        = bench.module->signalGetReplica(Replica::Sorry, QVariant(), true, false, FaceInfo());
    first->setText(QStringLiteral("изменено"));
    const ReplicaPtr second
        = bench.module->signalGetReplica(Replica::Sorry, QVariant(), true, false, FaceInfo());
    QCOMPARE(second->text(), QStringLiteral("Простите"));
    // No replica is set for Promo, and none for that app replica name, so both calls return null
    // pointers.
    QVERIFY(!bench.module->signalGetReplica(Replica::Promo, QVariant(), true, false, FaceInfo()));
    QVERIFY(!bench.module->signalGetAppReplica(
        QStringLiteral("IAMINMOVE"), QVariant(), false, false, FaceInfo()));
}

void tst_DialogueHost::speechComesBack_data()
{
    QTest::addColumn<bool>("startInside");
    QTest::newRow("start on the next turn") << false;
    QTest::newRow("start inside the request") << true;
}

void tst_DialogueHost::speechComesBack()
{
    QFETCH(bool, startInside);
    DialogueBench bench;
    // With startInside, the speech part reports speaking during the request itself. Otherwise the
    // module sees it only on a later turn, which QTRY_VERIFY waits for.
    bench.host.speech().setStartInside(startInside);
    bench.module->speakThis(QStringLiteral("Здравствуйте"));
    QCOMPARE(bench.module->isSpeaking(), startInside);
    QTRY_VERIFY(bench.host.speech().isSpeaking());
    QVERIFY(bench.module->isSpeaking());
    // Finishing on the host ends the module's speaking at once, with no event-loop turn in
    // between.
    bench.host.speech().finishSpeech();
    QVERIFY(!bench.module->isSpeaking());
}

void tst_DialogueHost::scriptsAndApplications()
{
    DialogueBench bench;
    // A script with no properties set gives an empty list.
    QVERIFY(bench.module->signalScriptStart(QStringLiteral("talk1")).isEmpty());
    bench.host.scripts().setProperties(QStringLiteral("talk1"), {QStringLiteral("play")});
    QCOMPARE(bench.module->signalScriptStart(QStringLiteral("talk1")),
        QStringList {QStringLiteral("play")});
    // A start succeeds only for names in the host's application list, so it fails before the list
    // is set and for any unlisted name.
    QVERIFY(!bench.module->signalStartApp(QStringLiteral("sample"), {}));
    bench.host.setApplications(DialogueBench::applications({QStringLiteral("sample")}));
    QVERIFY(bench.module->signalStartApp(QStringLiteral("sample"), {}));
    QVERIFY(!bench.module->signalStartApp(QStringLiteral("org.velkaron.photo"), {}));
}

// The interaction service, the script runner and the speech service reach the module and
// take its requests.
void tst_DialogueHost::robotPartsAreWired()
{
    DialogueBench bench;
    bench.host.scripts().setProperties(QStringLiteral("wave"), {QStringLiteral("hand")});
    // The interaction part's update puts the module into interaction. The module's own
    // updateInteractions then makes the second update call counted below.
    bench.host.interaction().update();
    QVERIFY(bench.state().in_interaction);
    emit bench.module->updateInteractions();
    QCOMPARE(bench.host.interaction().calls().count(QStringLiteral("update")), 2);

    QString text;
    QVERIFY(bench.module->startActionScript(QStringLiteral("wave"), text));
    QVERIFY(bench.host.scripts().isRunning());
    bench.host.scripts().finishScript();
    // Ending the script on the host clears the module's running flag. Cancelling through the
    // module stops a script that is still running.
    QVERIFY(!bench.module->isScriptRunned());
    QVERIFY(bench.module->startActionScript(QStringLiteral("wave"), text));
    emit bench.module->signalScriptCancel();
    QVERIFY(!bench.host.scripts().isRunning());

    // finishInteractions reaches the interaction part, which leaves interaction and takes the
    // module out of it too.
    emit bench.module->finishInteractions();
    QCOMPARE(bench.host.interaction().state(), IInteractionService::State::NonInteraction);
    QVERIFY(!bench.state().in_interaction);
}

QTEST_MAIN(tst_DialogueHost)

#include "tst_dialoguehost.moc"
