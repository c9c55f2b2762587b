#pragma once

#include "velkaronwidgets_export.h"

#include <QComboBox>

#include <memory>

class ComboBoxPrivate;

/*
 * A combo box whose current text can be elided. Any mode other than Qt::ElideNone shortens
 * a text that does not fit at its right end.
 */
class VELKARONWIDGETS_EXPORT ComboBox : public QComboBox
{
    Q_OBJECT
    Q_PROPERTY(Qt::TextElideMode elideMode READ elideMode WRITE setElideMode)

public:
    explicit ComboBox(QWidget *parent = nullptr);
    ~ComboBox() override;

    Qt::TextElideMode elideMode() const;
    void setElideMode(Qt::TextElideMode mode);

protected:
    ComboBox(ComboBoxPrivate &dd, QWidget *parent);

    void paintEvent(QPaintEvent *event) override;

    std::unique_ptr<ComboBoxPrivate> d_ptr;

private:
    Q_DECLARE_PRIVATE(ComboBox)
};
