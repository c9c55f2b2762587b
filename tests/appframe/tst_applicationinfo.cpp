/*
 * Checks how ApplicationInfo reads a description JSON object together with an application folder,
 * and how ApplicationData wraps one such object and a parameter model. Most cases parse their text
 * with the json helper, load a fresh ApplicationInfo against the temporary folder, and compare the
 * accessors. The folder is made once in initTestCase and holds icon.ico, which the icon tests and
 * dataLoadsItsDescription rely on, so that slot has to run before them. The ownership test uses
 * QPointer to see whether the shared pointers or the QObject parent delete the objects.
 */
#include "applicationconfigmodel.h"
#include "applicationdata.h"
#include "applicationinfo.h"

#include <QImage>
#include <QImageWriter>
#include <QJsonDocument>
#include <QPointer>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Parses a test description and stops the whole run on malformed JSON, so a typo in a row cannot
// pass as an empty description. Valid JSON whose top level is not an object still yields an empty
// object with no error.
QJsonObject json(const char *text)
{
    QJsonParseError error;
    const QJsonObject object = QJsonDocument::fromJson(text, &error).object();
    if (error.error != QJsonParseError::NoError)
        qFatal("bad test description %s: %s", text, qPrintable(error.errorString()));
    return object;
}

} // namespace

// Application descriptions: the description JSON read into ApplicationInfo, and
// ApplicationData around it.
class tst_ApplicationInfo : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void names_data();
    void names();
    void numbers_data();
    void numbers();
    void texts();
    void emptyBeforeLoad();
    void reloadMergesNames();
    void icon_data();
    void icon();

    void dataLoadsItsDescription();
    void dataObjectsOutliveTheirOwners();

private:
    // Lives as long as the test object. Its path is the application folder passed to the load
    // calls, and QTemporaryDir removes it when the test object is destroyed.
    QTemporaryDir m_folder;
};

void tst_ApplicationInfo::initTestCase()
{
    QVERIFY(m_folder.isValid());
    // A 16x16 and a 32x32 picture in one icon file, as applications ship it.
    QImageWriter writer(m_folder.filePath(QStringLiteral("icon.ico")), "ico");
    // Filled red so that the icon tests can check the centre pixel of the loaded icon, not only
    // that it is non-null.
    QImage picture(32, 32, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    QVERIFY2(writer.write(picture), qPrintable(writer.errorString()));
}

void tst_ApplicationInfo::names_data()
{
    QTest::addColumn<QByteArray>("description");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("name");

    // Together the rows fix the lookup order: the exact language key, then en_US, then ru_RU, then
    // sys_name. A key that exists wins even if its value is empty or not a string, and keys are
    // matched case-sensitively.
    QTest::newRow("no app_name: the system name")
        << QByteArray(R"({"sys_name": "quiz"})") << "en_US"
        << "quiz";
    QTest::newRow("own language") << QByteArray(
        R"({"sys_name": "quiz", "app_name": {"ru_RU": "Викторина", "en_US": "Quiz", "de_DE": "Ratespiel"}})")
                                  << "de_DE"
                                  << "Ratespiel";
    QTest::newRow("en_US before ru_RU") << QByteArray(
        R"({"sys_name": "quiz", "app_name": {"ru_RU": "Викторина", "en_US": "Quiz"}})")
                                        << "de_DE"
                                        << "Quiz";
    QTest::newRow("only ru_RU, asked en_US")
        << QByteArray(R"({"sys_name": "quiz", "app_name": {"ru_RU": "Викторина"}})") << "en_US"
        << "Викторина";
    QTest::newRow("only ru_RU, asked another")
        << QByteArray(R"({"sys_name": "quiz", "app_name": {"ru_RU": "Викторина"}})") << "fr_FR"
        << "Викторина";
    QTest::newRow("an empty name is a name")
        << QByteArray(R"({"sys_name": "quiz", "app_name": {"fr_FR": "", "en_US": "Quiz"}})")
        << "fr_FR"
        << "";
    QTest::newRow("a name that is no string is empty")
        << QByteArray(R"({"sys_name": "quiz", "app_name": {"fr_FR": 7, "en_US": "Quiz"}})")
        << "fr_FR"
        << "";
    // An app_name that is not an object counts as absent, so the lookup falls back to sys_name.
    QTest::newRow("app_name that is no object")
        << QByteArray(R"({"sys_name": "quiz", "app_name": "Quiz"})") << "en_US"
        << "quiz";
    QTest::newRow("language codes compare exactly")
        << QByteArray(R"({"sys_name": "quiz", "app_name": {"de_de": "klein"}})") << "de_DE"
        << "quiz";
}

void tst_ApplicationInfo::names()
{
    QFETCH(QByteArray, description);
    QFETCH(QString, language);
    QFETCH(QString, name);

    ApplicationInfo info;
    info.load(m_folder.path(), json(description));
    QCOMPARE(info.name(language), name);
}

void tst_ApplicationInfo::numbers_data()
{
    QTest::addColumn<QByteArray>("description");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("requirements");

    // type is taken only from a JSON number that is a whole value fitting in int. Text, booleans,
    // 2.5 and 1e12 all read as 0, while negative values pass through.
    QTest::newRow("absent") << QByteArray("{}") << 0 << 0;
    QTest::newRow("type 2") << QByteArray(R"({"type": 2})") << 2 << 0;
    QTest::newRow("negative type") << QByteArray(R"({"type": -3})") << -3 << 0;
    QTest::newRow("type as text") << QByteArray(R"({"type": "2"})") << 0 << 0;
    QTest::newRow("fractional type") << QByteArray(R"({"type": 2.5})") << 0 << 0;
    QTest::newRow("type beyond int") << QByteArray(R"({"type": 1e12})") << 0 << 0;
    QTest::newRow("type true") << QByteArray(R"({"type": true})") << 0 << 0;
    // requirements combines the flag of each exact, upper-case string in the array. Here only
    // EMAIL and PHOTO_PRINTER count, which gives 5.
    QTest::newRow("exact words only")
        << QByteArray(R"({"requirements": ["EMAIL", "email", "PHOTO_PRINTER"]})") << 0 << 5;
    // RECEIPT_PRINTER gives 2 in a later row, and EMAIL with PHOTO_PRINTER gives 5, so
    // IGNORE_INTERACTIONS accounts for 23 - 5 - 2 = 16.
    QTest::newRow("every word") << QByteArray(
        R"({"requirements": ["PHOTO_PRINTER", "RECEIPT_PRINTER", "EMAIL", "IGNORE_INTERACTIONS"]})")
                                << 0 << 23;
    QTest::newRow("unknown words and non-strings")
        << QByteArray(R"({"requirements": ["PRINTER", 4, null, "RECEIPT_PRINTER"]})") << 0 << 2;
    // A single string is not wrapped into a list; requirements has to be an array.
    QTest::newRow("one word that is no array")
        << QByteArray(R"({"requirements": "EMAIL"})") << 0 << 0;
}

void tst_ApplicationInfo::numbers()
{
    QFETCH(QByteArray, description);
    QFETCH(int, type);
    QFETCH(int, requirements);

    ApplicationInfo info;
    info.load(m_folder.path(), json(description));
    QCOMPARE(info.type(), type);
    QCOMPARE(info.requirements(), requirements);
}

void tst_ApplicationInfo::texts()
{
    ApplicationInfo info;
    info.load(m_folder.path(),
        json(R"({"author": "Robot Works", "email": "apps@example.org", "version": "1.2.0",
                 "sys_name": "quiz", "license": "ignored"})"));
    QCOMPARE(info.author(), QStringLiteral("Robot Works"));
    QCOMPARE(info.email(), QStringLiteral("apps@example.org"));
    QCOMPARE(info.version(), QStringLiteral("1.2.0"));
    QCOMPARE(info.systemName(), QStringLiteral("quiz"));

    // Texts of another JSON type read as empty.
    info.load(m_folder.path(),
        json(R"({"author": 1, "email": ["a@example.org"], "version": 1.2, "sys_name": null})"));
    QCOMPARE(info.author(), QString());
    QCOMPARE(info.email(), QString());
    QCOMPARE(info.version(), QString());
    QCOMPARE(info.systemName(), QString());
}

void tst_ApplicationInfo::emptyBeforeLoad()
{
    // A default-constructed object answers with empty values and a null icon without reading any
    // folder.
    const ApplicationInfo info;
    QCOMPARE(info.systemName(), QString());
    QCOMPARE(info.name(QStringLiteral("en_US")), QString());
    QVERIFY(info.icon().isNull());
    QCOMPARE(info.type(), 0);
    QCOMPARE(info.requirements(), 0);
}

void tst_ApplicationInfo::reloadMergesNames()
{
    ApplicationInfo info;
    info.load(m_folder.path(),
        json(R"({"sys_name": "quiz", "author": "First", "type": 1, "requirements": ["EMAIL"],
                 "app_name": {"ru_RU": "Викторина", "en_US": "Quiz"}})"));
    // Names from the second load merge into those of the first: ru_RU survives, en_US is
    // overwritten and de_DE is added. Every other field is replaced outright, so author, which is
    // absent the second time, becomes empty, and requirements holds only the new flag.
    info.load(
        m_folder.path(), json(R"({"sys_name": "quiz2", "type": 3, "requirements": ["PHOTO_PRINTER"],
                 "app_name": {"en_US": "Quiz 2", "de_DE": "Ratespiel"}})"));

    QCOMPARE(info.name(QStringLiteral("ru_RU")), QStringLiteral("Викторина"));
    QCOMPARE(info.name(QStringLiteral("en_US")), QStringLiteral("Quiz 2"));
    QCOMPARE(info.name(QStringLiteral("de_DE")), QStringLiteral("Ratespiel"));
    QCOMPARE(info.systemName(), QStringLiteral("quiz2"));
    QCOMPARE(info.author(), QString());
    QCOMPARE(info.type(), 3);
    QCOMPARE(info.requirements(), int(IApplicationInfo::PhotoPrinter));
}

void tst_ApplicationInfo::icon_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("picture");

    QTest::newRow("folder with icon.ico") << m_folder.path() << true;
    // The path gets two separators in a row, which the file system reads as one.
    QTest::newRow("trailing separator") << m_folder.path() + QLatin1Char('/') << true;
    QTest::newRow("no icon file") << m_folder.filePath(QStringLiteral("missing")) << false;
}

void tst_ApplicationInfo::icon()
{
    QFETCH(QString, folder);
    QFETCH(bool, picture);

    ApplicationInfo info;
    info.load(folder, json(R"({"sys_name": "quiz"})"));
    // The icon is read from icon.ico inside the given folder. A missing file gives an icon with no
    // sizes and a null pixmap, and load does not fail.
    QCOMPARE(!info.icon().availableSizes().isEmpty(), picture);
    QCOMPARE(!info.icon().pixmap(QSize(32, 32)).isNull(), picture);
    if (picture)
        QCOMPARE(info.icon().pixmap(QSize(32, 32)).toImage().pixelColor(16, 16), QColor(Qt::red));
}

void tst_ApplicationInfo::dataLoadsItsDescription()
{
    // No database connection is configured here: the parameter model fails to load quietly
    // and stays empty.
    QVERIFY(!QSqlDatabase::contains());

    // A fresh data object already owns both an info object and a model before anything is set.
    ApplicationData data;
    QVERIFY(data.info());
    QVERIFY(data.model());
    QCOMPARE(data.info()->systemName(), QString());

    const QJsonObject description
        = json(R"({"sys_name": "quiz", "app_name": {"en_US": "Quiz"}, "extra": [1, 2]})");
    data.setAppFolder(m_folder.path());
    data.setMetaData(description);
    const IApplicationInfoPtr info = data.info();
    // load() fills the existing info object in place. The pointer taken before the call is the one
    // returned after it, so holders of the earlier pointer see the new description.
    data.load();

    QCOMPARE(data.appFolder(), m_folder.path());
    // The metadata is kept whole, including keys such as extra that ApplicationInfo does not read.
    QCOMPARE(data.metaData(), description);
    QCOMPARE(data.info(), info);
    QCOMPARE(info->systemName(), QStringLiteral("quiz"));
    QCOMPARE(info->name(QStringLiteral("en_US")), QStringLiteral("Quiz"));
    QVERIFY(!info->icon().availableSizes().isEmpty());
    QVERIFY(data.model()->parametres().isEmpty());
    // The failed model load leaves no named database connection behind.
    QVERIFY(!QSqlDatabase::contains(QStringLiteral("AppConfigModel")));
}

// The description object and the model belong to their shared pointers alone: neither the
// data object's parent nor the data object takes them along (AddressSanitizer reports a
// double delete or a use after free here otherwise).
void tst_ApplicationInfo::dataObjectsOutliveTheirOwners()
{
    auto *parent = new QObject;
    auto *data = new ApplicationData(parent);
    data->setMetaData(json(R"({"sys_name": "quiz"})"));
    data->load();
    IApplicationInfoPtr info = data->info();
    IApplicationConfigModelPtr model = data->model();
    // QPointer needs IApplicationInfo and IApplicationConfigModel to be QObjects. It turns null
    // once the object is deleted, whoever deletes it.
    const QPointer<IApplicationInfo> watchedInfo = info.data();
    const QPointer<IApplicationConfigModel> watchedModel = model.data();

    // Deleting the parent also deletes data as its QObject child; the info object and the model
    // have to survive that.
    delete parent;
    QVERIFY(watchedInfo);
    QVERIFY(watchedModel);
    QCOMPARE(info->systemName(), QStringLiteral("quiz"));
    QVERIFY(model->defaultValues().isEmpty());

    // Dropping the last two shared references deletes both objects, which the QPointers then
    // report.
    info.reset();
    model.reset();
    QVERIFY(!watchedInfo);
    QVERIFY(!watchedModel);
}

QTEST_MAIN(tst_ApplicationInfo)

#include "tst_applicationinfo.moc"
