/*
 * Checks that answer-base defaults stored in a database reach the dialogue module. The parent test
 * creates a test database, inserts two rows into its defaults table with fresh random keys, and
 * runs this binary's "defaults" child in the database's environment. The child configures its
 * default connection, loads DatabaseDefaults from it, and drives a DialogueBench module through a
 * sorry replica and an utterance while driving. It prints the module's anchor and each requested
 * category as "id uuid" lines, which the parent matches against the inserted pid and key.
 */
#include "childprocess.h"
#include "databasedefaults.h"
#include "dialoguebench.h"
#include "testdatabase.h"

#include <QApplication>
#include <QSqlDatabase>
#include <QtTest>

#include <cstdio>

using velkaron::test::DialogueBench;
using velkaron::test::TestDatabase;

namespace {

// Formats an ID as its number, a space and QUuid's default braced text. For example, id 12 with
// key k gives "12 {k}", the form the parent builds with anchorKey.toString().
QString text(const ID &id)
{
    return QStringLiteral("%1 %2").arg(id.id()).arg(id.uuid().toString());
}

QString category(const QVariantList &request)
{
    // The category is the second argument of the recorded request. A shorter list gives an invalid
    // QVariant, which converts to a default ID.
    return text(request.value(1).value<ID>());
}

} // namespace

// The module in a process whose answer-base defaults come from the robot database: its
// anchor, and the category of the sorry replica and of the replica for speech while driving.
VELKARON_TEST_CHILD(defaults)
{
    QApplication app(argc, argv);
    QString error;
    // The empty name configures the default connection that QSqlDatabase::database() returns
    // below. Any non-zero exit fails the parent's exit-code check, with this stderr text as its
    // message.
    if (!TestDatabase::configureDefaultConnection(QString(), &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 3;
    }
    DatabaseDefaults::init(QSqlDatabase::database());

    DialogueBench bench;
    bench.module->start();
    bench.module->setInteraction(true);
    QMetaObject::invokeMethod(bench.module.get(), "slotSpeakSorry");
    VelkaronDialogModulePrivate &d = bench.state();
    // Private state is set directly, so the next utterance is handled as speech during an
    // automatic drive toward a target point. The parent expects the category of that case to come
    // through signalGetAppReplica.
    d.navigating = true;
    d.target_point = 3;
    d.drive_mode = DriveMode::AUTO;
    bench.say(QStringLiteral("привет"));

    StandinCalls &emissions = bench.host.emissions();
    std::printf("anchor=%s\n", qPrintable(text(bench.module->anchor())));
    std::printf("sorry=%s\n", qPrintable(category(emissions.last("signalGetReplica"))));
    std::printf("driving=%s\n", qPrintable(category(emissions.last("signalGetAppReplica"))));
    return 0;
}

class tst_DialogueDatabase : public QObject
{
    Q_OBJECT

private slots:
    void defaultsComeFromTheDatabase();

private:
    TestDatabase m_database;
};

void tst_DialogueDatabase::defaultsComeFromTheDatabase()
{
    QVERIFY2(m_database.create(), qPrintable(m_database.errorString()));
    const QUuid categoryKey = QUuid::createUuid();
    const QUuid anchorKey = QUuid::createUuid();
    QVERIFY(m_database.execute(
        QStringLiteral("insert into defaults (id, pid, pk) values (4, 11, '%1'), (5, 12, '%2')")
            .arg(categoryKey.toString(QUuid::WithoutBraces),
                anchorKey.toString(QUuid::WithoutBraces))));

    // The child inherits the database's environment, so it opens the same database that was filled
    // above.
    const auto result
        = velkaron::test::runChild(QStringLiteral("defaults"), {}, m_database.environment());
    QVERIFY(result.finished);
    QVERIFY2(result.exitCode == 0, result.standardError.constData());
    const QStringList lines = QString::fromUtf8(result.standardOutput).split(QLatin1Char('\n'));
    // Row 5 (pid 12) is expected as the anchor, and row 4 (pid 11) as both categories. The keys
    // were stored without braces but are compared in braced form, as text() prints them.
    QVERIFY2(lines.contains(QStringLiteral("anchor=12 ") + anchorKey.toString()),
        result.standardOutput.constData());
    QVERIFY2(lines.contains(QStringLiteral("sorry=11 ") + categoryKey.toString()),
        result.standardOutput.constData());
    QVERIFY2(lines.contains(QStringLiteral("driving=11 ") + categoryKey.toString()),
        result.standardOutput.constData());
}

VELKARON_TEST_MAIN(tst_DialogueDatabase)

#include "tst_dialoguedatabase.moc"
