/*
 * Checks the toolkit's EditValue, LineEdit, ComboBox, Label and CalendarWidget by their state and
 * by rendering them to images. The helpers reach into a widget through its children, the value
 * label and the arrow buttons found by glyph text. They also use subclasses that expose protected
 * members: the combo box's edit field rectangle and the calendar's paintCell. Pixel checks render
 * onto white and look at chosen columns or pixels. Eliding checks compare the widget's rendering
 * with a plain QLabel or a combo box given text already elided the expected way. gallery lays all
 * the widgets out under a sheet like the host's and saves a picture of them.
 */
#include "calendarwidget.h"
#include "combobox.h"
#include "editvalue.h"
#include "gallery.h"
#include "glyphs.h"
#include "imageprobe.h"
#include "label.h"
#include "lineedit.h"
#include "toolkitsheet.h"

#include <QHBoxLayout>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QStyleOptionComboBox>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

namespace {

using velkaron::glyph::CaretLeft;
using velkaron::glyph::CaretRight;

// The first QLabel child; the EditValue tests take it as the label showing the value.
QLabel *valueLabel(EditValue &editor)
{
    return editor.findChild<QLabel *>();
}

// Finds an arrow by its glyph text; returns null when no button shows that glyph.
QPushButton *arrow(EditValue &editor, QChar glyph)
{
    for (QPushButton *button : editor.findChildren<QPushButton *>()) {
        if (button->text() == QString(glyph))
            return button;
    }
    return nullptr;
}

// Polished first so the style sheet applies before painting; wherever the widget paints nothing,
// the image stays white.
QImage render(QWidget &widget)
{
    widget.ensurePolished();
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    widget.render(&image);
    return image;
}

class ProbeComboBox : public ComboBox
{
public:
    using ComboBox::ComboBox;
    // The rectangle the style gives the text field, whose width the shown text must fit.
    QRect editField()
    {
        QStyleOptionComboBox option;
        initStyleOption(&option);
        return style()->subControlRect(
            QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    }
};

// Makes the protected paintCell callable so one cell can be painted onto an image.
class ProbeCalendar : public CalendarWidget
{
public:
    using CalendarWidget::paintCell;
};

// Renders a line edit with a transparent panel, as the host's style gives it, so that the
// progress fill shows; the fill is red.
QImage renderProgress(LineEdit &edit)
{
    // Appended to the widget's own sheet, so the toolkit rules stay and these rules come after
    // them.
    edit.setStyleSheet(edit.styleSheet()
        + QStringLiteral("LineEdit { background: transparent; border: none;"
                         " selection-background-color: red; }"));
    return render(edit);
}

} // namespace

class TestEditors : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void controlsCarryTheToolkitSheet_data();
    void controlsCarryTheToolkitSheet();

    void editValueSetValue_data();
    void editValueSetValue();
    void editValueConstruction();
    void editValueArrows();
    void editValueStaysLeftToRight();

    void lineEditProgress_data();
    void lineEditProgress();
    void lineEditButtons();

    void comboBoxElides_data();
    void comboBoxElides();

    void labelPicture();
    void labelElides();
    void labelMinimumSize();

    void calendarMarks();

    void gallery();
};

void TestEditors::initTestCase()
{
    // The arrow glyphs come from this font family, so without it the whole test case stops here.
    QVERIFY2(velkaron::test::fontInstalled(QString::fromLatin1(velkaron::glyph::fontFamily)),
        "the FontAwesome font (fonts-font-awesome) is needed");
}

void TestEditors::controlsCarryTheToolkitSheet_data()
{
    QTest::addColumn<QString>("control");
    QTest::newRow("EditValue") << "EditValue";
    QTest::newRow("LineEdit") << "LineEdit";
    QTest::newRow("ComboBox") << "ComboBox";
    QTest::newRow("Label") << "Label";
    QTest::newRow("CalendarWidget") << "CalendarWidget";
}

void TestEditors::controlsCarryTheToolkitSheet()
{
    QFETCH(QString, control);
    std::unique_ptr<QWidget> widget;
    // Rows choose the class by name; any other name falls to CalendarWidget.
    if (control == QLatin1String("EditValue"))
        widget = std::make_unique<EditValue>();
    else if (control == QLatin1String("LineEdit"))
        widget = std::make_unique<LineEdit>();
    else if (control == QLatin1String("ComboBox"))
        widget = std::make_unique<ComboBox>();
    else if (control == QLatin1String("Label"))
        widget = std::make_unique<Label>();
    else
        widget = std::make_unique<CalendarWidget>();

    // A fresh widget of each class carries as its own style sheet exactly the text
    // toolkitStyleSheet returns.
    const QString sheet = velkaron::test::toolkitStyleSheet();
    QVERIFY(!sheet.isEmpty());
    QCOMPARE(widget->styleSheet(), sheet);
    // The class keeps its plain name, which the sheet's class selectors rely on.
    QCOMPARE(QString::fromLatin1(widget->metaObject()->className()), control);
}

void TestEditors::editValueSetValue_data()
{
    QTest::addColumn<double>("minimum");
    QTest::addColumn<double>("maximum");
    QTest::addColumn<QList<double>>("steps");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("stored");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("downEnabled");
    QTest::addColumn<bool>("upEnabled");

    // A unit step with bounds 0..100 for the first rows.
    const QList<double> unit {1.0};
    // A value past a bound is stored as the bound, and that side's arrow is disabled.
    QTest::newRow("above the maximum")
        << 0.0 << 100.0 << unit << QString() << 120.0 << 100.0 << "100" << true << false;
    QTest::newRow("at the maximum")
        << 0.0 << 100.0 << unit << QString() << 100.0 << 100.0 << "100" << true << false;
    QTest::newRow("below the minimum")
        << 0.0 << 100.0 << unit << QString() << -5.0 << 0.0 << "0" << false << true;
    QTest::newRow("at the minimum")
        << 0.0 << 100.0 << unit << QString() << 0.0 << 0.0 << "0" << false << true;
    QTest::newRow("inside") << 0.0 << 100.0 << unit << QString() << 50.0 << 50.0 << "50" << true
                            << true;
    // A maximum of 0 sets no upper bound, so a million is kept and both arrows stay enabled.
    QTest::newRow("maximum 0 is no upper bound")
        << 0.0 << 0.0 << unit << QString() << 1e6 << 1e6 << "1000000" << true << true;
    // The minimum of 0 still holds when there is no upper bound.
    QTest::newRow("default minimum clamps negatives")
        << 0.0 << 0.0 << unit << QString() << -3.0 << 0.0 << "0" << false << true;
    QTest::newRow("negative range")
        << -10.0 << 7.0 << unit << QString() << -4.0 << -4.0 << "-4" << true << true;
    // Decimals follow the step: 0.5 and 0.1 show one, 0.05 shows two, so 2.5 reads "2.50".
    QTest::newRow("step 0.5 shows one decimal")
        << 0.0 << 0.0 << QList<double> {0.5} << QString() << 2.5 << 2.5 << "2.5" << true << true;
    QTest::newRow("step 0.1 shows one decimal")
        << 0.0 << 0.0 << QList<double> {0.1} << QString() << 0.7 << 0.7 << "0.7" << true << true;
    QTest::newRow("step 0.05 shows two decimals")
        << 0.0 << 0.0 << QList<double> {0.05} << QString() << 2.5 << 2.5 << "2.50" << true << true;
    // A step of 0.005 leaves the decimals alone. After 0.05 they stay two, so 1.25 shows in full;
    // on a fresh editor they stay none, so 3 shows as "3".
    QTest::newRow("step 0.005 keeps the decimals chosen before")
        << 0.0 << 0.0 << QList<double> {0.05, 0.005} << QString() << 1.25 << 1.25 << "1.25" << true
        << true;
    QTest::newRow("step 0.005 on a fresh editor keeps no decimals")
        << 0.0 << 0.0 << QList<double> {0.005} << QString() << 3.0 << 3.0 << "3" << true << true;
    // A whole step after 0.1 brings the decimals back to none.
    QTest::newRow("step back to whole numbers")
        << 0.0 << 0.0 << QList<double> {0.1, 2.0} << QString() << 4.0 << 4.0 << "4" << true << true;
    // The suffix follows the number after a space.
    QTest::newRow("percent suffix")
        << 0.0 << 100.0 << unit << "%" << 60.0 << 60.0 << "60 %" << true << true;
}

void TestEditors::editValueSetValue()
{
    QFETCH(double, minimum);
    QFETCH(double, maximum);
    QFETCH(QList<double>, steps);
    QFETCH(QString, suffix);
    QFETCH(double, value);
    QFETCH(double, stored);
    QFETCH(QString, shown);
    QFETCH(bool, downEnabled);
    QFETCH(bool, upEnabled);

    EditValue editor;
    QSignalSpy changes(&editor, &EditValue::valueChanged);
    // Bounds and steps are set before the value, steps in row order, so the last step is the one
    // read back.
    editor.setMinimum(minimum);
    editor.setMaximum(maximum);
    for (double step : steps)
        editor.setStep(step);
    if (!suffix.isEmpty())
        editor.setSuffix(suffix);
    editor.setValue(value);

    QCOMPARE(editor.getValue(), stored);
    QCOMPARE(editor.getStep(), steps.last());
    QCOMPARE(valueLabel(editor)->text(), shown);
    QCOMPARE(arrow(editor, CaretLeft)->isEnabled(), downEnabled);
    QCOMPARE(arrow(editor, CaretRight)->isEnabled(), upEnabled);
    // A value set in code emits no valueChanged.
    QCOMPARE(changes.count(), 0);
}

void TestEditors::editValueConstruction()
{
    // Starts at 0: nothing to decrease with the default minimum.
    EditValue plain;
    QCOMPARE(plain.getValue(), 0.0);
    QCOMPARE(plain.getStep(), 1.0);
    QCOMPARE(valueLabel(plain)->text(), QStringLiteral("0"));
    QVERIFY(!arrow(plain, CaretLeft)->isEnabled());
    QVERIFY(arrow(plain, CaretRight)->isEnabled());

    // The step's decimals show from the start, although the step is set after the value.
    EditValue tenths(2.5, 0.1);
    QCOMPARE(tenths.getValue(), 2.5);
    QCOMPARE(tenths.getStep(), 0.1);
    QCOMPARE(valueLabel(tenths)->text(), QStringLiteral("2.5"));

    EditValue hundredths(2.5, 0.05);
    QCOMPARE(valueLabel(hundredths)->text(), QStringLiteral("2.50"));

    // The speech controls' use: bounds set after construction take effect at the next value.
    EditValue rate(0, 1);
    rate.setMinimum(-10);
    rate.setMaximum(7);
    QVERIFY(!arrow(rate, CaretLeft)->isEnabled());
    rate.setValue(-3);
    QVERIFY(arrow(rate, CaretLeft)->isEnabled());
    QCOMPARE(valueLabel(rate)->text(), QStringLiteral("-3"));

    // The value label is at least 80 wide and centred. Each arrow is named btn_pic, the name the
    // host's sheet selects, and repeats while held.
    QCOMPARE(valueLabel(plain)->minimumWidth(), 80);
    QCOMPARE(valueLabel(plain)->alignment(), Qt::AlignCenter);
    for (QChar glyph : {CaretLeft, CaretRight}) {
        QCOMPARE(arrow(plain, glyph)->objectName(), QStringLiteral("btn_pic"));
        QVERIFY(arrow(plain, glyph)->autoRepeat());
    }
}

void TestEditors::editValueArrows()
{
    // A step of 0.5 between 96.5 and 97.8. Going up from 97 gives 97.5, then 98 is held to 97.8.
    // Going down gives 97.3 and 96.8, then 96.3 is held to 96.5.
    EditValue editor(97, 0.5);
    editor.setMaximum(97.8);
    editor.setMinimum(96.5);
    editor.setValue(97);
    editor.resize(300, 60);
    editor.show();
    // Shown so that the mouse clicks reach the buttons.
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    QSignalSpy changes(&editor, &EditValue::valueChanged);
    QPushButton *up = arrow(editor, CaretRight);
    QPushButton *down = arrow(editor, CaretLeft);

    QTest::mouseClick(up, Qt::LeftButton);
    QCOMPARE(changes.count(), 1);
    QCOMPARE(changes.last().at(0).toDouble(), 97.5);
    QCOMPARE(valueLabel(editor)->text(), QStringLiteral("97.5"));

    // The bound holds the value; the press is still reported, with the maximum.
    QTest::mouseClick(up, Qt::LeftButton);
    QCOMPARE(changes.count(), 2);
    QCOMPARE(changes.last().at(0).toDouble(), 97.8);
    QCOMPARE(valueLabel(editor)->text(), QStringLiteral("97.8"));
    QVERIFY(!up->isEnabled());
    // Called directly while the up arrow is disabled, the slot still emits, with the value kept at
    // the maximum.
    editor.slotUpValue();
    QCOMPARE(changes.count(), 3);
    QCOMPARE(changes.last().at(0).toDouble(), 97.8);

    for (int i = 0; i < 2; ++i)
        QTest::mouseClick(down, Qt::LeftButton);
    QCOMPARE(changes.count(), 5);
    QCOMPARE(changes.last().at(0).toDouble(), 96.8);
    QVERIFY(up->isEnabled());
    QTest::mouseClick(down, Qt::LeftButton);
    QCOMPARE(changes.last().at(0).toDouble(), 96.5);
    QVERIFY(!down->isEnabled());
    // The same at the lower bound: a seventh emission, with 96.5.
    editor.slotDownValue();
    QCOMPARE(changes.count(), 7);
    QCOMPARE(changes.last().at(0).toDouble(), 96.5);
}

void TestEditors::editValueStaysLeftToRight()
{
    QWidget window;
    // The right-to-left direction would pass down to the editor; the editor keeps left to right,
    // so the left caret stays left of the value.
    window.setLayoutDirection(Qt::RightToLeft);
    auto *layout = new QHBoxLayout(&window);
    auto *editor = new EditValue(&window);
    layout->addWidget(editor);
    window.resize(300, 60);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QCOMPARE(editor->layoutDirection(), Qt::LeftToRight);
    QVERIFY(arrow(*editor, CaretLeft)->x() < valueLabel(*editor)->x());
    QVERIFY(valueLabel(*editor)->x() < arrow(*editor, CaretRight)->x());
}

void TestEditors::lineEditProgress_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<int>("progress");
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("filledFrom"); // first filled column, -1 for none
    QTest::addColumn<int>("filledTo"); // last filled column

    // The Arabic locale is right to left, so its fill starts at the right end.
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QLocale arabic(QLocale::Arabic, QLocale::Egypt);
    // At 200 pixels wide, 50 fills columns 0 to 99 from the left or 100 to 199 from the right; 25
    // fills 50 columns.
    QTest::newRow("half, left to right") << english << 50 << 50 << 0 << 99;
    QTest::newRow("half, right to left") << arabic << 50 << 50 << 100 << 199;
    QTest::newRow("quarter, left to right") << english << 25 << 25 << 0 << 49;
    QTest::newRow("quarter, right to left") << arabic << 25 << 25 << 150 << 199;
    // 99 is 198 columns, 0 to 197.
    QTest::newRow("99 is the most") << english << 99 << 99 << 0 << 197;
    // 100 and negative values are stored as 0 and draw no fill.
    QTest::newRow("100 shows nothing") << english << 100 << 0 << -1 << -1;
    QTest::newRow("negative shows nothing") << english << -1 << 0 << -1 << -1;
    QTest::newRow("zero") << arabic << 0 << 0 << -1 << -1;
}

void TestEditors::lineEditProgress()
{
    QFETCH(QLocale, locale);
    QFETCH(int, progress);
    QFETCH(int, stored);
    QFETCH(int, filledFrom);
    QFETCH(int, filledTo);

    LineEdit edit;
    edit.setLocale(locale);
    edit.resize(200, 30);
    edit.setProgress(progress);
    QCOMPARE(edit.progress(), stored);

    const QImage image = renderProgress(edit);
    // The middle row is checked column by column: red exactly on the filled columns and nowhere
    // else.
    const int y = image.height() / 2;
    for (int x = 0; x < image.width(); ++x) {
        const bool filled = filledFrom >= 0 && x >= filledFrom && x <= filledTo;
        const bool red = image.pixelColor(x, y) == QColor(Qt::red);
        QVERIFY2(red == filled, qPrintable(QStringLiteral("column %1").arg(x)));
    }
}

void TestEditors::lineEditButtons()
{
    LineEdit edit(QStringLiteral("search"));
    QCOMPARE(edit.text(), QStringLiteral("search"));
    // The first two buttons become children of the edit; the second is detached again before
    // showing and no longer counts.
    auto *first = new QPushButton(QStringLiteral("1"));
    QPushButton second(QStringLiteral("2"), nullptr);
    QWidget elsewhere;
    // The third starts under another widget and still ends up in the edit's layout.
    auto *third = new QPushButton(QStringLiteral("3"), &elsewhere);
    edit.addButton(first);
    edit.addButton(&second);
    QCOMPARE(first->parent(), &edit);
    QCOMPARE(second.parent(), &edit);
    second.setParent(nullptr);

    edit.resize(400, 40);
    edit.show();
    QVERIFY(QTest::qWaitForWindowExposed(&edit));
    // One button leaves a right margin of 60; with two the margin is 120.
    QCOMPARE(edit.textMargins(), QMargins(0, 0, 60, 0));

    edit.addButton(third);
    // Hidden and shown again before the margins are read, as the first check also followed a show.
    edit.hide();
    edit.show();
    QCOMPARE(edit.textMargins(), QMargins(0, 0, 120, 0));
    // The newest button comes first, right after the stretch.
    QCOMPARE(edit.layout()->itemAt(1)->widget(), third);
    QCOMPARE(edit.layout()->itemAt(2)->widget(), first);

    // A language change takes the locale's direction: the margin moves to the left end.
    edit.setLocale(QLocale(QLocale::Hebrew, QLocale::Israel));
    QEvent languageChange(QEvent::LanguageChange);
    // The direction follows the locale only on a LanguageChange event, sent here by hand.
    QCoreApplication::sendEvent(&edit, &languageChange);
    QCOMPARE(edit.layoutDirection(), Qt::RightToLeft);
    QCOMPARE(edit.textMargins(), QMargins(120, 0, 0, 0));
}

void TestEditors::comboBoxElides_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("text");

    // Far too long for the 180-pixel field; "Short" fits.
    const QString longText
        = QStringLiteral("A rather long entry that cannot possibly fit into the field at all");
    QTest::newRow("right, long") << int(Qt::ElideRight) << longText;
    QTest::newRow("left, long") << int(Qt::ElideLeft) << longText;
    QTest::newRow("middle, long") << int(Qt::ElideMiddle) << longText;
    QTest::newRow("right, short") << int(Qt::ElideRight) << QStringLiteral("Short");
    QTest::newRow("middle, short") << int(Qt::ElideMiddle) << QStringLiteral("Short");
}

void TestEditors::comboBoxElides()
{
    QFETCH(int, mode);
    QFETCH(QString, text);

    ProbeComboBox eliding;
    eliding.addItem(text);
    eliding.setElideMode(Qt::TextElideMode(mode));
    QCOMPARE(eliding.elideMode(), Qt::TextElideMode(mode));
    // elideMode is also readable as a Qt property, as an int.
    QCOMPARE(eliding.property("elideMode").toInt(), mode);
    eliding.resize(180, 40);
    eliding.ensurePolished();

    // Whatever the eliding mode, the text on show ends with an ellipsis when it is too long.
    const QString expected
        = eliding.fontMetrics().elidedText(text, Qt::ElideRight, eliding.editField().width());
    // The expected text is elided on the right for the field's width, whatever the mode. This
    // check confirms the long text is cut and the short one is not.
    QCOMPARE(expected == text, text.size() < 10);
    // A reference combo box holding the pre-elided text must render pixel for pixel the same,
    // while currentText keeps the full text.
    ProbeComboBox reference;
    reference.addItem(expected);
    reference.resize(eliding.size());

    QCOMPARE(render(eliding), render(reference));
    QCOMPARE(eliding.currentText(), text);
}

void TestEditors::labelPicture()
{
    Label label;
    label.resize(100, 100);
    // A 400 by 200 picture keeps its 2:1 ratio: width 300 asks for height 150 and width 101 for
    // 50. At width 100 the pixmap shown is scaled to 100 by 50.
    QPixmap picture(400, 200);
    picture.fill(Qt::darkCyan);
    label.setPixmap(picture);

    QCOMPARE(label.heightForWidth(300), 150);
    QCOMPARE(label.heightForWidth(101), 50);
    QCOMPARE(label.sizeHint(), QSize(100, 50));
    QCOMPARE(label.pixmap(Qt::ReturnByValue).size(), QSize(100, 50));

    label.show();
    QVERIFY(QTest::qWaitForWindowExposed(&label));
    // At 300 by 40 the height is the bound, so the pixmap becomes 80 by 40.
    label.resize(300, 40);
    QCOMPARE(label.pixmap(Qt::ReturnByValue).size(), QSize(80, 40));

    // A picture with no pixels is no picture: the plain label's answers.
    Label empty(QStringLiteral("text"));
    QLabel reference(QStringLiteral("text"));
    // The same sheet on the reference, so both lay out text alike.
    reference.setStyleSheet(empty.styleSheet());
    QCOMPARE(empty.heightForWidth(300), reference.heightForWidth(300));
    empty.setPixmap(QPixmap());
    reference.setPixmap(QPixmap());
    // A null pixmap leaves heightForWidth as it is for text.
    QCOMPARE(empty.heightForWidth(300), reference.heightForWidth(300));
    empty.resize(50, 50);
    QVERIFY(empty.pixmap(Qt::ReturnByValue).isNull());
}

void TestEditors::labelElides()
{
    const QString text = QStringLiteral("The beginning of a long sentence and its very end");
    Label label(text);
    label.setElideMode(Qt::ElideMiddle);
    QCOMPARE(label.property("elideMode").toInt(), int(Qt::ElideMiddle));
    QLabel reference;
    reference.setStyleSheet(label.styleSheet());

    // The text expected at a width, middle-elided with the label's own font metrics.
    const auto elidedTo = [&](int width) {
        return label.fontMetrics().elidedText(text, Qt::ElideMiddle, width, Qt::TextShowMnemonic);
    };
    // The label must paint exactly as a plain QLabel showing the expected text at the same size.
    const auto sameAsReference = [&](const QString &expected) {
        reference.setText(expected);
        reference.resize(label.size());
        return render(label) == render(reference);
    };

    // The last width is narrower than the first, so eliding must follow the label shrinking as
    // well as growing.
    for (int width : {120, 200, 90}) {
        label.resize(width, 30);
        const QString expected = elidedTo(width);
        QVERIFY(expected.startsWith(QStringLiteral("The")));
        QVERIFY(expected.endsWith(QStringLiteral("end")));
        QVERIFY(expected.contains(QChar(0x2026)));
        QVERIFY2(sameAsReference(expected), qPrintable(expected));
    }

    // Text set through the plain label's function is elided as well.
    static_cast<QLabel &>(label).setText(text + QStringLiteral(" again"));
    const QString changed = label.fontMetrics().elidedText(
        text + QStringLiteral(" again"), Qt::ElideMiddle, label.width(), Qt::TextShowMnemonic);
    // The elided end now comes from the added word "again".
    QVERIFY(changed.endsWith(QStringLiteral("n")));
    QVERIFY(sameAsReference(changed));

    // Without eliding, the whole text as a plain label paints it.
    label.setElideMode(Qt::ElideNone);
    label.setText(text);
    reference.setText(text);
    QVERIFY(render(label) == render(reference));
}

void TestEditors::labelMinimumSize()
{
    Label label(QStringLiteral("Some text that is long enough"));
    QLabel reference(label.text());
    reference.setStyleSheet(label.styleSheet());
    // Without eliding, the minimum size is a plain label's.
    QCOMPARE(label.minimumSizeHint(), reference.minimumSizeHint());

    // With eliding, the minimum is the width of three dots by one line, far below the text's own
    // width.
    label.setElideMode(Qt::ElideRight);
    const QFontMetrics metrics = label.fontMetrics();
    QCOMPARE(label.minimumSizeHint(),
        QSize(metrics.horizontalAdvance(QStringLiteral("...")), metrics.height()));
}

void TestEditors::calendarMarks()
{
    ProbeCalendar calendar;
    // No column of week numbers.
    QCOMPARE(calendar.verticalHeaderFormat(), QCalendarWidget::NoVerticalHeader);
    QPalette palette = calendar.palette();
    // Different active and inactive highlight colours tell the two kinds of mark apart.
    palette.setColor(QPalette::Active, QPalette::Highlight, QColor(200, 0, 0));
    palette.setColor(QPalette::Inactive, QPalette::Highlight, QColor(0, 0, 200));
    calendar.setPalette(palette);

    const QDate today = QDate::currentDate();
    // A day of this month other than today: the 2nd on the 1st, otherwise the day before.
    const QDate sameMonth = today.day() == 1 ? today.addDays(1) : today.addDays(-1);
    // The same month and day a year earlier.
    const QDate sameMonthNumberOtherYear = sameMonth.addYears(-1);
    const QDate otherMonth = today.addMonths(-2);
    // Five days away and still in this month: forward before the 15th, back from it.
    const QDate unmarked = today.day() < 15 ? today.addDays(5) : today.addDays(-5);
    calendar.addMarkingDate(sameMonth);
    calendar.addMarkingDate(sameMonthNumberOtherYear);
    calendar.addMarkingDate(otherMonth);
    calendar.addMarkingDate(today);

    const QRect cell(0, 0, 40, 30);
    const auto paint = [&](const QDate &date) {
        QImage image(cell.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        calendar.paintCell(&painter, cell, date);
        return image;
    };

    const QColor active(200, 0, 0);
    const QColor inactive(0, 0, 200);
    // A marked date whose month number is the shown month's gets the active dot, even a year back;
    // a mark two months back gets the inactive one.
    QCOMPARE(paint(sameMonth).pixelColor(6, 6), active);
    QCOMPARE(paint(sameMonthNumberOtherYear).pixelColor(6, 6), active);
    QCOMPARE(paint(otherMonth).pixelColor(6, 6), inactive);
    QVERIFY(paint(unmarked).pixelColor(6, 6) != active);
    // The dot stays inside its 10 x 10 square.
    QVERIFY(paint(sameMonth).pixelColor(13, 6) != active);
    QVERIFY(paint(sameMonth).pixelColor(6, 13) != active);

    // Today: a 1-pixel outline on the cell's edge pixels.
    const QImage todayCell = paint(today);
    QCOMPARE(todayCell.pixelColor(20, 0), active);
    QCOMPARE(todayCell.pixelColor(0, 15), active);
    QCOMPARE(todayCell.pixelColor(39, 15), active);
    QCOMPARE(todayCell.pixelColor(20, 29), active);
    // One pixel in from the edge is free of the outline.
    QVERIFY(todayCell.pixelColor(20, 1) != active);
    QVERIFY(todayCell.pixelColor(38, 15) != active);
    QCOMPARE(todayCell.pixelColor(6, 6), active); // marked too

    calendar.clearMarkingDates();
    QVERIFY(paint(sameMonth).pixelColor(6, 6) != active);
}

void TestEditors::gallery()
{
    // The host's style gives the arrow buttons the icon font.
    const QString hostSheet = qApp->styleSheet();
    // Replaces the application's sheet for the picture; the old sheet is restored at the end.
    qApp->setStyleSheet(QStringLiteral(
        "QPushButton#btn_pic { font-family: FontAwesome; font-size: 30px; color: #2f5a77;"
        " border: none; background: transparent; min-width: 40px; }"
        "QPushButton#btn_pic:disabled { color: #cccccc; }"
        "EditValue QLabel { font-size: 24px; }"
        "LineEdit { background: transparent; font-size: 18px; border: 1px solid #cccccc; }"));

    QWidget page;
    page.resize(460, 780);
    auto *column = new QVBoxLayout(&page);

    // 60 % in steps of 3 up to 100; 7 at its maximum, so its right arrow shows disabled; 2.5 in
    // tenths.
    auto *volume = new EditValue(60, 3, &page);
    volume->setMaximum(100);
    volume->setSuffix(QStringLiteral("%"));
    auto *atMaximum = new EditValue(7, 1, &page);
    atMaximum->setMinimum(-10);
    atMaximum->setMaximum(7);
    atMaximum->setValue(7);
    auto *tenths = new EditValue(2.5, 0.1, &page);

    auto *search = new LineEdit(QStringLiteral("Downloading the brochure"), &page);
    search->addButton(new QPushButton(QStringLiteral("Go")));
    search->addButton(new QPushButton(QStringLiteral("Stop")));
    search->setProgress(40);
    search->setMinimumHeight(40);

    auto *combo = new ComboBox(&page);
    combo->addItem(QStringLiteral("Visitor registration questionnaire for the exhibition hall"));
    combo->setElideMode(Qt::ElideRight);
    combo->setFixedWidth(280);

    auto *label = new Label(
        QStringLiteral("A middle-elided label: /home/robot/media/brochures/spring/leaflet.pdf"),
        &page);
    label->setElideMode(Qt::ElideMiddle);
    auto *picture = new Label(&page);
    QPixmap stripes(400, 200);
    stripes.fill(QColor(0x2f, 0x5a, 0x77));
    {
        QPainter painter(&stripes);
        painter.setBrush(QColor(0xe3, 0xf2, 0xf4));
        painter.drawEllipse(QRect(140, 40, 120, 120));
    }
    picture->setMinimumHeight(100);
    picture->setPixmap(stripes);

    auto *calendar = new CalendarWidget(&page);
    const QDate today = QDate::currentDate();
    // Marks and the selection stay in this month: back when the day allows it, forward otherwise.
    calendar->addMarkingDate(today.day() > 3 ? today.addDays(-3) : today.addDays(3));
    calendar->addMarkingDate(today.day() > 10 ? today.addDays(-10) : today.addDays(10));
    calendar->setSelectedDate(today.day() > 20 ? today.addDays(-2) : today.addDays(2));

    for (QWidget *widget : {static_cast<QWidget *>(volume), static_cast<QWidget *>(atMaximum),
             static_cast<QWidget *>(tenths), static_cast<QWidget *>(search),
             static_cast<QWidget *>(combo), static_cast<QWidget *>(label),
             static_cast<QWidget *>(picture), static_cast<QWidget *>(calendar)}) {
        column->addWidget(widget);
    }
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QCOMPARE(valueLabel(*tenths)->text(), QStringLiteral("2.5"));
    // An empty result from saveToGallery fails the test.
    QVERIFY(!velkaron::test::saveToGallery(&page, QStringLiteral("editors")).isEmpty());

    // Puts back the sheet the application had before.
    qApp->setStyleSheet(hostSheet);
}

QTEST_MAIN(TestEditors)
#include "tst_editors.moc"
