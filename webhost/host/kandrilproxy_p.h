#pragma once

// Not part of the library's interface: the private part of KandrilProxy.

#include "kandrilproxy.h"

#include <QMetaObject>
#include <QPointer>
#include <QWebEnginePage>

namespace kandril {

class KandrilProxyPrivate
{
    Q_DECLARE_PUBLIC(KandrilProxy)

public:
    virtual ~KandrilProxyPrivate() = default;

    // True while the page shows a document of the application's origin; names a foreign
    // page's origin in the log once.
    bool admitsPage();

    MessageQueueBrocker *brocker = nullptr;
    QPointer<QWebEnginePage> page;
    QUrl application;
    // The foreign document now shown has been named in the log.
    bool foreignPageWarned = false;
    QMetaObject::Connection pageWatch;

    KandrilProxy *q_ptr = nullptr;
};

} // namespace kandril
