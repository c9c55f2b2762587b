#pragma once

// Not part of the library's interface: the private part of Kandril.

#include "kandril.h"
#include "messagequeuebrocker.h"

#include <QTimer>
#include <QUrl>

#include <memory>

class QWebChannel;
class QWebEngineView;

namespace kandril {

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

    QWebChannel *channel = nullptr; // child of the view's page
    QWebEngineView *view = nullptr; // child of the widget
    Kandril *q_ptr = nullptr;
    std::unique_ptr<MessageQueueBrocker> brocker;
    KandrilProxy *proxy = nullptr; // child of the widget

    QTimer loadDelay;
    QUrl pendingUrl;
};

} // namespace kandril
