/*
 * Tests ApplicationConfigModel::load against a PostgreSQL test database that initTestCase creates
 * once for the whole run. Each test adds robotparameter rows through addParameter under its own
 * application name, so the rows other tests leave in the shared tables don't reach its model. The
 * tests check how tabs, parameters, titles and translations are built, how each parameter type's
 * default is converted, what an unknown application gives, and how load fails when a table or the
 * connection is gone. MessageCapture records the warnings load writes, and nearly every test
 * checks that the connection named cloneName is gone after load.
 */
#include "applicationconfigmodel.h"
#include "messagecapture.h"
#include "testdatabase.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

using velkaron::test::MessageCapture;
using velkaron::test::TestDatabase;

namespace {

// The connection name the tests expect load to have removed again by the time it returns.
const QString cloneName = QStringLiteral("AppConfigModel");
// The text every warning from load is expected to begin with.
const QString signature = QStringLiteral("bool ApplicationConfigModel::load(const QString&)");

// Makes an SQL literal: a null string gives null, an empty one ''. Quotes are doubled, so O'Neil
// gives 'O''Neil'.
QString sqlText(const QString &text)
{
    if (text.isNull())
        return QStringLiteral("null");
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

QString compact(const QJsonValue &value)
{
    // A QJsonDocument holds only an object or an array, so the value is wrapped in an array and
    // the brackets are cut off again: 1.5 gives "[1.5]", then "1.5".
    QJsonArray wrapper {value};
    const QByteArray text = QJsonDocument(wrapper).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(text.mid(1, text.size() - 2));
}

} // namespace

/*
 * The parameter model read from real parameter rows. The parameter query has no ordering:
 * PostgreSQL returns the rows of these small, freshly filled tables in insertion order, which
 * is the order the tests insert them in.
 */
class tst_ApplicationConfigModel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void tabsAndParameters();
    void titlesAndTranslations();
    void defaults_data();
    void defaults();
    void noParameters_data();
    void noParameters();

    void failedParameterQueryKeepsTheModel();
    void failedTitleAndTranslationQueries();
    void cloneThatDoesNotOpen();

private:
    // Adds a visible parameter of the application, of the type with this name, and returns
    // its id; column and value (an SQL literal) set one more column.
    int addParameter(const QString &app, const QString &section, const QString &name,
        const QString &type, const QString &defaultValue, const QString &column = QString(),
        const QString &value = QString());
    bool execute(const QString &statement);

    // A single database for the whole run; nothing clears its tables between tests.
    TestDatabase m_database;
};

void tst_ApplicationConfigModel::initTestCase()
{
    QVERIFY2(m_database.create(), qPrintable(m_database.errorString()));
    // Language ids 1 to 3 are what the section and translation rows refer to later. The type 'Int'
    // exists only to show that type names must match exactly.
    QVERIFY(execute(QStringLiteral(
        "insert into language values (1, 'ru_RU'), (2, 'en_US'), (3, 'de_DE');"
        "insert into robotparametertype values (1, 'string'), (2, 'text'), (3, 'bool'),"
        " (4, 'int'), (5, 'double'), (6, 'time'), (7, 'date'), (8, 'list_string'), (9, 'box'),"
        " (10, 'color'), (11, 'Int')")));
}

bool tst_ApplicationConfigModel::execute(const QString &statement)
{
    if (m_database.execute(statement))
        return true;
    // Logs the database's error, so a failed setup statement shows why it failed.
    qWarning().noquote() << m_database.errorString();
    return false;
}

int tst_ApplicationConfigModel::addParameter(const QString &app, const QString &section,
    const QString &name, const QString &type, const QString &defaultValue, const QString &column,
    const QString &value)
{
    // The insert selects from the type table, so an unknown type name inserts nothing;
    // query.next() then fails and -1 comes back. column and value are added only when given, and
    // value goes in as raw SQL: "min" and "0.5" add ", min" and ", 0.5".
    const QString statement
        = QStringLiteral("insert into robotparameter (app, section, name, parametertype, "
                         "defaultvalue%1) select %2, %3, %4, parametertypeid, %5%6 "
                         "from robotparametertype where parametertypename = %7 "
                         "returning parameterid")
              .arg(column.isEmpty() ? QString() : QStringLiteral(", ") + column, sqlText(app),
                  sqlText(section), sqlText(name), sqlText(defaultValue),
                  value.isEmpty() ? QString() : QStringLiteral(", ") + value, sqlText(type));
    QSqlQuery query;
    if (!query.exec(statement) || !query.next()) {
        qWarning() << statement << query.lastError().text();
        return -1;
    }
    return query.value(0).toInt();
}

void tst_ApplicationConfigModel::tabsAndParameters()
{
    const QString app = QStringLiteral("structure");
    QVERIFY(addParameter(app, "2", "speed", "double", "1.5", "min", "0.5") > 0);
    QVERIFY(addParameter(app, "10", "greeting", "string", "Hello", "units", "'chars'") > 0);
    QVERIFY(addParameter(app, "2", "volume", "int", "40", "delta", "5") > 0);
    QVERIFY(addParameter(app, "1", "enabled", "bool", "true", "max", "1") > 0);
    // A second parameter named volume in the same tab, inserted after the first.
    QVERIFY(addParameter(app, "2", "volume", "int", "70") > 0);
    // Not visible, so it appears in no list and has no default.
    QVERIFY(addParameter(app, "1", "hidden", "bool", "true", "parametervisible", "false") > 0);
    QVERIFY(addParameter(QStringLiteral("other"), "2", "foreign", "string", "x") > 0);
    // The application name matches case-sensitively, so "STRUCTURE" is another application.
    QVERIFY(addParameter(app.toUpper(), "2", "foreign", "string", "x") > 0);

    ApplicationConfigModel model;
    MessageCapture capture;
    QVERIFY(model.load(app));
    QVERIFY(!QSqlDatabase::contains(cloneName));
    // Also no word from Qt about a connection removed while still in use.
    QCOMPARE(capture.texts(), QStringList());

    // Tabs keep the order of first mention; the maps are ordered as text.
    QCOMPARE(model.parametres().keys(), (QStringList {"1", "10", "2"}));
    QCOMPARE(model.parametres().value("2"), (QStringList {"speed", "volume", "volume"}));
    QCOMPARE(model.parametres().value("1"), QStringList {"enabled"});
    QCOMPARE(model.groups("en_US").keys(), (QStringList {"1", "10", "2"}));

    const QJsonObject tab = model.raw(QStringLiteral("2"));
    QCOMPARE(
        tab.value("tab").toObject(), (QJsonObject {{"name", "2"}, {"translate", QJsonObject()}}));
    const QJsonArray parameters = tab.value("parametres").toArray();
    QCOMPARE(parameters.size(), 3);
    QCOMPARE(parameters.at(0).toObject(),
        (QJsonObject {{"name", "speed"}, {"translate", QJsonObject()}, {"type", "value"},
            {"precision", 1.0}, {"min", 0.5}, {"max", 0.0}, {"suffix", ""}, {"default", 1.5}}));
    // The int's delta of 5 becomes its precision.
    QCOMPARE(parameters.at(1).toObject().value("precision"), QJsonValue(5.0));
    QCOMPARE(model.raw(QStringLiteral("10"))
                 .value("parametres")
                 .toArray()
                 .at(0)
                 .toObject()
                 .value("suffix"),
        QJsonValue("chars"));
    QCOMPARE(
        model.raw(QStringLiteral("1")).value("parametres").toArray().at(0).toObject().value("max"),
        QJsonValue(1.0));
    // Tab names compare as text, so "02" is not tab "2".
    QVERIFY(model.raw(QStringLiteral("02")).isEmpty());

    // Two parameters of one name: both listed, the later one's default wins.
    const QMap<QString, QVariant> defaults = model.defaultValues();
    QCOMPARE(
        defaults.keys(), (QStringList {"/1/enabled", "/10/greeting", "/2/speed", "/2/volume"}));
    // An int default arrives as a double.
    QCOMPARE(defaults.value("/2/volume"), QVariant(70.0));
    QCOMPARE(defaults.value("/1/enabled"), QVariant(true));
    QCOMPARE(defaults.value("/10/greeting"), QVariant(QStringLiteral("Hello")));
}

void tst_ApplicationConfigModel::titlesAndTranslations()
{
    const QString app = QStringLiteral("titled");
    const int volume = addParameter(app, "sound", "volume", "int", "40");
    const int voice = addParameter(app, "sound", "voice", "string", "anna");
    QVERIFY(addParameter(app, "", "loose", "string", "free") > 0);
    QVERIFY(volume > 0 && voice > 0);
    // Section rows hold section id, title, language id and application; translation rows hold
    // parameter id, language id and text. The German title belongs to another application.
    QVERIFY(execute(QStringLiteral(
        "insert into robotparametersection values ('sound', 'Звук', 1, '%1'),"
        " ('sound', 'Sound', 2, '%1'), ('sound', 'Ton', 3, 'another'),"
        " ('', 'Misc', 2, '%1');"
        "insert into robotparametertransl values (%2, 1, 'Громкость'), (%2, 2, 'Volume'),"
        " (%3, 3, 'Stimme')")
                        .arg(app)
                        .arg(volume)
                        .arg(voice)));

    ApplicationConfigModel model;
    QVERIFY(model.load(app));

    // A title in another application's rows is not this tab's title.
    QCOMPARE(model.groups("en_US"), (QMap<QString, QString> {{"sound", "Sound"}, {"", "Misc"}}));
    // The nameless tab falls back to its own empty name.
    QCOMPARE(model.groups("ru_RU"), (QMap<QString, QString> {{"sound", "Звук"}, {"", ""}}));
    // Without a German title of its own, the tab falls back to its name.
    QCOMPARE(model.groups("de_DE"), (QMap<QString, QString> {{"sound", "sound"}, {"", ""}}));

    const QJsonArray parameters = model.raw("sound").value("parametres").toArray();
    QCOMPARE(parameters.at(0).toObject().value("translate").toObject(),
        (QJsonObject {{"ru_RU", "Громкость"}, {"en_US", "Volume"}}));
    QCOMPARE(parameters.at(1).toObject().value("translate").toObject(),
        (QJsonObject {{"de_DE", "Stimme"}}));

    // The tab without a name is listed but has no default values.
    QCOMPARE(model.parametres().value(""), QStringList {"loose"});
    // Only parameters in a named tab have defaults.
    QCOMPARE(model.defaultValues().keys(), (QStringList {"/sound/voice", "/sound/volume"}));
}

void tst_ApplicationConfigModel::defaults_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("stored"); // null for NULL
    QTest::addColumn<QString>("values"); // the row's value list, for "box"
    QTest::addColumn<QString>("expected"); // the "default" as compact JSON, empty when absent
    QTest::addColumn<QVariant>("value"); // what defaultValues() gives

    const QString none;
    // Each row stores one default and expects the "default" JSON and the defaultValues() entry it
    // turns into.
    QTest::newRow("string") << "string"
                            << "Hello, world" << none << R"("Hello, world")"
                            << QVariant("Hello, world");
    QTest::newRow("text, NULL") << "text" << none << none << R"("")" << QVariant("");
    QTest::newRow("bool true") << "bool"
                               << "yes" << none << "true" << QVariant(true);
    // For bool, an empty value, "0" and any case of "false" give false; "yes" gives true.
    QTest::newRow("bool empty") << "bool"
                                << "" << none << "false" << QVariant(false);
    QTest::newRow("bool 0") << "bool"
                            << "0" << none << "false" << QVariant(false);
    QTest::newRow("bool FaLsE") << "bool"
                                << "FaLsE" << none << "false" << QVariant(false);
    QTest::newRow("int") << "int"
                         << "42" << none << "42" << QVariant(42.0);
    QTest::newRow("double") << "double"
                            << "-0.25" << none << "-0.25" << QVariant(-0.25);
    // Text that is not a number gives 0.
    QTest::newRow("not a number") << "double"
                                  << "abc" << none << "0" << QVariant(0.0);
    QTest::newRow("time") << "time"
                          << "07:05:09" << none << R"("07:05:09")" << QVariant("07:05:09");
    QTest::newRow("invalid time") << "time"
                                  << "25:99" << none << R"("")" << QVariant("");
    QTest::newRow("date") << "date"
                          << "2024-02-29" << none << R"("2024-02-29")" << QVariant("2024-02-29");
    // 2023 is not a leap year, so February 29 is invalid and gives an empty string, while
    // 2024-02-29 is kept.
    QTest::newRow("invalid date") << "date"
                                  << "2023-02-29" << none << R"("")" << QVariant("");
    QTest::newRow("list, comma and space")
        << "list_string"
        << "red, green" << none << R"(["red","green"])" << QVariant(QStringList {"red", "green"});
    QTest::newRow("list, one quoted item")
        << "list_string"
        << R"("red, green")" << none << R"(["red, green"])" << QVariant(QStringList {"red, green"});
    QTest::newRow("list, escapes and UTF-8")
        << "list_string"
        << R"("say \"hi\"", Привет)" << none << R"(["say \"hi\"","Привет"])"
        << QVariant(QStringList {"say \"hi\"", "Привет"});
    // A trailing comma adds an empty item.
    QTest::newRow("list, trailing comma")
        << "list_string"
        << "a," << none << R"(["a",""])" << QVariant(QStringList {"a", ""});
    QTest::newRow("list, one word") << "list_string"
                                    << "a" << none << R"(["a"])" << QVariant(QStringList {"a"});
    // A list stored as @ByteArray(...) gives the bytes as its item.
    QTest::newRow("list, byte array")
        << "list_string"
        << "@ByteArray(raw)" << none << R"(["raw"])" << QVariant(QStringList {"raw"});
    QTest::newRow("list, byte array among words")
        << "list_string"
        << "@ByteArray(raw), b" << none << R"(["raw","b"])" << QVariant(QStringList {"raw", "b"});
    QTest::newRow("list, invalid") << "list_string"
                                   << "@Invalid()" << none << "[]" << QVariant(QStringList());
    // The value list "a;;b;" is split on ';' with the empty parts kept, which gives four values.
    QTest::newRow("box") << "box"
                         << "b"
                         << "a;;b;"
                         << R"("b")" << QVariant("b");
    // An unknown type has no "default" key, yet defaultValues() still holds an invalid QVariant
    // under its name.
    QTest::newRow("unknown type") << "color"
                                  << "#ff0000" << none << "" << QVariant();
    // "Int" is a real row of the type table, but only "int" is known.
    QTest::newRow("type names compare exactly") << "Int"
                                                << "5" << none << "" << QVariant();
}

void tst_ApplicationConfigModel::defaults()
{
    QFETCH(QString, type);
    QFETCH(QString, stored);
    QFETCH(QString, values);
    QFETCH(QString, expected);
    QFETCH(QVariant, value);

    // The data tag makes each row's application unique, so the rows never share parameters.
    const QString app = QStringLiteral("defaults %1").arg(QTest::currentDataTag());
    // valuearray is set on every row; it is null except for the box row.
    QVERIFY(addParameter(app, "main", "p", type, stored, "valuearray", sqlText(values)) > 0);
    ApplicationConfigModel model;
    QVERIFY(model.load(app));

    const QJsonObject parameter = model.raw("main").value("parametres").toArray().at(0).toObject();
    QCOMPARE(
        parameter.contains("default") ? compact(parameter.value("default")) : QString(), expected);
    if (type == QLatin1String("box")) {
        QCOMPARE(parameter.value("values").toArray(), (QJsonArray {"a", "", "b", ""}));
    } else {
        QVERIFY(!parameter.contains("values"));
    }
    // int and double are both reported as "value".
    const QString expectedType
        = type == QLatin1String("int") || type == QLatin1String("double") ? "value" : type;
    QCOMPARE(parameter.value("type").toString(), expectedType);

    const QMap<QString, QVariant> defaults = model.defaultValues();
    QVERIFY(defaults.contains("/main/p"));
    QCOMPARE(defaults.value("/main/p"), value);
}

void tst_ApplicationConfigModel::noParameters_data()
{
    QTest::addColumn<QString>("app");

    QTest::newRow("unknown application") << "nobody";
    // The name reaches the statement only as a bound value.
    QTest::newRow("name that reads as SQL") << "x' or '1'='1";
    QTest::newRow("empty name") << "";
}

void tst_ApplicationConfigModel::noParameters()
{
    QFETCH(QString, app);
    // Each data row adds one more parameter to "someone"; the test only needs it to have some.
    QVERIFY(addParameter(QStringLiteral("someone"), "main", "p", "string", "x") > 0);

    ApplicationConfigModel model;
    // Loading a filled application first shows that a load which finds nothing clears the earlier
    // contents.
    QVERIFY(model.load(QStringLiteral("someone")));
    QVERIFY(!model.parametres().isEmpty());
    QVERIFY(model.load(app));
    QVERIFY(model.parametres().isEmpty());
    QVERIFY(model.groups("en_US").isEmpty());
    QVERIFY(model.defaultValues().isEmpty());
    QVERIFY(!QSqlDatabase::contains(cloneName));
}

void tst_ApplicationConfigModel::failedParameterQueryKeepsTheModel()
{
    const QString app = QStringLiteral("kept");
    QVERIFY(addParameter(app, "main", "speed", "double", "2") > 0);
    ApplicationConfigModel model;
    QVERIFY(model.load(app));

    // Without the type table the parameter query fails. The guard puts it back even when a check
    // below ends the test early.
    QVERIFY(execute("alter table robotparametertype rename to robotparametertype_gone"));
    const auto restore = qScopeGuard(
        [this] { execute("alter table robotparametertype_gone rename to robotparametertype"); });
    MessageCapture capture;
    QVERIFY(!model.load(app));

    // The failed load keeps what the earlier successful load produced.
    QCOMPARE(model.defaultValues(), (QMap<QString, QVariant> {{"/main/speed", 2.0}}));
    QVERIFY(!QSqlDatabase::contains(cloneName));
    const QList<velkaron::test::CapturedMessage> messages = capture.messages();
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages.at(0).type, QtWarningMsg);
    QCOMPARE(messages.at(0).category, QStringLiteral("default"));
    // The signature as it is, then the statement with the name in place and the error, quoted.
    const QString text = messages.at(0).text;
    QVERIFY2(text.startsWith(signature + QStringLiteral(" \"select robotparameter.parameterid,")),
        qPrintable(text));
    // The application name appears in the logged statement without quotes.
    QVERIFY2(text.contains(QStringLiteral("robotparameter.app=kept\" \"")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("robotparametertype")) && text.endsWith('"'),
        qPrintable(text));

    // The default connection is the host's and stays usable.
    QSqlQuery query;
    QVERIFY(query.exec(QStringLiteral("select 1")));
}

void tst_ApplicationConfigModel::failedTitleAndTranslationQueries()
{
    const QString app = QStringLiteral("untranslated");
    const int id = addParameter(app, "main", "speed", "double", "2");
    QVERIFY(id > 0);
    QVERIFY(addParameter(app, "main", "mode", "string", "auto") > 0);
    QVERIFY(
        execute(QStringLiteral("insert into robotparametertransl values (%1, 2, 'Speed');"
                               "insert into robotparametersection values ('main', 'Main', 2, '%2')")
                    .arg(id)
                    .arg(app)));

    // Only the title and translation tables disappear; load still succeeds with the parameters.
    QVERIFY(execute("alter table robotparametertransl rename to robotparametertransl_gone;"
                    "alter table robotparametersection rename to robotparametersection_gone"));
    const auto restore = qScopeGuard([this] {
        execute("alter table robotparametertransl_gone rename to robotparametertransl;"
                "alter table robotparametersection_gone rename to robotparametersection");
    });
    ApplicationConfigModel model;
    MessageCapture capture;
    QVERIFY(model.load(app));

    QCOMPARE(model.parametres().value("main"), (QStringList {"speed", "mode"}));
    // Without a title the tab's name is used.
    QCOMPARE(model.groups("en_US").value("main"), QStringLiteral("main"));
    const QJsonObject tab = model.raw("main");
    QCOMPARE(tab.value("tab").toObject().value("translate").toObject(), QJsonObject());
    QCOMPARE(tab.value("parametres").toArray().at(0).toObject().value("translate").toObject(),
        QJsonObject());
    QVERIFY(!QSqlDatabase::contains(cloneName));

    // One warning per failed statement: two translations and one title.
    const QStringList texts = capture.texts(QStringLiteral("default"));
    // One translation query for each of the two parameters and one title query for the single tab.
    QCOMPARE(texts.size(), 3);
    QVERIFY2(texts.at(0).startsWith(signature
                 + QStringLiteral(" \"select robotparameter.parameterid, language.langcode,")),
        qPrintable(texts.at(0)));
    QVERIFY2(texts.at(0).contains(
                 QStringLiteral("robotparameter.parameterid=%1 and app=%2\"").arg(id).arg(app)),
        qPrintable(texts.at(0)));
    QVERIFY2(texts.at(1).contains(QStringLiteral(
                 "robotparametersection.sectionid=main and robotparametersection.app=%1\"")
                                      .arg(app)),
        qPrintable(texts.at(1)));
}

void tst_ApplicationConfigModel::cloneThatDoesNotOpen()
{
    const QString app = QStringLiteral("unreachable");
    QVERIFY(addParameter(app, "main", "speed", "double", "2") > 0);
    ApplicationConfigModel model;
    QVERIFY(model.load(app));

    // Later tests need the default connection back, so it is set up again however this test ends.
    const auto reconnect = qScopeGuard([this] {
        QSqlDatabase::removeDatabase(QLatin1String(QSqlDatabase::defaultConnection));
        QString error;
        QVERIFY2(
            TestDatabase::configureDefaultConnection(m_database.name(), &error), qPrintable(error));
    });
    QSqlDatabase::database().close();
    // Closed and removed, so load finds no default connection at all.
    QSqlDatabase::removeDatabase(QLatin1String(QSqlDatabase::defaultConnection));
    MessageCapture capture;

    // No default connection at all.
    QVERIFY(!model.load(app));
    QVERIFY(!QSqlDatabase::contains(cloneName));

    // A default connection to a port where no server listens.
    {
        QSqlDatabase unreachable = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"));
        unreachable.setHostName(QStringLiteral("127.0.0.1"));
        unreachable.setPort(1);
        unreachable.setDatabaseName(m_database.name());
    }
    QVERIFY(!model.load(app));
    QVERIFY(!QSqlDatabase::contains(cloneName));

    // Both failed loads keep the earlier contents, and neither writes a message.
    QCOMPARE(model.defaultValues(), (QMap<QString, QVariant> {{"/main/speed", 2.0}}));
    QCOMPARE(capture.messages().size(), 0);
}

// The class is declared in this file, so its moc output is included at the end.
QTEST_MAIN(tst_ApplicationConfigModel)

#include "tst_applicationconfigmodel.moc"
