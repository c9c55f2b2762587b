#pragma once

#include "appframewidgets_export.h"

#include <QWidget>

#include <memory>

class MicMuteButtonWidgetPrivate;

/*
 * A one-button microphone switch: muting sets the microphone's level to 0, unmuting sets the
 * level saved when the button was made. The button shows the crossed-out microphone while the
 * microphone is live and the microphone while it is muted.
 *
 * Without a sound server the saved level is unknown (-1): it is read again when muting, and an
 * unknown level is never set.
 */
class APPFRAMEWIDGETS_EXPORT MicMuteButtonWidget : public QWidget
{
    Q_OBJECT

public:
    explicit MicMuteButtonWidget(QWidget *parent = nullptr);
    ~MicMuteButtonWidget() override;

    // The muted state; setting it alone changes neither the level nor the glyph.
    bool getState() const;
    void setState(const bool &muted);

    // Saves the microphone's current level.
    void saveDefaultMic();
    // Sets the microphone to the saved level, when that is known.
    void setDefaultMic();
    void setZeroMic();

protected:
    MicMuteButtonWidget(MicMuteButtonWidgetPrivate &dd, QWidget *parent);

    void paintEvent(QPaintEvent *event) override;

    std::unique_ptr<MicMuteButtonWidgetPrivate> d_ptr;

private:
    Q_DECLARE_PRIVATE(MicMuteButtonWidget)
};
