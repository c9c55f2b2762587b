#pragma once

#include "velkaronwidgets_export.h"

#include <QStyledItemDelegate>

#include <memory>

class FileItemDelegatePrivate;

/*
 * Draws a list's rows with the check indicator at the right end. A row's decoration may be
 * a colour, an icon, a pixmap, or a string holding one glyph of the icon font, which is drawn
 * in the palette's text colour at the view's decoration size.
 */
class VELKARONWIDGETS_EXPORT FileItemDelegate : public QStyledItemDelegate
{
public:
    explicit FileItemDelegate(QObject *parent = nullptr);
    ~FileItemDelegate() override;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
        const QModelIndex &index) const override;
    // Uses the same option as paint, so the check indicator is hit where it is drawn.
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
        const QModelIndex &index) override;

protected:
    FileItemDelegate(FileItemDelegatePrivate &dd, QObject *parent);

    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

    std::unique_ptr<FileItemDelegatePrivate> d_ptr;

private:
    Q_DECLARE_PRIVATE(FileItemDelegate)
};
