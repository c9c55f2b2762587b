#pragma once

#include "velkaronwidgets_export.h"

#include <QLayout>
#include <QStyle>

#include <memory>

class FlowLayoutPrivate;

/*
 * Places widgets in rows that wrap at the available width, like words in a paragraph, and
 * shifts every finished row to the left, the centre or the right (setAlignment).
 *
 * A spacing of -1 means the spacing of the parent widget's style, or the parent layout's
 * spacing; without either, the style of each item's widget decides.
 */
class VELKARONWIDGETS_EXPORT FlowLayout : public QLayout
{
public:
    explicit FlowLayout(QWidget *parent, int margin = -1, int hSpacing = -1, int vSpacing = -1);
    explicit FlowLayout(int margin = -1, int hSpacing = -1, int vSpacing = -1);
    ~FlowLayout() override;

    // The row alignment (left, centre or right); it takes effect at the next layout pass.
    using QLayout::setAlignment;
    void setAlignment(Qt::Alignment alignment);

    int horizontalSpacing() const;
    int verticalSpacing() const;

    void addItem(QLayoutItem *item) override;
    Qt::Orientations expandingDirections() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect &rect) override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    int count() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    FlowLayout(FlowLayoutPrivate &dd, QWidget *parent, int margin, int hSpacing, int vSpacing);

    std::unique_ptr<FlowLayoutPrivate> d_ptr;

private:
    Q_DECLARE_PRIVATE(FlowLayout)
};
