#pragma once

// Private implementation of PluginInterface; not part of the library's API.

#include "plugininterface.h"

#include <QPointer>
#include <QWeakPointer>

class PluginInterfacePrivate
{
public:
    virtual ~PluginInterfacePrivate() = default;

    // Makes the proxy a child of the plugin and shares it; remembered so that the plugin can
    // let go of it when it is destroyed.
    template<class Proxy> QSharedPointer<Proxy> createProxy();
    // Builds the proxy for the first interface the device implements; null for none.
    QSharedPointer<IDevice> createDeviceProxy(const QSharedPointer<IDevice> &device);
    // Emits the manager's parameter signal with a fresh request; invalid without a manager.
    QVariant requestParameter(ParameterType type, const QString &name) const;
    // The manager's own application registered under the plugin's system name.
    QSharedPointer<IApplication> ownApplication() const;

    QString sysName;
    QStringList arguments;
    QSharedPointer<IApplicationManager> manager;
    bool started = false;
    // Owned by its parent widget, which may delete it at any time.
    QPointer<QWidget> centralWidget;
    QList<QSharedPointer<IApplication>> applications;
    QSharedPointer<IInteractionService> interactionService;
    QSharedPointer<IASRService> asrService;
    QSharedPointer<ITTSService> ttsService;
    QMap<Device, QSharedPointer<IDevice>> devices;
    PluginInterface *q_ptr = nullptr;

    // Every proxy made so far, also those the plugin no longer lists.
    QList<QWeakPointer<QObject>> createdProxies;

    Q_DECLARE_PUBLIC(PluginInterface)
};
