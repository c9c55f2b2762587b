/*
 * Builds the parameter document from queries on a cloned database connection and answers the
 * interface's lookups from it. load opens the clone and lets readTabs walk the parameter rows.
 * Only a successful read replaces the stored document. readTabs calls parameter for each row, and
 * calls translations for the row's names and, the first time a section appears, for the tab title.
 * groups, parametres, defaultValues and raw each re-read the "tabs" array, so they see the last
 * successful load and nothing before the first one.
 */
#include "applicationconfigmodel.h"
#include "applicationconfigmodel_p.h"
#include "querytostring.h"

#include <QDate>
#include <QDebug>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryFile>
#include <QTime>

namespace {

const char connectionName[] = "AppConfigModel";

const char parametersStatement[]
    = "select robotparameter.parameterid, robotparameter.section, robotparameter.name, "
      "robotparameter.defaultvalue, robotparametertype.parametertypename, robotparameter.delta, "
      "robotparameter.valuearray, robotparameter.min, robotparameter.max, robotparameter.units "
      "from robotparameter join robotparametertype "
      "on robotparameter.parametertype=robotparametertype.parametertypeid "
      "where robotparameter.parametervisible=true and robotparameter.app=:app";

const char translationsStatement[]
    = "select robotparameter.parameterid, language.langcode, robotparametertransl.parametername "
      "from robotparameter, language, robotparametertransl "
      "where robotparametertransl.language=language.langid "
      "and robotparametertransl.parameterid=robotparameter.parameterid "
      "and robotparameter.parameterid=:id and app=:app";

// One row per language; readTabs binds :id to the section text of a parameter row.
const char titlesStatement[]
    = "select robotparametersection.sectionname, language.langcode "
      "from robotparametersection, language "
      "where robotparametersection.language=language.langid "
      "and robotparametersection.sectionid=:id and robotparametersection.app=:app";

/*
 * A stored list in the value syntax of Qt's INI files ("a, b", "\"a, b\"", "@ByteArray(x)",
 * "@Variant(...)"), decoded by QSettings itself from a temporary file holding the text as
 * the right-hand side of one key, and taken as a list of strings.
 */
QStringList iniList(const QString &text)
{
    QTemporaryFile file;
    if (!file.open())
        return {};
    file.write("value=" + text.toUtf8() + '\n');
    // Closed so the written line is flushed before QSettings opens the file by name; the temporary
    // file stays on disk until file is destroyed when the function returns.
    file.close();
    QSettings settings(file.fileName(), QSettings::IniFormat);
    // UTF-8 matches the toUtf8 encoding written above, so non-ASCII text reads back unchanged.
    settings.setIniCodec("UTF-8");
    const QVariant value = settings.value(QStringLiteral("value"));
    if (!value.isValid())
        return {};
    // A single typed value ("@ByteArray(x)") is a list of one, as in the list form; Qt's own
    // toStringList() would drop it.
    if (value.userType() != QMetaType::QStringList && value.userType() != QMetaType::QVariantList)
        return {value.toString()};
    // For example "a, b" arrives here as the list "a" and "b", while "\"a, b\"" arrives as the
    // single string "a, b" and leaves through the branch above.
    return value.toStringList();
}

// The type arrives already mapped, so "int" and "double" come in as "value"; any other unlisted
// type gives Undefined, which makes parameter leave "default" out.
QJsonValue defaultValue(const QString &type, const QVariant &value)
{
    if (type == QLatin1String("string") || type == QLatin1String("text")
        || type == QLatin1String("box"))
        return value.toString();
    if (type == QLatin1String("bool"))
        return value.toBool();
    if (type == QLatin1String("value"))
        return value.toDouble();
    // The text is read in ISO form; one QVariant cannot read gives an invalid time, whose text is
    // empty. Dates below behave the same way.
    if (type == QLatin1String("time"))
        return value.toTime().toString(QStringLiteral("HH:mm:ss"));
    if (type == QLatin1String("date"))
        return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    if (type == QLatin1String("list_string"))
        return QJsonArray::fromStringList(iniList(value.toString()));
    return QJsonValue(QJsonValue::Undefined);
}

// Empty when the nested "tab" object or its "name" string is missing, because each missing step
// yields an empty object or string.
QString tabName(const QJsonValue &entry)
{
    return entry.toObject()
        .value(QLatin1String("tab"))
        .toObject()
        .value(QLatin1String("name"))
        .toString();
}

QJsonArray tabParameters(const QJsonValue &entry)
{
    return entry.toObject().value(QLatin1String("parametres")).toArray();
}

} // namespace

ApplicationConfigModel::ApplicationConfigModel(QObject *parent)
    : ApplicationConfigModel(*new ApplicationConfigModelPrivate, parent)
{ }

ApplicationConfigModel::ApplicationConfigModel(ApplicationConfigModelPrivate &dd, QObject *parent)
    : IApplicationConfigModel(parent)
    , d_ptr(&dd)
{
    d_ptr->q_ptr = this;
}

ApplicationConfigModel::~ApplicationConfigModel() = default;

bool ApplicationConfigModel::load(const QString &systemName)
{
    Q_D(ApplicationConfigModel);
    bool loaded = false;
    QJsonArray tabs;
    {
        // Every handle on the clone lives in this block: the name can only be removed once
        // the last one is gone.
        // Opened here rather than by QSqlDatabase::database(), which would log a failure.
        QSqlDatabase host
            = QSqlDatabase::database(QLatin1String(QSqlDatabase::defaultConnection), false);
        if (host.isValid() && !host.isOpen())
            host.open();
        // The clone is a separate connection with the default's settings, so these queries leave
        // the default connection's state alone; cloning an invalid host gives a connection that
        // does not open.
        QSqlDatabase db = QSqlDatabase::cloneDatabase(host, QLatin1String(connectionName));
        if (db.open())
            loaded = d->readTabs(db, systemName, &tabs);
        db.close();
    }
    QSqlDatabase::removeDatabase(QLatin1String(connectionName));
    if (loaded)
        d->document = QJsonObject {{QStringLiteral("tabs"), tabs}};
    return loaded;
}

bool ApplicationConfigModelPrivate::readTabs(
    const QSqlDatabase &db, const QString &systemName, QJsonArray *tabs) const
{
    QSqlQuery rows(db);
    rows.prepare(QLatin1String(parametersStatement));
    rows.bindValue(QStringLiteral(":app"), systemName);
    if (!rows.exec()) {
        warn(rows);
        return false;
    }

    // Both follow-up statements are prepared once and bound again for every parameter row; each
    // bindValue replaces the value left by the previous row.
    QSqlQuery translated(db);
    translated.prepare(QLatin1String(translationsStatement));
    QSqlQuery titled(db);
    titled.prepare(QLatin1String(titlesStatement));
    while (rows.next()) {
        const QSqlRecord row = rows.record();
        translated.bindValue(
            QStringLiteral(":id"), row.value(QStringLiteral("parameterid")).toString());
        translated.bindValue(QStringLiteral(":app"), systemName);
        const QJsonObject item
            = parameter(row, translations(translated, QStringLiteral("parametername")));

        const QString section = row.value(QStringLiteral("section")).toString();
        int at = 0;
        // A linear search through the tabs built so far, so tabs keep the order in which sections
        // first appear; a null section reads as empty text and matches a tab with an empty name.
        while (at < tabs->size() && tabName(tabs->at(at)) != section)
            ++at;
        if (at < tabs->size()) {
            // QJsonArray holds values, not references, so the entry and its parameter list are
            // copied out, extended and written back with replace; changing the copies alone would
            // leave tabs unchanged.
            QJsonObject entry = tabs->at(at).toObject();
            QJsonArray parameters = tabParameters(entry);
            parameters.append(item);
            entry.insert(QStringLiteral("parametres"), parameters);
            tabs->replace(at, entry);
        } else {
            // Runs only for a section's first row, binding the section text as the section id.
            titled.bindValue(QStringLiteral(":id"), section);
            titled.bindValue(QStringLiteral(":app"), systemName);
            const QJsonObject tab {{QStringLiteral("name"), section},
                {QStringLiteral("translate"), translations(titled, QStringLiteral("sectionname"))}};
            tabs->append(QJsonObject {
                {QStringLiteral("tab"), tab}, {QStringLiteral("parametres"), QJsonArray {item}}});
        }
    }
    // True even with no rows, in which case load stores a document with an empty tabs array.
    return true;
}

QJsonObject ApplicationConfigModelPrivate::parameter(
    const QSqlRecord &row, const QJsonObject &translations) const
{
    // QSqlRecord finds fields by name without regard to case, so "ParameterTypeName", "Delta",
    // "Min", "Max" and "Units" find the lower-case columns of the select.
    QString type = row.value(QStringLiteral("ParameterTypeName")).toString();
    if (type == QLatin1String("int") || type == QLatin1String("double"))
        type = QStringLiteral("value");
    // A null delta gives a precision of 1.0; a text that is not a number gives 0, as do null min
    // and max below.
    const QVariant delta = row.value(QStringLiteral("Delta"));

    QJsonObject item {
        {QStringLiteral("name"), row.value(QStringLiteral("name")).toString()},
        {QStringLiteral("translate"), translations},
        {QStringLiteral("type"), type},
        {QStringLiteral("precision"), delta.isNull() ? 1.0 : delta.toDouble()},
        {QStringLiteral("min"), row.value(QStringLiteral("Min")).toDouble()},
        {QStringLiteral("max"), row.value(QStringLiteral("Max")).toDouble()},
        {QStringLiteral("suffix"), row.value(QStringLiteral("Units")).toString()},
    };
    const QJsonValue value = defaultValue(type, row.value(QStringLiteral("defaultvalue")));
    if (!value.isUndefined())
        item.insert(QStringLiteral("default"), value);
    // Empty parts are kept: "low;;high" gives "low", "" and "high", and an empty or null
    // valuearray gives a list holding one empty text.
    if (type == QLatin1String("box")) {
        const QStringList values = row.value(QStringLiteral("valuearray"))
                                       .toString()
                                       .split(QLatin1Char(';'), Qt::KeepEmptyParts);
        item.insert(QStringLiteral("values"), QJsonArray::fromStringList(values));
    }
    return item;
}

QJsonObject ApplicationConfigModelPrivate::translations(
    QSqlQuery &query, const QString &textColumn) const
{
    QJsonObject result;
    if (!query.exec()) {
        warn(query);
        return result;
    }
    while (query.next()) {
        const QSqlRecord row = query.record();
        // A language listed twice keeps the text of its last row, since insert replaces.
        result.insert(
            row.value(QStringLiteral("langcode")).toString(), row.value(textColumn).toString());
    }
    return result;
}

void ApplicationConfigModelPrivate::warn(const QSqlQuery &query) const
{
    qWarning() << "bool ApplicationConfigModel::load(const QString&)"
               << velkaron::database::queryToString(query) << query.lastError().databaseText();
}

QJsonArray ApplicationConfigModelPrivate::tabs() const
{
    return document.value(QLatin1String("tabs")).toArray();
}

// The map is keyed by tab name, so it is sorted by name rather than in document order. A tab
// without a string title in that language maps to its own name.
QMap<QString, QString> ApplicationConfigModel::groups(const QString &language) const
{
    QMap<QString, QString> result;
    const QJsonArray tabs = d_func()->tabs();
    for (const QJsonValue &entry : tabs) {
        const QString name = tabName(entry);
        const QJsonValue title = entry.toObject()
                                     .value(QLatin1String("tab"))
                                     .toObject()
                                     .value(QLatin1String("translate"))
                                     .toObject()
                                     .value(language);
        result.insert(name, title.isString() ? title.toString() : name);
    }
    return result;
}

QMap<QString, QStringList> ApplicationConfigModel::parametres() const
{
    QMap<QString, QStringList> result;
    const QJsonArray tabs = d_func()->tabs();
    for (const QJsonValue &entry : tabs) {
        QStringList names;
        const QJsonArray parameters = tabParameters(entry);
        for (const QJsonValue &item : parameters)
            names.append(item.toObject().value(QLatin1String("name")).toString());
        result.insert(tabName(entry), names);
    }
    return result;
}

// Keys have the form "/<tab>/<name>", for example "/Print/copies". A parameter without "default"
// is still listed, with an invalid QVariant. A later parameter with the same name on the same tab
// replaces the earlier one.
QMap<QString, QVariant> ApplicationConfigModel::defaultValues() const
{
    QMap<QString, QVariant> result;
    const QJsonArray tabs = d_func()->tabs();
    for (const QJsonValue &entry : tabs) {
        const QString tab = tabName(entry);
        if (tab.isEmpty())
            continue;
        const QJsonArray parameters = tabParameters(entry);
        for (const QJsonValue &value : parameters) {
            const QJsonObject item = value.toObject();
            const QString key
                = QStringLiteral("/%1/%2").arg(tab, item.value(QLatin1String("name")).toString());
            const QJsonValue given = item.value(QLatin1String("default"));
            QVariant converted;
            switch (given.type()) {
            case QJsonValue::Bool:
                converted = given.toBool();
                break;
            case QJsonValue::Double:
                // Every number comes back as a double, int parameters included.
                converted = given.toDouble();
                break;
            case QJsonValue::String:
                converted = given.toString();
                break;
            case QJsonValue::Array: {
                QStringList texts;
                const QJsonArray elements = given.toArray();
                for (const QJsonValue &element : elements)
                    texts.append(element.toString());
                converted = texts;
                break;
            }
            default:
                break;
            }
            result.insert(key, converted);
        }
    }
    return result;
}

QJsonObject ApplicationConfigModel::raw(const QString &tab) const
{
    const QJsonArray tabs = d_func()->tabs();
    for (const QJsonValue &entry : tabs) {
        if (tabName(entry) == tab)
            return entry.toObject();
    }
    return {};
}
