/*
 * Shows a still picture as one PromoItem in a graphics scene whose rectangle matches the viewer's
 * size. On each start the view is sized, the item's bounds are set, and the picture is loaded and
 * added; stop removes the item from the scene again without deleting it, so start can add it once
 * more.
 */
#include "pictureviewer.h"

#include "contentpath.h"
#include "promoitem.h"

#include <QGraphicsScene>
#include <QGraphicsView>
#include <QVBoxLayout>

PictureViewer::PictureViewer(QWidget *parent)
    : PromoViewerBase(parent)
    , m_scene(new QGraphicsScene(this))
    , m_view(new QGraphicsView(m_scene, this))
    , m_item(std::make_unique<PromoItem>())
{
    // One static item: no index, a cached background and smart updates are all it needs.
    m_scene->setItemIndexMethod(QGraphicsScene::NoIndex);
    m_view->setRenderHints(m_view->renderHints() | QPainter::Antialiasing);
    m_view->setCacheMode(QGraphicsView::CacheBackground);
    m_view->setViewportUpdateMode(QGraphicsView::SmartViewportUpdate);
    // Without scroll bars the view cannot shift the scene, so the item's origin stays at the
    // view's top-left.
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
}

PictureViewer::~PictureViewer()
{
    stop();
}

void PictureViewer::start()
{
    const QString path = velkaron::contentPath(contentUrl());
    // The view takes the viewer's current size, so the size must be set before start, as the
    // preview dialog does.
    m_view->setFixedSize(size());
    const QRectF area(0, 0, m_view->width(), m_view->height());
    m_scene->setSceneRect(area);
    // The bounds must be set before loading, because loadPromo scales the picture down to them.
    m_item->setBoundingRect(area);
    m_item->loadPromo(path);
    m_scene->addItem(m_item.get());
}

void PictureViewer::stop()
{
    // A copy of the list is iterated while items are removed; removeItem does not delete, so
    // m_item stays valid for the next start.
    const QList<QGraphicsItem *> items = m_scene->items();
    for (QGraphicsItem *item : items)
        m_scene->removeItem(item);
}
