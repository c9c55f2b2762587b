#pragma once

// Not part of the library's interface: the private part of Kandril.

#include "kandril.h"
#include "kandrilqueuebrocker.h"
#include "repliccontext.h"

#include <QTimer>
#include <QUrl>

#include <memory>

class QWebChannel;
class QWebEngineView;

namespace kandril {

class ApplicationFolderInterceptor;
class KandrilProxy;

class KandrilPrivate
{
    Q_DECLARE_PUBLIC(Kandril)

public:
    // Between clearing the profile's cache and loading. The clearing runs in the background
    // with no signal when done, and a load that meets it in progress may never finish (Qt
    // 5.15): 50 ms suffice on an idle machine, 150 ms did not on a very busy one.
    static constexpr int loadDelayMs = 500;

    virtual ~KandrilPrivate();

    // Builds the view, the channel, the broker, the bridge and the layout.
    void init();
    void publish(const QString &topic, const QVariantMap &attributes = QVariantMap());
    // The topic handlers of the default set, each subscribed under the topic it serves.
    void createTopicHandlers(PluginInterface *plugin, VelkaronDialogModule *dialogModule);
    // Subscribes the handler under the topic it serves; the broker owns it from now on.
    template<typename Handler> Handler *add(Handler *handler)
    {
        q_ptr->registerEventHandler(handler->topic(), handler);
        return handler;
    }

    QWebChannel *channel = nullptr; // child of the view's page
    QWebEngineView *view = nullptr; // child of the widget
    Kandril *q_ptr = nullptr;
    // Made by the first defaultHandlers(). It outlives the handlers that use it: the broker
    // is retired with it.
    std::unique_ptr<ReplicContext> context;
    std::unique_ptr<KandrilQueueBrocker> brocker;
    KandrilProxy *proxy = nullptr; // child of the widget
    ApplicationFolderInterceptor *folderInterceptor = nullptr; // child of the view's page

    QTimer loadDelay;
    QUrl pendingUrl;
    QString statisticPeriodicity;
};

} // namespace kandril
