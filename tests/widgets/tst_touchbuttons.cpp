/*
 * Qt Test suite for PushButton and ToolButton, which can show a text glyph as their icon.
 * setTextIcon only stores the glyph; its pixmaps are built at the next style change, such as a
 * sheet set on the button or an ancestor, or at the first polish. Tests read the icon's 128-pixel
 * pixmap and take its most common opaque colour, checking the sheet's color for the normal glyph,
 * selection-color while pressed and the disabled color. They also check that setIcon ends glyph
 * mode, that plain icons pass through untouched, and the push button's extra width and glyph
 * fitting.
 */
#include "glyphs.h"
#include "imageprobe.h"
#include "pushbutton.h"
#include "toolbutton.h"
#include "toolkitsheet.h"

#include <QApplication>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

using velkaron::test::dominantOpaqueColour;

namespace {

// color paints the normal glyph, selection-color the pressed one, and the :disabled color the
// disabled mode.
const QString glyphColours = QStringLiteral(
    "QAbstractButton { color: #ffffff; selection-color: #ff0000; }"
    "QAbstractButton:disabled { color: #808080; }");

// Both buttons behave alike; the tests run over each through this small front.
struct Button
{
    QAbstractButton *widget = nullptr;
    // setTextIcon exists on each concrete class, not on QAbstractButton, so both setters are bound
    // to the concrete object; setIcon likewise reaches the subclass's own version.
    std::function<void(const QString &)> setTextIcon;
    std::function<void(const QIcon &)> setIcon;
};

Button makeButton(const QString &kind, QWidget *parent)
{
    // Any kind other than "PushButton" yields a ToolButton.
    if (kind == QLatin1String("PushButton")) {
        auto *button = new PushButton(QStringLiteral("Go"), parent);
        return {button, [button](const QString &g) { button->setTextIcon(g); },
                [button](const QIcon &i) { button->setIcon(i); }};
    }
    auto *button = new ToolButton(parent);
    return {button, [button](const QString &g) { button->setTextIcon(g); },
            [button](const QIcon &i) { button->setIcon(i); }};
}

// The colour of the glyph the button currently shows in the given mode.
QColor shownGlyph(const QAbstractButton *button, QIcon::Mode mode = QIcon::Normal)
{
    // The most common opaque colour, so the transparent background around the glyph does not
    // count.
    return dominantOpaqueColour(button->icon().pixmap(128, mode).toImage());
}

void sendMouse(QWidget *widget, QEvent::Type type, const QPoint &pos, Qt::MouseButtons buttons)
{
    // Press and release name the left button as the event's button; moves name none and pass only
    // the held buttons, as real moves do.
    QMouseEvent event(type, pos, widget->mapToGlobal(pos),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

QIcon squareIcon(const QColor &colour)
{
    // A solid 32x32 square; tests compare icons by cacheKey to tell this icon from a built glyph.
    QPixmap pixmap(32, 32);
    pixmap.fill(colour);
    return QIcon(pixmap);
}

} // namespace

class TestTouchButtons : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void toolkitSheet();
    void glyphBuiltAtStyleChange_data();
    void glyphBuiltAtStyleChange();
    void pressAndDragSwapGlyph_data();
    void pressAndDragSwapGlyph();
    void setIconEndsTextIcon_data();
    void setIconEndsTextIcon();
    void withoutTextIconBehavesAsBase();
    void pushButtonIsWider_data();
    void pushButtonIsWider();
    void pushButtonFitsWideGlyph();
    void glyphColoursBeforeFirstShow();
};

void TestTouchButtons::initTestCase()
{
    // Glyphs are drawn from this font, so every colour check depends on it being installed.
    QVERIFY2(velkaron::test::fontInstalled(QStringLiteral("FontAwesome")),
             "the FontAwesome font (fonts-font-awesome) must be installed");
}

void TestTouchButtons::toolkitSheet()
{
    PushButton push;
    const QString sheet = velkaron::test::toolkitStyleSheet();
    // The shared sheet also holds the yes-button rule the question dialog test depends on.
    QVERIFY(sheet.contains(QLatin1String("Dialog QPushButton#btn_yes")));

    // Every constructor form, of both classes, must apply the shared sheet.
    QCOMPARE(push.styleSheet(), sheet);
    QCOMPARE(PushButton(QStringLiteral("text")).styleSheet(), sheet);
    QCOMPARE(PushButton(QIcon(), QStringLiteral("text")).styleSheet(), sheet);
    QCOMPARE(ToolButton().styleSheet(), sheet);
}

void TestTouchButtons::glyphBuiltAtStyleChange_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("PushButton") << "PushButton";
    QTest::newRow("ToolButton") << "ToolButton";
}

void TestTouchButtons::glyphBuiltAtStyleChange()
{
    QFETCH(QString, kind);
    QWidget window;
    const Button button = makeButton(kind, &window);
    window.show();

    button.setTextIcon(QString(velkaron::glyph::Folder));
    // Setting the glyph alone builds nothing; the ancestor sheet set next is what builds it.
    QVERIFY2(button.widget->icon().isNull(), "nothing is built before a style change");

    // A sheet on an ancestor is a style change for the button too.
    window.setStyleSheet(glyphColours);
    QCOMPARE(shownGlyph(button.widget), QColor("#ffffff"));
    QCOMPARE(shownGlyph(button.widget, QIcon::Disabled), QColor("#808080"));

    button.widget->setEnabled(false);
    QCOMPARE(button.widget->palette().color(QPalette::Disabled, QPalette::Text), QColor("#808080"));

    // A later style change repaints the glyph in the new colours, replacing the old pixmaps.
    window.setStyleSheet(QStringLiteral("QAbstractButton { color: #00ff00; }"));
    QCOMPARE(shownGlyph(button.widget), QColor("#00ff00"));
    // One size only: the restyle replaced the old pixmaps rather than adding more.
    QCOMPARE(button.widget->icon().availableSizes(QIcon::Normal).size(), 1);
}

void TestTouchButtons::pressAndDragSwapGlyph_data()
{
    glyphBuiltAtStyleChange_data();
}

void TestTouchButtons::pressAndDragSwapGlyph()
{
    QFETCH(QString, kind);
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    const Button button = makeButton(kind, &window);
    layout->addWidget(button.widget);
    button.setTextIcon(QString(velkaron::glyph::Warning));
    window.setStyleSheet(glyphColours);
    window.resize(300, 300);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QAbstractButton *widget = button.widget;
    const QPoint inside = widget->rect().center();
    // 40 pixels beyond the bottom-right corner, clearly outside the button.
    const QPoint outside = widget->rect().bottomRight() + QPoint(40, 40);
    QSignalSpy clicked(widget, &QAbstractButton::clicked);

    sendMouse(widget, QEvent::MouseButtonPress, inside, Qt::LeftButton);
    QVERIFY(widget->isDown());
    QCOMPARE(shownGlyph(widget), QColor("#ff0000"));

    // The first move outside is the one at which the base class lets the button up; the
    // glyph follows at the next move.
    sendMouse(widget, QEvent::MouseMove, outside, Qt::LeftButton);
    QVERIFY(!widget->isDown());
    QCOMPARE(shownGlyph(widget), QColor("#ff0000"));
    sendMouse(widget, QEvent::MouseMove, outside, Qt::LeftButton);
    QCOMPARE(shownGlyph(widget), QColor("#ffffff"));

    sendMouse(widget, QEvent::MouseMove, inside, Qt::LeftButton);
    QVERIFY(widget->isDown());
    sendMouse(widget, QEvent::MouseMove, inside, Qt::LeftButton);
    QCOMPARE(shownGlyph(widget), QColor("#ff0000"));

    // Releasing inside restores the normal glyph and counts exactly one click despite the drag out
    // and back.
    sendMouse(widget, QEvent::MouseButtonRelease, inside, Qt::NoButton);
    QCOMPARE(shownGlyph(widget), QColor("#ffffff"));
    QCOMPARE(clicked.count(), 1);
}

void TestTouchButtons::setIconEndsTextIcon_data()
{
    glyphBuiltAtStyleChange_data();
}

void TestTouchButtons::setIconEndsTextIcon()
{
    QFETCH(QString, kind);
    QWidget window;
    const Button button = makeButton(kind, &window);
    button.widget->resize(120, 60);
    button.setTextIcon(QString(velkaron::glyph::Folder));
    window.setStyleSheet(glyphColours);
    window.show();
    QCOMPARE(shownGlyph(button.widget), QColor("#ffffff"));

    const QIcon given = squareIcon(Qt::blue);
    button.setIcon(given);
    const QPoint inside = button.widget->rect().center();
    sendMouse(button.widget, QEvent::MouseButtonPress, inside, Qt::LeftButton);
    // After setIcon, neither a press nor a later style change swaps the given icon for a glyph.
    QCOMPARE(button.widget->icon().cacheKey(), given.cacheKey());
    sendMouse(button.widget, QEvent::MouseButtonRelease, inside, Qt::NoButton);
    window.setStyleSheet(QStringLiteral("QAbstractButton { color: #00ff00; }"));
    QCOMPARE(button.widget->icon().cacheKey(), given.cacheKey());
}

void TestTouchButtons::withoutTextIconBehavesAsBase()
{
    const QIcon given = squareIcon(Qt::blue);
    PushButton push(given, QStringLiteral("Go"));
    push.resize(120, 60);
    push.show();
    ToolButton tool;
    // The qualified call reaches QToolButton's setIcon directly, leaving the button outside glyph
    // mode.
    tool.QToolButton::setIcon(given);
    tool.resize(60, 60);
    tool.show();

    // With a plain icon and no glyph, both buttons keep the same icon through press, move, release
    // and a sheet change, and click once.
    for (QAbstractButton *button : {static_cast<QAbstractButton *>(&push),
                                    static_cast<QAbstractButton *>(&tool)}) {
        QSignalSpy clicked(button, &QAbstractButton::clicked);
        const QPoint inside = button->rect().center();
        sendMouse(button, QEvent::MouseButtonPress, inside, Qt::LeftButton);
        QCOMPARE(button->icon().cacheKey(), given.cacheKey());
        sendMouse(button, QEvent::MouseMove, inside, Qt::LeftButton);
        sendMouse(button, QEvent::MouseButtonRelease, inside, Qt::NoButton);
        QCOMPARE(button->icon().cacheKey(), given.cacheKey());
        QCOMPARE(clicked.count(), 1);
        button->setStyleSheet(glyphColours);
        QCOMPARE(button->icon().cacheKey(), given.cacheKey());
    }
}

void TestTouchButtons::pushButtonIsWider_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("withIcon");
    QTest::newRow("text") << "Answer" << false;
    QTest::newRow("icon and text") << "Answer" << true;
    QTest::newRow("empty") << "" << false;
}

void TestTouchButtons::pushButtonIsWider()
{
    QFETCH(QString, text);
    QFETCH(bool, withIcon);

    const QIcon icon = withIcon ? squareIcon(Qt::red) : QIcon();
    PushButton push(icon, text);
    QPushButton plain(icon, text);
    plain.setStyleSheet(push.styleSheet());
    // With the same icon, text and sheet, PushButton's size hint is a QPushButton's plus 20 pixels
    // of width and the same height, even for empty text.
    QCOMPARE(push.sizeHint(), plain.sizeHint() + QSize(20, 0));
}

void TestTouchButtons::pushButtonFitsWideGlyph()
{
    // The full battery is wider than the 128-pixel pixmap at 90 points: the push button
    // shrinks it to fit, the tool button draws it at full size and clips it.
    const QString wide(velkaron::glyph::BatteryFull);
    // True when any non-transparent pixel lies in the first or last column, meaning the glyph
    // reaches or is cut at a side.
    const auto touchesSides = [](const QImage &image) {
        for (int y = 0; y < image.height(); ++y) {
            if (qAlpha(image.pixel(0, y)) || qAlpha(image.pixel(image.width() - 1, y)))
                return true;
        }
        return false;
    };

    PushButton push;
    push.setTextIcon(wide);
    push.setStyleSheet(glyphColours);
    push.show();
    const QImage fitted = push.icon().pixmap(128).toImage();
    QCOMPARE(dominantOpaqueColour(fitted), QColor("#ffffff"));
    QVERIFY(!touchesSides(fitted));

    ToolButton tool;
    tool.setTextIcon(wide);
    tool.setStyleSheet(glyphColours);
    tool.show();
    QVERIFY(touchesSides(tool.icon().pixmap(128).toImage()));
}

void TestTouchButtons::glyphColoursBeforeFirstShow()
{
    // A host builds its buttons, sets their glyphs and sheets, then shows the window. Before
    // its first polish, setting a sheet on a button that has one is no style change in Qt:
    // the glyph comes with the polish, in the sheet's colours.
    QWidget window;
    auto *push = new PushButton(&window);
    auto *tool = new ToolButton(&window);
    push->setTextIcon(QString(velkaron::glyph::Folder));
    tool->setTextIcon(QString(velkaron::glyph::Folder));
    push->setStyleSheet(glyphColours);
    // This sheet targets only QToolButton, so the tool glyph comes out green while the push button
    // keeps its own sheet's white.
    window.setStyleSheet(QStringLiteral("QToolButton { color: #00ff00; }"));
    window.show();
    QCOMPARE(shownGlyph(push), QColor("#ffffff"));
    QCOMPARE(shownGlyph(tool), QColor("#00ff00"));

    // Once shown, a new glyph waits for the next style change.
    push->setTextIcon(QString(velkaron::glyph::Warning));
    const qint64 before = push->icon().cacheKey();
    // Showing an already shown button is no style change, so the icon stays the same object.
    push->show();
    QCOMPARE(push->icon().cacheKey(), before);
    push->setStyleSheet(QStringLiteral("QAbstractButton { color: #0000ff; }"));
    QCOMPARE(shownGlyph(push), QColor("#0000ff"));
}

QTEST_MAIN(TestTouchButtons)
#include "toolkitsheet.h"
#include "tst_touchbuttons.moc"
