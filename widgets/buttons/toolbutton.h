#pragma once

#include "velkaronwidgets_export.h"

#include <QToolButton>

#include <memory>

class ToolButtonPrivate;

/*
 * A tool button for a touch screen that can show one glyph of the icon font as its icon,
 * like PushButton: drawn in the palette's text colours, highlighted while the finger is
 * down, built at the first polish or the next style change after setTextIcon. The glyph is always drawn at full
 * size. Without a text icon the button behaves as a QToolButton.
 */
class VELKARONWIDGETS_EXPORT ToolButton : public QToolButton
{
public:
    explicit ToolButton(QWidget *parent = nullptr);
    ~ToolButton() override;

    // Stores the glyph; the icons are rendered at the next style change.
    void setTextIcon(const QString &glyph);

    // Shows an ordinary icon and ends the text-icon behaviour for good.
    void setIcon(const QIcon &icon);

protected:
    ToolButton(ToolButtonPrivate &dd, QWidget *parent);

    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

    std::unique_ptr<ToolButtonPrivate> d_ptr;

private:
    Q_DECLARE_PRIVATE(ToolButton)
};
