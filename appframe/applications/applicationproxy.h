#pragma once

#include "iapplication.h"

/*
 * Another application as a plugin sees it: every operation is a signal that returns the
 * value of the receiver connected to it, or a default-constructed value (null, false,
 * status 0, invalid) when nothing answers directly. The plugin connects all operations but
 * start to the registered application; start is the host's to connect.
 */
class APPFRAME_EXPORT ApplicationProxy : public IApplication
{
    Q_OBJECT

public:
    explicit ApplicationProxy(QObject *parent = nullptr);

signals:
    IApplicationDataPtr data() const override;
    IApplicationInfoPtr info() const override;
    IApplicationConfigModelPtr model() const override;
    bool start(const QStringList &arguments) override;
    RetData::FinishStatus finishStatus() const override;
    QVariant returnData() const override;
};
