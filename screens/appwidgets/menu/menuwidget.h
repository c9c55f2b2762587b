#pragma once

#include "appframewidgets_export.h"

#include <QList>
#include <QSharedPointer>
#include <QSize>
#include <QStringList>
#include <QWidget>

#include <memory>

class IApplication;
class MenuWidgetPrivate;

/*
 * The expandable application menu: collapsed, a round menu button; expanded (animated over
 * 300 ms to the owner's maximum size at the top left), the chosen applications as round icon
 * buttons in two rows, large above small. Choosing an application reports its system name
 * and collapses the menu.
 *
 * The owner sets the size limits (the minimum for collapsing, the maximum for expanding)
 * and the expanded size (lockExpandSize) before the first expansion.
 */
class APPFRAMEWIDGETS_EXPORT MenuWidget : public QWidget
{
    Q_OBJECT

public:
    explicit MenuWidget(QWidget *parent = nullptr);
    ~MenuWidget() override;

    // Replaces the buttons: one for each application whose description's type is not 0 and
    // whose system name is listed, large when it is in `big` (even if also in `small`),
    // small otherwise. Safe to call from a receiver of clicked().
    void load(const QList<QSharedPointer<IApplication>> &applications, const QStringList &big,
        const QStringList &small);

    // Animates the menu open or closed; emits signalShowMenu first.
    void showMenuWgt(const bool &expand);

    // The menu state (true: expanded); setting it alone changes nothing on screen.
    bool getStateMenu() const;
    void setStateMenu(const bool &expanded);

    // Stores the current y coordinate as the one to collapse to.
    void lockYcoordinate();
    void lockExpandSize(const QSize &size);
    QSize getButtonSize() const;

signals:
    // The system name of the chosen application, before the menu collapses.
    void clicked(QString name);
    void signalShowMenu(bool state);

protected:
    MenuWidget(MenuWidgetPrivate &dd, QWidget *parent);

    void paintEvent(QPaintEvent *event) override;

    std::unique_ptr<MenuWidgetPrivate> d_ptr;

private:
    Q_DECLARE_PRIVATE(MenuWidget)
};
