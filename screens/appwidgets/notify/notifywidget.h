#pragma once

#include "appframewidgets_export.h"

#include <QFont>
#include <QWidget>

#include <memory>

class NotifyWidgetPrivate;

/*
 * A banner of one word-wrapped line or a few: showNotify() shows a text (without its "+"
 * signs) in the label's current font, made smaller one pixel at a time until it fits the
 * label, but never below 13 px; hideNotify() clears it at once or after a delay, and gives the
 * label back the restore font. The label starts at 20 px, which is also the first restore
 * font. The widget itself stays shown.
 */
class APPFRAMEWIDGETS_EXPORT NotifyWidget : public QWidget
{
    Q_OBJECT

public:
    explicit NotifyWidget(QWidget *parent = nullptr);
    ~NotifyWidget() override;

    bool isVisibleNotify() const;
    // The font the label gets back when the banner is cleared.
    void setFontNotify(const QFont &font);
    // The label's current font.
    QFont getFontNotify() const;

public slots:
    // Replaces the text and cancels a pending delayed clear.
    void showNotify(QString text);
    // Clears the banner now (0 or less) or after that many milliseconds.
    void hideNotify(int timeout = 0);

protected:
    NotifyWidget(NotifyWidgetPrivate &dd, QWidget *parent);

    void hideEvent(QHideEvent *event) override;

    std::unique_ptr<NotifyWidgetPrivate> d_ptr;

private:
    Q_DECLARE_PRIVATE(NotifyWidget)
};
