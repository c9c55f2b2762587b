#pragma once

#include "velkaronwidgets_export.h"

#include <QLabel>

#include <memory>

class LabelPrivate;

/*
 * A label that elides its text to its width, or scales its picture to its size keeping the
 * aspect ratio. With Qt::ElideNone it behaves as a plain label; in an eliding mode it draws
 * the elided text only (no picture) and may shrink to the width of "...".
 */
class VELKARONWIDGETS_EXPORT Label : public QLabel
{
    Q_OBJECT
    Q_PROPERTY(Qt::TextElideMode elideMode READ elideMode WRITE setElideMode)

public:
    explicit Label(QWidget *parent = nullptr);
    explicit Label(const QString &text, QWidget *parent = nullptr);
    ~Label() override;

    void setText(const QString &text);
    // Keeps the picture as given and shows a copy scaled to the label's size.
    void setPixmap(const QPixmap &pixmap);

    Qt::TextElideMode elideMode() const;
    void setElideMode(Qt::TextElideMode mode);

    // The text elided in the current mode to the given width, as it will be drawn.
    void cacheElidedText(const int &width);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    int heightForWidth(int width) const override;

protected:
    Label(LabelPrivate &dd, QWidget *parent);

    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

    std::unique_ptr<LabelPrivate> d_ptr;

private:
    Q_DECLARE_PRIVATE(Label)
};
