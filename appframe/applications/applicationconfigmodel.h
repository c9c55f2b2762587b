#pragma once

#include "iapplicationconfigmodel.h"

#include <QJsonObject>

#include <memory>

class ApplicationConfigModelPrivate;

/*
 * An application's parameter model, read from the robot database's parameter tables
 * (robotparameter, robotparametertype, robotparametertransl, robotparametersection,
 * language) into one document:
 *
 *   {"tabs": [{"tab": {"name": <section>, "translate": {<langcode>: <title>}},
 *              "parametres": [{"name", "translate", "type", "precision", "min", "max",
 *                              "suffix", "default", "values"}, ...]}, ...]}
 *
 * Tabs come in the order in which the parameter rows first name their section; "int" and
 * "double" parameters have the type "value"; "default" is converted by type and absent for
 * types without a conversion; "values" exists for "box" only.
 */
class APPFRAME_EXPORT ApplicationConfigModel : public IApplicationConfigModel
{
    Q_OBJECT

public:
    explicit ApplicationConfigModel(QObject *parent = nullptr);
    ~ApplicationConfigModel() override;

    /*
     * Reads the visible parameters of the application with this system name through a clone
     * of the default database connection, named "AppConfigModel" for the duration of the call
     * (so a load must not run in two threads at once). False, with the document unchanged,
     * when the clone does not open or the parameter query fails; a failed translation or
     * title query leaves that object's "translate" empty and the load goes on.
     */
    bool load(const QString &systemName);

    QMap<QString, QString> groups(const QString &language) const override;
    QMap<QString, QStringList> parametres() const override;
    QMap<QString, QVariant> defaultValues() const override;

    // The whole entry ("tab" and "parametres") of the first tab with exactly this name; an
    // empty object when there is none.
    QJsonObject raw(const QString &tab) const;

protected:
    ApplicationConfigModel(ApplicationConfigModelPrivate &dd, QObject *parent);

    std::unique_ptr<ApplicationConfigModelPrivate> d_ptr;

private:
    Q_DECLARE_PRIVATE(ApplicationConfigModel)
};
