/*
 * Unit tests for FlowLayout, run with QtTest. Each test builds a parent widget or layout and adds
 * fixed-size widgets or spacer items. It then checks one of these: the rectangles the layout
 * assigns, the height it reports for a width, its size hints, where its spacing comes from, or how
 * it hands items out. SpacingStyle lets a test fix the spacing the layout reads from a style, and
 * fixedItem makes widgets the layout cannot resize, so every expected rectangle can be worked out
 * by hand. The gallery test shows a real window and saves a picture of it.
 */
#include "flowlayout.h"
#include "gallery.h"

#include <QProxyStyle>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

namespace {

// A style whose layout spacing and margins the tests choose.
class SpacingStyle : public QProxyStyle
{
public:
    // Fusion is the base, so every metric except the two overridden below comes from a real style.
    SpacingStyle(int metricSpacing, int layoutSpacing)
        : QProxyStyle(QStringLiteral("Fusion"))
        , m_metricSpacing(metricSpacing)
        , m_layoutSpacing(layoutSpacing)
    { }

    // Only the layout spacing metrics are replaced; spacingSources shows a FlowLayout under a
    // widget with this style taking them as its default spacings.
    int pixelMetric(
        PixelMetric metric, const QStyleOption *option, const QWidget *widget) const override
    {
        if (metric == PM_LayoutHorizontalSpacing || metric == PM_LayoutVerticalSpacing)
            return m_metricSpacing;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }

    // Returns one value for every pair of control types and both orientations, so the gap between
    // items whose layout spacing is -1 is predictable.
    int layoutSpacing(QSizePolicy::ControlType, QSizePolicy::ControlType, Qt::Orientation,
        const QStyleOption *, const QWidget *) const override
    {
        return m_layoutSpacing;
    }

private:
    // Read through the parent widget's style; m_layoutSpacing is read through an item's own widget
    // style.
    int m_metricSpacing;
    int m_layoutSpacing;
};

// setFixedSize pins minimum, maximum and hint to one size, so the layout places the widget at
// exactly that size.
QWidget *fixedItem(QWidget *parent, const QSize &size)
{
    auto *widget = new QWidget(parent);
    widget->setFixedSize(size);
    return widget;
}

} // namespace

class TestFlowLayout : public QObject
{
    Q_OBJECT

private slots:
    void geometry_data();
    void geometry();
    void heightForWidthMovesNothing_data();
    void heightForWidthMovesNothing();
    void minimumSize();
    void spacingSources();
    void itemWithoutWidgetUsesParentStyle();
    void itemsAndOwnership();
    void gallery();
};

using Sizes = QList<QSize>;
using Rects = QList<QRect>;

// Worked case: area 100 wide, 40-wide items, gap 10. Row one holds x 0 and x 50 (ending at 90);
// the third item would end at 140, so it wraps to y 20 + 10 = 30. Centring shifts each row by half
// its free space: row one spans 90 and shifts 5, row two spans 40 and shifts 30.
void TestFlowLayout::geometry_data()
{
    QTest::addColumn<QRect>("area");
    QTest::addColumn<int>("margin");
    QTest::addColumn<int>("hSpacing");
    QTest::addColumn<int>("vSpacing");
    QTest::addColumn<int>("alignment");
    QTest::addColumn<Sizes>("items");
    QTest::addColumn<Rects>("expected");

    const QSize s40(40, 20);
    const Sizes three40 {s40, s40, s40};
    const QRect area(0, 0, 100, 200);

    QTest::newRow("two per row, left") << area << 0 << 10 << 10 << int(Qt::AlignLeft) << three40
                                       << Rects {{0, 0, 40, 20}, {50, 0, 40, 20}, {0, 30, 40, 20}};
    QTest::newRow("centred rows") << area << 0 << 10 << 10 << int(Qt::AlignHCenter) << three40
                                  << Rects {{5, 0, 40, 20}, {55, 0, 40, 20}, {30, 30, 40, 20}};
    QTest::newRow("right rows") << area << 0 << 10 << 10 << int(Qt::AlignRight) << three40
                                << Rects {{10, 0, 40, 20}, {60, 0, 40, 20}, {60, 30, 40, 20}};
    QTest::newRow("centre wins over right")
        << area << 0 << 10 << 10 << int(Qt::AlignHCenter | Qt::AlignRight) << three40
        << Rects {{5, 0, 40, 20}, {55, 0, 40, 20}, {30, 30, 40, 20}};
    QTest::newRow("vertical bits ignored")
        << area << 0 << 10 << 10 << int(Qt::AlignLeft | Qt::AlignBottom) << three40
        << Rects {{0, 0, 40, 20}, {50, 0, 40, 20}, {0, 30, 40, 20}};
    // The first item of a row stays there even when it fills or exceeds the width; only later
    // items wrap.
    QTest::newRow("exactly as wide as the area")
        << area << 0 << 10 << 10 << int(Qt::AlignLeft) << Sizes {{100, 20}, {100, 20}}
        << Rects {{0, 0, 100, 20}, {0, 30, 100, 20}};
    QTest::newRow("wider than the area stays and overflows")
        << area << 0 << 10 << 10 << int(Qt::AlignLeft) << Sizes {{150, 20}, {40, 20}}
        << Rects {{0, 0, 150, 20}, {0, 30, 40, 20}};
    // With no gap, the second item would end at x 100, one past the last column (99); the expected
    // rects show that this wraps.
    QTest::newRow("ending on the last column wraps")
        << area << 0 << 0 << 5 << int(Qt::AlignLeft) << Sizes {{60, 20}, {40, 20}}
        << Rects {{0, 0, 60, 20}, {0, 25, 40, 20}};
    // The next row starts below the tallest item: 30 + 10 = 40.
    QTest::newRow("row height is the tallest item")
        << area << 0 << 10 << 10 << int(Qt::AlignLeft) << Sizes {{40, 20}, {40, 30}, {40, 10}}
        << Rects {{0, 0, 40, 20}, {50, 0, 40, 30}, {0, 40, 40, 10}};
    // A margin of 5 on 110 leaves 100 starting at x 5, giving the first row's layout shifted by 5
    // both ways.
    QTest::newRow("margins") << QRect(0, 0, 110, 200) << 5 << 10 << 10 << int(Qt::AlignLeft)
                             << three40 << Rects {{5, 5, 40, 20}, {55, 5, 40, 20}, {5, 35, 40, 20}};
    QTest::newRow("area not at the origin, centred")
        << QRect(10, 20, 100, 200) << 0 << 10 << 10 << int(Qt::AlignHCenter) << three40
        << Rects {{15, 20, 40, 20}, {65, 20, 40, 20}, {40, 50, 40, 20}};
    // Row one is 30 + 10 + 30 = 70, shift 15. Row two is 80 alone, shift 10. Row three is 20 + 10
    // + 50 = 80, shift 10.
    QTest::newRow("three rows, shifted each by its own span")
        << area << 0 << 10 << 10 << int(Qt::AlignHCenter)
        << Sizes {{30, 20}, {30, 20}, {80, 20}, {20, 20}, {50, 20}}
        << Rects {{15, 0, 30, 20}, {55, 0, 30, 20}, {10, 30, 80, 20}, {10, 60, 20, 20},
               {40, 60, 50, 20}};
}

void TestFlowLayout::geometry()
{
    QFETCH(QRect, area);
    QFETCH(int, margin);
    QFETCH(int, hSpacing);
    QFETCH(int, vSpacing);
    QFETCH(int, alignment);
    QFETCH(Sizes, items);
    QFETCH(Rects, expected);

    QWidget container;
    auto *layout = new FlowLayout(&container, margin, hSpacing, vSpacing);
    // The alignment is carried as int in the data table and turned back into flags here.
    layout->setAlignment(Qt::Alignment(alignment));
    QList<QWidget *> widgets;
    for (const QSize &size : items) {
        widgets.append(fixedItem(&container, size));
        layout->addWidget(widgets.last());
    }

    // setGeometry runs the placement; widgets are compared in the order they were added.
    layout->setGeometry(area);

    Rects actual;
    for (QWidget *widget : widgets)
        actual.append(widget->geometry());
    QCOMPARE(actual, expected);
}

// At width 300, 60 + 10 + 60 + 10 + 60 = 200 fits in one row of height 30. A margin of 4 on 108
// leaves 100 and adds 8 back.
void TestFlowLayout::heightForWidthMovesNothing_data()
{
    QTest::addColumn<int>("margin");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("expected");

    // Three 60-pixel items in 100 pixels: one per row, 30 + 5 + 30 + 5 + 30.
    QTest::newRow("three rows") << 0 << 100 << 100;
    QTest::newRow("three rows with margins") << 4 << 108 << 108;
    QTest::newRow("one row") << 0 << 300 << 30;
}

// heightForWidth must work out rows without moving widgets, so positions set before the call are
// checked after it.
void TestFlowLayout::heightForWidthMovesNothing()
{
    QFETCH(int, margin);
    QFETCH(int, width);
    QFETCH(int, expected);

    QWidget container;
    auto *layout = new FlowLayout(&container, margin, 10, 5);
    QList<QWidget *> widgets;
    for (int i = 0; i < 3; ++i) {
        widgets.append(fixedItem(&container, QSize(60, 30)));
        // Each widget gets its own position, so any move by heightForWidth would show.
        widgets.last()->move(7, 7 + i);
        layout->addWidget(widgets.last());
    }

    QVERIFY(layout->hasHeightForWidth());
    QCOMPARE(layout->heightForWidth(width), expected);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(widgets.at(i)->pos(), QPoint(7, 7 + i));
}

// An empty layout must report -1 by -1 and no expanding directions.
void TestFlowLayout::minimumSize()
{
    FlowLayout empty(0, 10, 10);
    QCOMPARE(empty.minimumSize(), QSize(-1, -1));
    QCOMPARE(empty.sizeHint(), QSize(-1, -1));
    QCOMPARE(empty.expandingDirections(), Qt::Orientations());

    QWidget container;
    auto *layout = new FlowLayout(&container, 3, 10, 10);
    auto *wide = fixedItem(&container, QSize(70, 10));
    auto *tall = fixedItem(&container, QSize(20, 45));
    layout->addWidget(wide);
    layout->addWidget(tall);
    // The widest item's width and the tallest item's height plus a margin on each side: not the
    // sum of the widths, since items may wrap one per row.
    QCOMPARE(layout->minimumSize(), QSize(70 + 6, 45 + 6));
    QCOMPARE(layout->sizeHint(), layout->minimumSize());
}

void TestFlowLayout::spacingSources()
{
    // Parent widget: its style's spacing metric; a margin of -1 is the style's margin.
    QWidget container;
    SpacingStyle style(7, 3);
    container.setStyle(&style);
    // -1 for margin and spacings makes the layout look its values up.
    auto *layout = new FlowLayout(&container, -1, -1, -1);
    QCOMPARE(layout->horizontalSpacing(), 7);
    QCOMPARE(layout->verticalSpacing(), 7);
    QCOMPARE(layout->contentsMargins().left(),
        style.pixelMetric(QStyle::PM_LayoutLeftMargin, nullptr, &container));

    // Explicit spacings win.
    FlowLayout explicitSpacing(0, 4, 6);
    QCOMPARE(explicitSpacing.horizontalSpacing(), 4);
    QCOMPARE(explicitSpacing.verticalSpacing(), 6);

    // Parent layout: its spacing.
    QWidget outer;
    auto *column = new QVBoxLayout(&outer);
    column->setSpacing(9);
    auto *nested = new FlowLayout(-1, -1, -1);
    column->addLayout(nested);
    // A layout nested in another layout takes the outer layout's spacing.
    QCOMPARE(nested->horizontalSpacing(), 9);

    // No parent: -1, and the style of each item's widget spaces the items.
    QWidget holder;
    // The metric of -1 goes unused, since the orphan has no parent widget; only the items'
    // layoutSpacing of 13 spaces them.
    SpacingStyle itemStyle(-1, 13);
    FlowLayout orphan(0, -1, -1);
    QCOMPARE(orphan.horizontalSpacing(), -1);
    QCOMPARE(orphan.verticalSpacing(), -1);
    QWidget *first = fixedItem(&holder, QSize(30, 20));
    QWidget *second = fixedItem(&holder, QSize(30, 20));
    QWidget *third = fixedItem(&holder, QSize(60, 20));
    for (QWidget *widget : {first, second, third}) {
        widget->setStyle(&itemStyle);
        orphan.addWidget(widget);
    }
    // addWidget gives the widgets to the layout's parent widget; there is none here.
    for (QWidget *widget : {first, second, third})
        widget->setParent(&holder);
    // second sits at 30 + 13 = 43. third would start at 43 + 30 + 13 = 86 and end at 146, so it
    // wraps to y 20 + 13 = 33.
    orphan.setGeometry(QRect(0, 0, 100, 100));
    QCOMPARE(second->geometry(), QRect(43, 0, 30, 20));
    QCOMPARE(third->geometry(), QRect(0, 33, 60, 20));
}

void TestFlowLayout::itemWithoutWidgetUsesParentStyle()
{
    QWidget container;
    SpacingStyle style(-1, 11);
    container.setStyle(&style);
    auto *layout = new FlowLayout(&container, 0, -1, -1);
    // A spacer has no widget, so its gaps must come from the parent widget's style.
    layout->addItem(new QSpacerItem(20, 20, QSizePolicy::Fixed, QSizePolicy::Fixed));
    QWidget *after = fixedItem(&container, QSize(40, 20));
    after->setStyle(&style);
    layout->addWidget(after);

    layout->setGeometry(QRect(0, 0, 200, 100));
    // The gap before the widget is the parent style's 11: 20 + 11 = 31.
    QCOMPARE(after->geometry(), QRect(31, 0, 40, 20));
    // At width 50, 20 + 11 + 40 = 71 overflows, giving two rows and the same 11 as vertical gap.
    QCOMPARE(layout->heightForWidth(50), 20 + 11 + 20);

    // Without any widget at all, the application's style is asked.
    FlowLayout bare(0, -1, -1);
    bare.addItem(new QSpacerItem(20, 20, QSizePolicy::Fixed, QSizePolicy::Fixed));
    bare.addItem(new QSpacerItem(20, 20, QSizePolicy::Fixed, QSizePolicy::Fixed));
    // The test expects the application style to be asked with push button control types,
    // vertically, when neither item nor layout has a widget.
    const int spacing = QApplication::style()->layoutSpacing(
        QSizePolicy::PushButton, QSizePolicy::PushButton, Qt::Vertical);
    // At width 30 the second spacer cannot fit, so there are two rows of 20.
    QCOMPARE(bare.heightForWidth(30), 40 + spacing);
}

void TestFlowLayout::itemsAndOwnership()
{
    QWidget container;
    auto *layout = new FlowLayout(&container, 0, 10, 10);
    QWidget *first = fixedItem(&container, QSize(10, 10));
    QWidget *second = fixedItem(&container, QSize(10, 10));
    layout->addWidget(first);
    layout->addWidget(second);

    QCOMPARE(layout->count(), 2);
    QCOMPARE(layout->itemAt(1)->widget(), second);
    QCOMPARE(layout->itemAt(2), nullptr);
    QCOMPARE(layout->itemAt(-1), nullptr);
    // Out-of-range indices give nullptr and remove nothing; the count of 1 below confirms it.
    QCOMPARE(layout->takeAt(2), nullptr);
    QCOMPARE(layout->takeAt(-1), nullptr);

    // takeAt hands the item to the caller, and unique_ptr deletes it at scope end.
    std::unique_ptr<QLayoutItem> taken(layout->takeAt(0));
    QCOMPARE(taken->widget(), first);
    QCOMPARE(layout->count(), 1);
    // Indexes of later items shift down after a removal.
    QCOMPARE(layout->indexOf(second), 0);
    // The remaining item is deleted with the layout (checked by the leak sanitizer).
}

void TestFlowLayout::gallery()
{
    // The application menu's use: centred rows of buttons in a window that wraps them.
    QWidget window;
    window.resize(420, 10);
    window.setStyleSheet(QStringLiteral("QPushButton { background: #2f5a77; color: white;"
                                        " border-radius: 6px; padding: 12px; font-size: 16px; }"));
    auto *layout = new FlowLayout(&window, 10, 10, 10);
    layout->setAlignment(Qt::AlignHCenter);
    const QStringList names {QStringLiteral("Map"), QStringLiteral("Questionnaire"),
        QStringLiteral("Photo"), QStringLiteral("Video call"), QStringLiteral("Payments"),
        QStringLiteral("Help")};
    for (const QString &name : names)
        layout->addWidget(new QPushButton(name, &window));
    // The height comes from heightForWidth, so all wrapped rows fit in the window.
    window.resize(420, layout->heightForWidth(420));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // activate applies the layout now, so the geometries read below are current.
    layout->activate();

    // Every row ends up centred: equal free space on both sides, give or take a pixel.
    QMap<int, QPair<int, int>> rows; // top -> first left, last right
    // Items come in row order. Keying by top y, the first item seen fixes the left edge, and each
    // later one overwrites the right edge.
    for (int i = 0; i < layout->count(); ++i) {
        const QRect g = layout->itemAt(i)->geometry();
        if (!rows.contains(g.y()))
            rows.insert(g.y(), qMakePair(g.left(), g.right()));
        rows[g.y()].second = g.right();
    }
    // At least two rows ensure that wrapping was exercised.
    QVERIFY(rows.size() >= 2);
    // A margin of 10 in 420 leaves content from x 10 to 409, so free space is first - 10 on the
    // left and 409 - right on the right. One pixel covers odd free space halved.
    for (const auto &row : qAsConst(rows))
        QVERIFY2(qAbs((row.first - 10) - (409 - row.second)) <= 1,
            qPrintable(QStringLiteral("%1..%2").arg(row.first).arg(row.second)));

    // Saves a picture of the window under the given name; the test fails if saveToGallery returns
    // an empty string.
    QVERIFY(
        !velkaron::test::saveToGallery(&window, QStringLiteral("flowlayout-centred")).isEmpty());
}

QTEST_MAIN(TestFlowLayout)
#include "tst_flowlayout.moc"
