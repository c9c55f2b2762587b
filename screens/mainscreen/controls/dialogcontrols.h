#pragma once

#include "mainscreen_export.h"

#include <QDialog>

#include <memory>

class DialogControlsPrivate;

/*
 * The speech controls: a small frameless dialog with steppers for the speech rate (-10 to 7),
 * the loudspeaker volume (0 to 100, in steps of 3) and, hidden, the microphone level (30 to 70).
 * Volume and microphone changes reach the sound server at once; rate changes leave as
 * signalTTSRate() for the speech service. Showing it reads the volume and the microphone level
 * again; the opener sets the rate (setTTSRate) first.
 *
 * Its size follows its parent's (or, without one, the screen's available area): at least 45 %
 * of its width, at most 90 % each way.
 */
class MAINSCREEN_EXPORT DialogControls : public QDialog
{
    Q_OBJECT

public:
    explicit DialogControls(QWidget *parent = nullptr);
    ~DialogControls() override;

    // Shows the rate (kept within its bounds); emits nothing.
    void setTTSRate(const int &rate);
    // While shown: fits the dialog to its content and centres it on the parent. It is not the
    // repaint that QWidget::update() is.
    void update();

signals:
    void signalTTSRate(int rate);

protected:
    DialogControls(DialogControlsPrivate &dd, QWidget *parent);

    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

    std::unique_ptr<DialogControlsPrivate> d_ptr;

private:
    Q_DECLARE_PRIVATE(DialogControls)
};
