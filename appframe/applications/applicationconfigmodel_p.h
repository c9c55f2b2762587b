#pragma once

// Private implementation of ApplicationConfigModel; not part of the library's API.

#include "applicationconfigmodel.h"

#include <QJsonArray>

class QSqlDatabase;
class QSqlQuery;
class QSqlRecord;

class ApplicationConfigModelPrivate
{
public:
    virtual ~ApplicationConfigModelPrivate() = default;

    // The new "tabs" array read through the open connection; false when the parameter query
    // failed.
    bool readTabs(const QSqlDatabase &db, const QString &systemName, QJsonArray *tabs) const;
    QJsonObject parameter(const QSqlRecord &row, const QJsonObject &translations) const;
    // Language code to text from the rows of an executed query; empty after a failure.
    QJsonObject translations(QSqlQuery &query, const QString &textColumn) const;
    // Logs a failed statement as the model's warning.
    void warn(const QSqlQuery &query) const;

    // The entries of the document's tabs, with their names.
    QJsonArray tabs() const;

    ApplicationConfigModel *q_ptr = nullptr;
    QJsonObject document;

    Q_DECLARE_PUBLIC(ApplicationConfigModel)
};
