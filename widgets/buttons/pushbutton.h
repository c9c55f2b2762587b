#pragma once

#include "velkaronwidgets_export.h"

#include <QPushButton>

#include <memory>

class PushButtonPrivate;

/*
 * A push button for a touch screen that can show one glyph of the icon font as its icon
 * (a "text icon"). The glyph is drawn in the colours of the button's palette, so a style
 * sheet's text colour also colours the symbol, and it turns to the highlighted-text colour
 * while the finger is down. Without a text icon the button behaves as a QPushButton that is
 * 20 pixels wider.
 *
 * The glyph pixmaps are built when the button is first polished (normally when it is first
 * shown) and at every style change: on a button already shown, setTextIcon takes effect at
 * the next style change (for example when a style sheet is set on it or an ancestor).
 */
class VELKARONWIDGETS_EXPORT PushButton : public QPushButton
{
public:
    explicit PushButton(QWidget *parent = nullptr);
    explicit PushButton(const QString &text, QWidget *parent = nullptr);
    PushButton(const QIcon &icon, const QString &text, QWidget *parent = nullptr);
    ~PushButton() override;

    // Stores the glyph; the icons are rendered at the next style change.
    void setTextIcon(const QString &glyph);

    // Shows an ordinary icon and ends the text-icon behaviour for good.
    void setIcon(const QIcon &icon);

    QSize sizeHint() const override;

protected:
    PushButton(PushButtonPrivate &dd, QWidget *parent);

    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

    std::unique_ptr<PushButtonPrivate> d_ptr;

private:
    Q_DECLARE_PRIVATE(PushButton)
};
