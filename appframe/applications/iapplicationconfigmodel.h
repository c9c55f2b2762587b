#pragma once

#include "appframe_export.h"

#include <QMap>
#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

/*
 * An application's parameter model: its parameters grouped in tabs, with titles per language
 * and default values. The maps are ordered by key (tab names compare as text), not in tab
 * order.
 */
class APPFRAME_EXPORT IApplicationConfigModel : public QObject
{
    Q_OBJECT

public:
    explicit IApplicationConfigModel(QObject *parent = nullptr);

    // Tab name to the tab's title in the language, or to the tab name when it has none.
    virtual QMap<QString, QString> groups(const QString &language) const = 0;
    // Tab name to the names of the tab's parameters, in parameter order.
    virtual QMap<QString, QStringList> parametres() const = 0;
    // "/<tab>/<parameter>" to the parameter's default value (invalid when it has none).
    virtual QMap<QString, QVariant> defaultValues() const = 0;
};

typedef QSharedPointer<IApplicationConfigModel> IApplicationConfigModelPtr;
