#pragma once

#include "velkaronwidgets_export.h"

#include <QLineEdit>

#include <memory>

class LineEditPrivate;
class QPushButton;

/*
 * A line edit that carries buttons inside its end (the right end in left-to-right text) and
 * shows a progress fill, in the palette's highlight colour, behind its text. The fill shows
 * through only where the line edit's own panel is transparent (the host's style).
 */
class VELKARONWIDGETS_EXPORT LineEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit LineEdit(QWidget *parent = nullptr);
    explicit LineEdit(const QString &text, QWidget *parent = nullptr);
    ~LineEdit() override;

    // The newest button comes first, next to the text. A button without a parent becomes a
    // child of the line edit. The text keeps clear of the buttons from the next show or
    // language change on.
    void addButton(QPushButton *button);

    // Percent, 0 to 99; any other value is stored as 0.
    int progress() const;
    void setProgress(const int &progress);

protected:
    LineEdit(LineEditPrivate &dd, QWidget *parent);

    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

    std::unique_ptr<LineEditPrivate> d_ptr;

private:
    Q_DECLARE_PRIVATE(LineEdit)
};
