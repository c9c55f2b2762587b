#pragma once

#include "iapplication.h"

#include <memory>

class ApplicationPrivate;

/*
 * An installed application as the host registers it: its data, and the result the host
 * recorded when it last finished. Starting it is a request to the host (the start signal);
 * the object itself keeps no running state.
 */
class APPFRAME_EXPORT Application : public IApplication
{
    Q_OBJECT

public:
    explicit Application(QObject *parent = nullptr);
    ~Application() override;

    // Replaces the application's data.
    void load(const QSharedPointer<IApplicationData> &data);

    IApplicationDataPtr data() const override;
    // Null while no data is loaded.
    IApplicationInfoPtr info() const override;
    IApplicationConfigModelPtr model() const override;

    /*
     * Emits start with the application's system name and the arguments and returns what the
     * host's directly connected receiver returned: false with no such receiver, and false
     * without emitting when there is no data or no description.
     */
    bool start(const QStringList &arguments) override;

    RetData::FinishStatus finishStatus() const override;
    QVariant returnData() const override;
    // Records how the application finished (both fields).
    void setReturnData(const RetData &result);

signals:
    // The request to start the application; the host answers whether it did.
    bool start(const QString &sys_name, const QStringList &arguments);

protected:
    Application(ApplicationPrivate &dd, QObject *parent);

    std::unique_ptr<ApplicationPrivate> d_ptr;

private:
    Q_DECLARE_PRIVATE(Application)
};
