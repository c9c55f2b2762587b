#pragma once

#include "promoviewerbase.h"

#include <memory>

class PromoItem;
class QGraphicsScene;
class QGraphicsView;

// Shows a still picture (a local file or a compiled-in resource), scaled down to fit and
// centred.
class VELKARONWIDGETS_EXPORT PictureViewer : public PromoViewerBase
{
    Q_OBJECT

public:
    explicit PictureViewer(QWidget *parent = nullptr);
    ~PictureViewer() override;

    void start() override;
    void stop() override;

private:
    QGraphicsScene *m_scene;
    QGraphicsView *m_view;
    // Owned here, not by the scene: stop() takes it out of the scene without deleting it.
    std::unique_ptr<PromoItem> m_item;
};
