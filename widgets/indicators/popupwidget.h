#pragma once

#include "velkaronwidgets_export.h"

#include <QWidget>

/*
 * A floating panel for the host's child widgets: a frameless, translucent popup painted as
 * the toolkit's white card with a soft shadow. Shown, it places itself centred under its
 * parent widget, or above it when there is no room below inside the parent's window, and
 * shifted sideways to stay inside that window. It closes when the user presses outside it.
 */
class VELKARONWIDGETS_EXPORT PopupWidget : public QWidget
{
    Q_OBJECT

public:
    explicit PopupWidget(QWidget *parent = nullptr);

    // Sizes the popup to its contents and places it against its parent widget, as above.
    void adjustSize();

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
};
