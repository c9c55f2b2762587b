#include "kandril.h"
#include "kandril_p.h"

#include "applicationfolderinterceptor.h"
#include "kandrilproxy.h"
#include "kandrilqueuebrocker.h"

#include <QGridLayout>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

namespace kandril {

// A publish() may be on the stack, its handler waiting in a local event loop in which the
// widget was deleted: the broker, its handlers and the replica context they use stay until it
// returns, and nothing reaches the page meanwhile.
KandrilPrivate::~KandrilPrivate()
{
    KandrilQueueBrocker::retire(
        std::move(brocker), std::shared_ptr<ReplicContext>(std::move(context)));
}

void KandrilPrivate::init()
{
    Q_Q(Kandril);
    view = new QWebEngineView(q);
    channel = new QWebChannel(view->page());
    view->page()->setWebChannel(channel);
    folderInterceptor = new ApplicationFolderInterceptor(view->page());
    view->page()->setUrlRequestInterceptor(folderInterceptor);
    brocker = std::make_unique<KandrilQueueBrocker>();
    proxy = new KandrilProxy(brocker.get(), q);
    channel->registerObject(QStringLiteral("_velkaron_internal"), proxy);

    auto *layout = new QGridLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view, 0, 0, 1, 1);
    q->setLayout(layout);

    loadDelay.setSingleShot(true);
    loadDelay.setInterval(loadDelayMs);
    QObject::connect(&loadDelay, &QTimer::timeout, view, [this] { view->load(pendingUrl); });
}

Kandril::Kandril(QWidget *parent)
    : Kandril(*new KandrilPrivate, parent)
{ }

Kandril::Kandril(KandrilPrivate &dd, QWidget *parent)
    : QWidget(parent)
    , d_ptr(&dd)
{
    d_ptr->q_ptr = this;
    d_ptr->init();
}

// The private part goes first: outside a dispatch the broker deletes the handlers while the
// bridge and the view they may use still exist. The bridge serves nothing from here on.
Kandril::~Kandril()
{
    Q_D(Kandril);
    d->proxy->serve(nullptr, QUrl());
    d_ptr.reset();
}

void Kandril::load(const QString &url, const QString &, bool)
{
    Q_D(Kandril);
    QWebEngineProfile *profile = d->view->page()->profile();
    profile->clearAllVisitedLinks();
    profile->clearHttpCache();
    d->pendingUrl = QUrl(url, QUrl::TolerantMode);
    d->folderInterceptor->setApplication(d->pendingUrl);
    d->proxy->serve(d->view->page(), d->pendingUrl);
    d->loadDelay.start();
}

MessageQueueBrocker *Kandril::brocker() const
{
    Q_D(const Kandril);
    return d->brocker.get();
}

void Kandril::registerEventHandler(const QString &topic, MessageHandler *handler)
{
    Q_D(Kandril);
    d->brocker->subscribe(topic, handler);
}

void Kandril::registerEventHandler(const QString &topic, std::function<void(Message)> function)
{
    Q_D(Kandril);
    d->brocker->subscribe(topic, std::move(function));
}

} // namespace kandril
