#pragma once

#include "iapplicationdata.h"

#include <memory>

class ApplicationDataPrivate;

/*
 * An installed application's folder and description with the description object and
 * parameter model built from them. The host sets the folder and the description, then calls
 * load (again whenever either changes). info() and model() are never null; the two objects
 * are owned by the shared pointers alone, so they outlive this object while anyone holds
 * them.
 */
class APPFRAME_EXPORT ApplicationData : public IApplicationData
{
    Q_OBJECT

public:
    explicit ApplicationData(QObject *parent = nullptr);
    ~ApplicationData() override;

    void setAppFolder(const QString &folder);
    QString appFolder() const override;

    void setMetaData(const QJsonObject &description);
    QJsonObject metaData() const override;

    IApplicationInfoPtr info() const override;
    IApplicationConfigModelPtr model() const override;

    /*
     * Reads the description object from the folder and the description, then loads the
     * parameter model for its system name. A model that fails to load keeps what it had
     * (the model logs database errors).
     */
    void load();

protected:
    ApplicationData(ApplicationDataPrivate &dd, QObject *parent);

    std::unique_ptr<ApplicationDataPrivate> d_ptr;

private:
    Q_DECLARE_PRIVATE(ApplicationData)
};
