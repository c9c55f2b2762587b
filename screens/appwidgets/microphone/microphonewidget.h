#pragma once

#include "appframewidgets_export.h"

#include <QWidget>

#include <memory>

class MicrophoneWidgetPrivate;

/*
 * What the robot's ear is doing: idle, an eleven-frame microphone animation; hearing a voice
 * or searching for an answer, three coloured dots running across; speaking, nothing. A tap
 * (press and release inside) emits clicked().
 *
 * Animations run only while the widget is visible: every show and every hide returns it to
 * idle, and a hidden indicator keeps its state without animating.
 */
class APPFRAMEWIDGETS_EXPORT MicrophoneWidget : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(int number READ getNumber WRITE setNumber)
    Q_PROPERTY(int pos1 READ getPos1 WRITE setPos1)
    Q_PROPERTY(int pos2 READ getPos2 WRITE setPos2)
    Q_PROPERTY(int pos3 READ getPos3 WRITE setPos3)

public:
    enum MicState : int {
        MicIdle = 0,
        MicVoice = 1,
        MicSearch = 2,
        MicSpeak = 3,
    };
    Q_ENUM(MicState)

    explicit MicrophoneWidget(QWidget *parent = nullptr);
    ~MicrophoneWidget() override;

    // A MicState number.
    int state() const;

    // The idle frame drawn (0 to 10; a number outside draws the nearest frame).
    int getNumber() const;
    void setNumber(const int &number);
    // The horizontal centres of the three dots.
    int getPos1() const;
    void setPos1(const int &pos);
    int getPos2() const;
    void setPos2(const int &pos);
    int getPos3() const;
    void setPos3(const int &pos);

public slots:
    void startIdle();
    // The dots start one after another, 150 ms apart; nothing when already in that state.
    void startVoice();
    void startSearch();
    void startSpeak();

signals:
    void clicked();

protected:
    MicrophoneWidget(MicrophoneWidgetPrivate &dd, QWidget *parent);

    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

    std::unique_ptr<MicrophoneWidgetPrivate> d_ptr;

private:
    Q_DECLARE_PRIVATE(MicrophoneWidget)
};
