/*
 * Tests the standin implementations of the printer, keyboard, speech recognition, interaction,
 * text-to-speech, script runner, users database and macro replacer interfaces. Each standin
 * records the calls made to it, which the tests query through calls() by operation name. Setters
 * such as setPrintResult, setFailing, setSpeechDuration and setDuration decide ahead of time how a
 * standin will answer. CountingFilter shows which filter list the interaction service consults,
 * and facesOfType and visitor build the observations and user records the tests pass in. Speech,
 * scripts and interaction timeouts advance from the event loop, so those tests wait with QTRY_
 * macros or qWait.
 */
#include "faceinfo.h"
#include "interactionfacefilter.h"
#include "interactionspeechfilter.h"
#include "objectthread.h"
#include "standinasrservice.h"
#include "standininteractionservice.h"
#include "standinkeyboard.h"
#include "standinmacrosreplacer.h"
#include "standinprinter.h"
#include "standinscriptrunner.h"
#include "standinttsservice.h"
#include "standinusersdatabase.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

// A filter that passes what it is told to and counts how often it was asked.
class CountingFilter : public InteractionFilter
{
    Q_OBJECT

public:
    // reason is a member inherited from InteractionFilter, so it is assigned in the body rather
    // than in the initializer list.
    CountingFilter(Interaction::Reason kind, bool passes)
        : passes(passes)
    {
        reason = kind;
    }
    // The clone copies the kind and the fixed answer, but starts its own count at zero.
    InteractionFilter *clone() const override { return new CountingFilter(reason, passes); }
    // Both arguments are ignored. Every call is counted and gets the same answer.
    bool check(const QVariant &, const QVariant &) override
    {
        ++asked;
        return passes;
    }

    bool passes;
    int asked = 0;
};

// Wraps one face of the given type in a QVariant holding a vector, which is the form the HumanFace
// checks in interactionServiceUsesItsFilters pass to the service.
static QVariant facesOfType(FaceInfo::Type type)
{
    auto face = FaceInfoPtr::create();
    face->setType(type);
    return QVariant::fromValue(QVector<FaceInfoPtr> {face});
}

// Builds a user whose face carries the id and the base type. StandinUsersDatabase keys users by
// that id, and deleteUser also compares the type.
static UserData visitor(
    qint64 faceId, const QString &name, FaceInfo::Type type = FaceInfo::GeneralBase)
{
    FaceInfo face;
    face.setId(faceId);
    face.setType(type);
    UserData user;
    user.setInfo(face);
    user.setName(name);
    return user;
}

class TestStandins : public QObject
{
    Q_OBJECT

private slots:
    void reactionsRunInTheStandinsThread();
    void printerKeepsWhatItPrinted();
    void keyboardAndRecognitionReportChangesOnly();
    void interactionServiceUsesItsFilters();
    void interactionServiceFilterLists();
    void interactionEndsAfterTimeout();
    void speechJobsBeginLaterAndEnd();
    void speechQueuesOrCuts();
    void speechBeginsInsideStart();
    void scriptsRefuseStartAndEnd();
    void usersDatabase();
    void macrosReplacer_data();
    void macrosReplacer();
};

void TestStandins::reactionsRunInTheStandinsThread()
{
    // The printer lives in a thread of its own, and reactions to its calls run in that thread,
    // which the comparison with printer.thread() confirms.
    velkaron::test::InThread<StandinPrinter> printer;
    QThread *reactedIn = nullptr;
    printer->calls().onCall(QStringLiteral("startPrint"), [&](const QVariantList &arguments) {
        reactedIn = QThread::currentThread();
        // A reaction may change the answer of the call it reacts to.
        printer->setPrintResult(arguments.value(0).toString() != QLatin1String("bad.png"));
    });

    bool printed = true;
    // The blocking queued call waits for the printer's thread to return the answer. The reaction
    // has already changed that answer by then, so "bad.png" prints as false.
    QMetaObject::invokeMethod(printer.get(), "startPrint", Qt::BlockingQueuedConnection,
        Q_RETURN_ARG(bool, printed), Q_ARG(QString, QStringLiteral("bad.png")));
    QVERIFY(!printed);
    QCOMPARE(reactedIn, printer.thread());
    QCOMPARE(printer->calls().every(QStringLiteral("startPrint")),
        (QList<QVariantList> {{QStringLiteral("bad.png")}}));
    // An operation that was never called gives an empty argument list from last() and a count of
    // 0.
    QCOMPARE(printer->calls().last(QStringLiteral("connected")), QVariantList());
    QCOMPARE(printer->calls().count(QStringLiteral("connected")), 0);
}

void TestStandins::printerKeepsWhatItPrinted()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString ticket = folder.filePath(QStringLiteral("ticket.html"));
    StandinPrinter printer;
    // The same path is written twice, and each write happens before its print. printedContents
    // holds both texts, so the printer keeps a file's contents at print time, not the path.
    for (const QByteArray &content : {QByteArray("<p>first</p>"), QByteArray("<p>second</p>")}) {
        QFile file(ticket);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        QVERIFY(printer.startPrint(ticket));
    }
    // A file that cannot be read is kept as empty; the answer is still the one set.
    QVERIFY(printer.startPrint(folder.filePath(QStringLiteral("missing.png"))));
    QCOMPARE(printer.printedContents(),
        (QByteArrayList {"<p>first</p>", "<p>second</p>", QByteArray()}));
}

void TestStandins::keyboardAndRecognitionReportChangesOnly()
{
    StandinKeyboard keyboard;
    QSignalSpy visible(&keyboard, &IKeyboard::visibleChanged);
    // The second show() changes nothing and emits no signal, but it is still recorded. Each call
    // is listed with a following "toggle" entry.
    keyboard.show();
    keyboard.show();
    keyboard.hide();
    QCOMPARE(visible.count(), 2);
    QCOMPARE(keyboard.calls().operations(),
        (QStringList {"show", "toggle", "show", "toggle", "hide", "toggle"}));

    StandinASRService recognition;
    QSignalSpy state(&recognition, &IASRService::state);
    // The state signal fires only on a change: true, true, false gives two emissions.
    recognition.process(true);
    recognition.process(true);
    recognition.process(false);
    QCOMPARE(state, (QList<QVariantList> {{true}, {false}}));
}

void TestStandins::interactionServiceUsesItsFilters()
{
    StandinInteractionService service;
    // The face filter is on the Start list and the counting filter is on the Update list.
    InteractionFaceFilter faces(InteractionFaceFilter::All);
    CountingFilter keepGoing(Interaction::HumanSpeech, true);
    service.addFilter(Interaction::Start, &faces);
    service.addFilter(Interaction::Update, &keepGoing);
    QSignalSpy started(&service, &IInteractionService::started);
    QSignalSpy finished(&service, &IInteractionService::finished);

    // Speech does not start anything here: the Start list has no speech filter.
    service.check(Interaction::HumanSpeech, QVariant());
    QCOMPARE(keepGoing.asked, 0);
    // A first observation with no face starts nothing. The following UnknownFace observation
    // differs from it, and that starts the interaction.
    service.check(Interaction::HumanFace, facesOfType(FaceInfo::NoFace));
    QCOMPARE(started.count(), 0);
    // The face filter compares with the previous face observation.
    service.check(Interaction::HumanFace, facesOfType(FaceInfo::UnknownFace));
    QCOMPARE(started, (QList<QVariantList> {{QVariant::fromValue(Interaction::HumanFace)}}));
    QCOMPARE(service.state(), IInteractionService::State::Interaction);

    // During an interaction, speech is checked against the Update list, so the counting filter is
    // now consulted once.
    service.check(Interaction::HumanSpeech, QVariant());
    QCOMPARE(keepGoing.asked, 1);
    service.finish();
    // Finishing an interaction that has already finished emits nothing more.
    service.finish();
    QCOMPARE(finished.count(), 1);
    QCOMPARE(service.state(), IInteractionService::State::NonInteraction);

    // update() starts an interaction as a user event.
    service.update();
    QCOMPARE(started.count(), 2);
    QCOMPARE(started.at(1).at(0).value<Interaction::Reason>(), Interaction::User);
}

void TestStandins::interactionServiceFilterLists()
{
    StandinInteractionService service;
    CountingFilter start(Interaction::GUIClick, true);
    CountingFilter update(Interaction::GUIClick, true);
    // This filter is allocated on the heap so that the test can delete it while the service still
    // holds it.
    auto *both = new CountingFilter(Interaction::User, true);
    service.addFilter(Interaction::Start, &start);
    service.addFilter(Interaction::Update, &update);
    // Both places the filter on the Start and Update lists, after the filters already there.
    // filters(Both) lists each filter only once.
    service.addFilter(Interaction::Both, both);
    QCOMPARE(service.filters(Interaction::Start), (QList<InteractionFilter *> {&start, both}));
    QCOMPARE(service.filters(Interaction::Update), (QList<InteractionFilter *> {&update, both}));
    QCOMPARE(
        service.filters(Interaction::Both), (QList<InteractionFilter *> {&start, both, &update}));

    // A filter deleted by its owner leaves the lists.
    delete both;
    QCOMPARE(service.filters(Interaction::Both), (QList<InteractionFilter *> {&start, &update}));
    // Resetting Start empties only the Start list. The update filter stays on its own list.
    service.resetAllFilters(Interaction::Start);
    QCOMPARE(service.filters(Interaction::Both), (QList<InteractionFilter *> {&update}));
    service.resetAllFilters(Interaction::Both);
    QVERIFY(service.filters(Interaction::Both).isEmpty());
}

void TestStandins::interactionEndsAfterTimeout()
{
    StandinInteractionService service;
    QSignalSpy finished(&service, &IInteractionService::finished);
    // After 50 ms with no update, the service ends the interaction through its own finish(), which
    // is recorded like a call from outside.
    service.setTimeout(50);
    QCOMPARE(service.timeout(), 50);
    service.update();
    QVERIFY(finished.wait(5000));
    QCOMPARE(service.state(), IInteractionService::State::NonInteraction);
    QCOMPARE(service.calls().count(QStringLiteral("finish")), 1);
}

void TestStandins::speechJobsBeginLaterAndEnd()
{
    StandinTTSService tts;
    using JobProcess = void (ITTSService::*)(const QUuid &, const bool &);
    QSignalSpy jobs(&tts, JobProcess(&ITTSService::process));

    // The caller knows the job id before anything is reported about it.
    const QUuid first = tts.start(QStringLiteral("один"));
    QVERIFY(jobs.isEmpty());
    QVERIFY(!tts.isSpeaking());
    QTRY_VERIFY(tts.isSpeaking());
    // A new job ends the one still speaking.
    const QUuid second = tts.start(QStringLiteral("два"));
    // Starting a second job reports the first job's end at once, but the second job's begin is not
    // reported yet.
    QCOMPARE(jobs, (QList<QVariantList> {{first, true}, {first, false}}));
    tts.finishSpeech();
    // Finishing a job that had not begun reports both its begin and its end.
    QCOMPARE(jobs.mid(2), (QList<QVariantList> {{second, true}, {second, false}}));
    QVERIFY(tts.currentJob().isNull());

    // With zero duration, a job begins and ends on its own from the event loop, which brings the
    // report count to 6.
    tts.setSpeechDuration(0);
    const QUuid third = tts.start(QStringLiteral("три"));
    QTRY_COMPARE(jobs.count(), 6);
    QCOMPARE(jobs.last(), (QVariantList {third, false}));

    tts.setFailing(true);
    // When failing, start returns a null id and reports nothing, but the call is still recorded,
    // so the start count reaches 4.
    QVERIFY(tts.start(QStringLiteral("четыре")).isNull());
    QTest::qWait(20);
    QCOMPARE(jobs.count(), 6);
    QCOMPARE(tts.calls().count(QStringLiteral("start")), 4);
}

// Every job the caller got an id for ends, in the order the jobs were asked for.
void TestStandins::speechQueuesOrCuts()
{
    StandinTTSService tts;
    using JobProcess = void (ITTSService::*)(const QUuid &, const bool &);
    QSignalSpy jobs(&tts, JobProcess(&ITTSService::process));

    // With false, a job waits behind the current one. The first job becomes current at once, even
    // before it begins speaking.
    const QUuid first = tts.start(QStringLiteral("один"), false);
    const QUuid second = tts.start(QStringLiteral("два"), false);
    const QUuid third = tts.start(QStringLiteral("три"), false);
    QCOMPARE(tts.currentJob(), first);
    QCOMPARE(tts.queuedJobs(), (QList<QUuid> {second, third}));
    QTRY_VERIFY(tts.isSpeaking());
    tts.finishSpeech();
    // Finishing the first job makes the second current. Its begin follows from the event loop as
    // the third report.
    QCOMPARE(tts.currentJob(), second);
    QTRY_COMPARE(jobs.count(), 3);
    QCOMPARE(jobs.last(), (QVariantList {second, true}));

    // Cutting ends the speaking job and drops the queued one, which never began.
    const QUuid cutting = tts.start(QStringLiteral("стоп"), true);
    // The queued third job never began, so only its end is reported.
    QCOMPARE(jobs.mid(3), (QList<QVariantList> {{second, false}, {third, false}}));
    QCOMPARE(tts.currentJob(), cutting);
    QVERIFY(tts.queuedJobs().isEmpty());

    const QUuid waiting = tts.start(QStringLiteral("потом"), false);
    // cancel ends both the current job and the waiting one, in order, and leaves no current job.
    tts.cancel();
    QCOMPARE(jobs.mid(5), (QList<QVariantList> {{cutting, false}, {waiting, false}}));
    QVERIFY(tts.currentJob().isNull());
    QTest::qWait(20);
    // The wait confirms that nothing more is reported after cancel.
    QCOMPARE(jobs.count(), 7);
}

void TestStandins::speechBeginsInsideStart()
{
    StandinTTSService tts;
    // The begin is now reported inside start, before start returns. That is why returned is still
    // null when the first report arrives.
    tts.setStartInside(true);
    QList<QVariantList> reports;
    QUuid returned;
    connect(&tts, qOverload<const QUuid &, const bool &>(&ITTSService::process), &tts,
        [&](const QUuid &job, bool state) {
            reports.append({job, state, returned.isNull()});
        });

    returned = tts.start(QStringLiteral("сразу"));
    // Reported before the id was returned.
    QCOMPARE(reports, (QList<QVariantList> {{returned, true, true}}));
    QVERIFY(tts.isSpeaking());
    // Only a job that can begin at once begins inside.
    const QUuid queued = tts.start(QStringLiteral("потом"), false);
    QCOMPARE(reports.size(), 1);
    // The first job's end is reported synchronously. The queued job then begins later from the
    // event loop.
    tts.finishSpeech();
    QCOMPARE(reports.value(1), (QVariantList {returned, false, false}));
    QTRY_COMPARE(reports.size(), 3);
    QCOMPARE(reports.value(2), (QVariantList {queued, true, false}));
}

void TestStandins::scriptsRefuseStartAndEnd()
{
    StandinScriptRunner scripts;
    QSignalSpy finished(&scripts, &StandinScriptRunner::finished);
    const QStringList dance {QStringLiteral("play"), QStringLiteral("move")};
    // With 2 as the third argument, the first two starts of "dance" return empty and the third
    // returns its list. An empty list makes "broken" fail every start.
    scripts.setProperties(QStringLiteral("dance"), dance, 2);
    scripts.setProperties(QStringLiteral("broken"), {});

    QVERIFY(scripts.start(QStringLiteral("unknown")).isEmpty());
    QVERIFY(scripts.start(QStringLiteral("broken")).isEmpty());
    QVERIFY(scripts.start(QStringLiteral("dance")).isEmpty());
    QVERIFY(scripts.start(QStringLiteral("dance")).isEmpty());
    QVERIFY(!scripts.isRunning());
    QCOMPARE(scripts.start(QStringLiteral("dance")), dance);
    QCOMPARE(scripts.current(), QStringLiteral("dance"));
    // finishScript ends the current script and emits finished with its name.
    scripts.finishScript();
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.first(), QVariantList {QStringLiteral("dance")});

    // A cancelled script, and one replaced by the next start, never end.
    scripts.setDuration(10);
    scripts.start(QStringLiteral("dance"));
    scripts.cancel();
    QVERIFY(!scripts.isRunning());
    scripts.start(QStringLiteral("dance"));
    scripts.setProperties(QStringLiteral("wave"), {QStringLiteral("hand")});
    // Starting "wave" replaces the running "dance", so only "wave" ends.
    scripts.start(QStringLiteral("wave"));
    QTRY_COMPARE(finished.count(), 2);
    QCOMPARE(finished.last(), QVariantList {QStringLiteral("wave")});
    // The wait confirms that the replaced and cancelled scripts never report an end.
    QTest::qWait(30);
    QCOMPARE(finished.count(), 2);
    // All eight start calls are counted, including the refused ones: unknown, broken, three dance
    // starts, two more dance starts and wave.
    QCOMPARE(scripts.calls().count(QStringLiteral("start")), 8);
    QCOMPARE(scripts.calls().count(QStringLiteral("cancel")), 1);
}

void TestStandins::usersDatabase()
{
    StandinUsersDatabase database;
    QVERIFY(database.addUser(visitor(42, QStringLiteral("Анна"))));
    // A second user with the same face id is refused, and the first record stays.
    QVERIFY(!database.addUser(visitor(42, QStringLiteral("Ольга"))));
    QVERIFY(database.addUser(visitor(7, QStringLiteral("Иван"))));

    UserData found;
    QVERIFY(database.getUser(42, found));
    // Names come back upper-cased.
    QCOMPARE(found.name(), QStringLiteral("АННА"));
    QVERIFY(!database.getUser(8, found));
    QVERIFY(database.updateUser(visitor(42, QStringLiteral("Анна Петровна"))));
    QVERIFY(!database.updateUser(visitor(9, QStringLiteral("Никто"))));
    QVERIFY(database.getUser(42, found));
    QCOMPARE(found.name(), QStringLiteral("АННА ПЕТРОВНА"));

    QVector<UserData> matches;
    // The lower-case query matches the stored upper-case name.
    QVERIFY(database.findUsers(QStringLiteral("анна"), matches));
    QCOMPARE(matches.size(), 1);
    // getAllUsers replaces the vector's contents rather than appending to them, so the size is 2,
    // not 3.
    QVERIFY(database.getAllUsers(matches));
    QCOMPARE(matches.size(), 2);

    // Deleting fails when the given base type does not match the user's face type.
    QVERIFY(!database.deleteUser(7, FaceInfo::TemporaryBase));
    QVERIFY(database.deleteUser(7, FaceInfo::GeneralBase));
    QCOMPARE(database.users().keys(), QList<qint64> {42});

    // While failing, the calls return false and leave the stored users unchanged. After the reset,
    // deleteAllUsers succeeds.
    database.setFailing(true);
    QVERIFY(!database.getUser(42, found));
    QVERIFY(!database.deleteAllUsers());
    database.setFailing(false);
    QVERIFY(database.deleteAllUsers());
    QVERIFY(database.users().isEmpty());
    // Arguments are recorded with the base type as an int.
    QCOMPARE(database.calls().last(QStringLiteral("deleteUser")),
        (QVariantList {qint64(7), int(FaceInfo::GeneralBase)}));
}

void TestStandins::macrosReplacer_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("replaced");
    // {user} is replaced by the name given to setUserName.
    QTest::newRow("user") << QStringLiteral("Привет, {user}!")
                          << QStringLiteral("Привет, Анна и Иван!");
    // A key stored without braces is matched as {city} in the text, and a key stored with braces
    // is matched as written.
    QTest::newRow("key given without braces")
        << QStringLiteral("{city} ждёт") << QStringLiteral("Москва ждёт");
    QTest::newRow("key given with braces")
        << QStringLiteral("{price}") << QStringLiteral("100 {city}");
    QTest::newRow("unknown macro kept")
        << QStringLiteral("{nobody} {user}") << QStringLiteral("{nobody} Анна и Иван");
    // A removed key no longer applies, so its macro text is left as it is.
    QTest::newRow("removed macro kept") << QStringLiteral("{gone}") << QStringLiteral("{gone}");
}

// One pass: a value holding a macro's text is not replaced again.
void TestStandins::macrosReplacer()
{
    QFETCH(QString, text);
    QFETCH(QString, replaced);
    // Each data row gets a fresh replacer with the same macros.
    StandinMacrosReplacer replacer;
    replacer.setUserName(QStringLiteral("Анна и Иван"));
    replacer.putMacrosValue(QStringLiteral("city"), QStringLiteral("Москва"));
    replacer.putMacrosValue(QStringLiteral("{price}"), QStringLiteral("100 {city}"));
    replacer.putMacrosValue(QStringLiteral("gone"), QStringLiteral("here"));
    replacer.removeMacrosValue(QStringLiteral("gone"));
    QCOMPARE(replacer.replace(text), replaced);
}

QTEST_MAIN(TestStandins)
#include "tst_standins.moc"
