#pragma once

#include "velkaronwidgets_export.h"

#include <QListView>

#include <memory>

class ListViewPrivate;

/*
 * A list for a touch screen. A tap on the square at the right end of a checkable row lets
 * the delegate toggle its check mark and reports the row by checked(); any other tap is an
 * ordinary click, and only when the finger is lifted on the row it went down on. Rows dropped
 * inside the list are inserted before the row under the finger (after it near its lower edge,
 * at the end below the last row); indexesMoved() follows every applied drop.
 */
class VELKARONWIDGETS_EXPORT ListView : public QListView
{
    Q_OBJECT

public:
    explicit ListView(QWidget *parent = nullptr);
    ~ListView() override;

signals:
    // After a tap on the check area of a row, also when the delegate left it unchanged.
    void checked(const QModelIndex &index);
    void indexesMoved();

protected:
    ListView(ListViewPrivate &dd, QWidget *parent);

    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void dropEvent(QDropEvent *event) override;

    std::unique_ptr<ListViewPrivate> d_ptr;

private:
    Q_DECLARE_PRIVATE(ListView)
};
