/*
 * Tests ListView with FileItemDelegate: a left tap on a row's right-end check square toggles it
 * and reports checked instead of clicked, drops land before or after rows by fixed rules,
 * decorations given as glyph strings, colours or icons paint at the decoration size, and
 * screenshots go to a gallery. ListFixture builds a five-row model, the delegate and the view,
 * with rows starting at y 0 and 30 pixels high. Probe subclasses expose the delegate's
 * initStyleOption, so the tests find the indicator where the style puts it, and the view's
 * dropEvent, so synthetic drops can be handed in. boundsOfColour finds where a colour was painted,
 * which the tests use to locate indicators, text and glyphs.
 */
#include "fileitemdelegate.h"
#include "gallery.h"
#include "glyphs.h"
#include "imageprobe.h"
#include "listview.h"
#include "toolkitsheet.h"

#include <QMimeData>
#include <QPainter>
#include <QStandardItemModel>
#include <QtTest>

namespace {

// With no frame and no spacing, row r spans y 30r to 30r + 29; row B, for example, covers 30 to
// 59.
const int rowHeight = 30;

class ProbeDelegate : public FileItemDelegate
{
public:
    using FileItemDelegate::FileItemDelegate;
    using FileItemDelegate::initStyleOption;
};

// Drop events reach only the target of a running drag through the application; the tests
// hand theirs to the list directly.
class ProbeListView : public ListView
{
public:
    using ListView::dropEvent;
};

// A list of rows "A".."E", each 30 pixels high, checkable unless told otherwise.
struct ListFixture
{
    // Rows are "A" to "E"; a non-checkable fixture is used where check squares would get in the
    // way of clicks or drops.
    explicit ListFixture(bool checkable = true)
    {
        for (const QString &name : {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"),
                 QStringLiteral("D"), QStringLiteral("E")}) {
            auto *item = new QStandardItem(name);
            // Only the height matters; the view stretches rows to its width.
            item->setSizeHint(QSize(0, rowHeight));
            if (checkable) {
                item->setCheckable(true);
                // An explicit Unchecked state gives every row check data for the delegate to
                // paint.
                item->setCheckState(Qt::Unchecked);
            }
            model.appendRow(item);
        }
        view.setModel(&model);
        view.setItemDelegate(&delegate);
        // No frame and no spacing make viewport coordinates start at the first row, so
        // visualRect(1) is (0, 30, 300, 30).
        view.setFrameShape(QFrame::NoFrame);
        view.setSpacing(0);
        // Five rows fill 150 of the 250 pixels, leaving empty space below them for drops and
        // presses.
        view.resize(300, 250);
    }

    bool show()
    {
        view.show();
        // Returns whether the view was exposed, so tests can QVERIFY it before sending input.
        return QTest::qWaitForWindowExposed(&view);
    }

    QModelIndex row(int r) const { return model.index(r, 0); }
    // In viewport coordinates, where the mouse events are sent.
    QRect rect(int r) const { return view.visualRect(row(r)); }

    // Where the delegate draws the check indicator of a row.
    QRect checkIndicator(int r)
    {
        // Builds the option much as the view would and lets the delegate fill in the row's data,
        // so the style returns the same indicator rectangle that is painted and hit-tested.
        QStyleOptionViewItem option;
        option.initFrom(view.viewport());
        option.rect = rect(r);
        // Falls back to 16 x 16 when the view has no valid icon size.
        option.decorationSize = view.iconSize().isValid() ? view.iconSize() : QSize(16, 16);
        // Carries the view's locale, which checkIndicatorAtTheRightEnd varies.
        option.locale = view.locale();
        option.features |= QStyleOptionViewItem::HasDisplay;
        delegate.initStyleOption(&option, row(r));
        return view.style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, &view);
    }

    QStringList names() const
    {
        // Texts in model order, compared after a drop to see where the dropped copy landed.
        QStringList list;
        for (int r = 0; r < model.rowCount(); ++r)
            list << model.item(r)->text();
        return list;
    }

    // Members are destroyed in reverse order, so the view goes before the delegate and model it
    // points to.
    QStandardItemModel model;
    ProbeDelegate delegate;
    ProbeListView view;
};

// Pixels of about the given colour inside an area.
QRect boundsOfColour(const QImage &image, const QRect &area, const QColor &colour)
{
    // Starts as a null rectangle; uniting it with the first matching pixel gives that pixel's 1 x
    // 1 rectangle, and it stays null when nothing matches.
    QRect bounds;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // Each channel must be within 39 of the target, alpha ignored: for (0, 150, 0), (30,
            // 180, 20) matches but (0, 190, 0) does not.
            if (qAbs(pixel.red() - colour.red()) < 40 && qAbs(pixel.green() - colour.green()) < 40
                && qAbs(pixel.blue() - colour.blue()) < 40) {
                bounds |= QRect(x, y, 1, 1);
            }
        }
    }
    return bounds;
}

} // namespace

class TestListView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void carriesTheToolkitSheet();

    void tapOnCheckAreaToggles();
    void tapElsewhereIsAClick_data();
    void tapElsewhereIsAClick();
    void pressAndReleaseOnDifferentRows();

    void dropTargets_data();
    void dropTargets();
    void refusedDrops_data();
    void refusedDrops();

    void checkIndicatorAtTheRightEnd_data();
    void checkIndicatorAtTheRightEnd();
    void glyphDecoration();
    void glyphFollowsEachDecorationSize();
    void colourAndIconDecorations();

    void gallery();
};

void TestListView::initTestCase()
{
    // The glyph decorations and check squares are drawn with this font, so the pixel tests depend
    // on it.
    QVERIFY2(velkaron::test::fontInstalled(QString::fromLatin1(velkaron::glyph::fontFamily)),
        "the FontAwesome font (fonts-font-awesome) is needed");
}

void TestListView::carriesTheToolkitSheet()
{
    ListView view;
    // A non-empty sheet is required first, so the equality below cannot pass between two empty
    // strings.
    QVERIFY(!velkaron::test::toolkitStyleSheet().isEmpty());
    QCOMPARE(view.styleSheet(), velkaron::test::toolkitStyleSheet());
    // ListView must have its own meta-object; without Q_OBJECT, className would report the base
    // class.
    QCOMPARE(QString::fromLatin1(view.metaObject()->className()), QStringLiteral("ListView"));
}

void TestListView::tapOnCheckAreaToggles()
{
    ListFixture list;
    QVERIFY(list.show());
    QSignalSpy checked(&list.view, &ListView::checked);
    QSignalSpy clicked(&list.view, &QAbstractItemView::clicked);

    // Taken once; the indicator's place does not depend on the check state, so both clicks hit it.
    const QPoint indicator = list.checkIndicator(2).center();
    QTest::mouseClick(list.view.viewport(), Qt::LeftButton, {}, indicator);
    QCOMPARE(list.model.item(2)->checkState(), Qt::Checked);
    QCOMPARE(checked.count(), 1);
    // The signal carries the toggled row's index.
    QCOMPARE(checked.last().at(0).value<QModelIndex>(), list.row(2));
    // A tap on the check area is reported only as checked, never as clicked.
    QCOMPARE(clicked.count(), 0);

    QTest::mouseClick(list.view.viewport(), Qt::LeftButton, {}, indicator);
    QCOMPARE(list.model.item(2)->checkState(), Qt::Unchecked);
    QCOMPARE(checked.count(), 2);

    // Inside the right-end square but beside the indicator: reported, nothing toggled.
    const QRect row = list.rect(2);
    // With a 300-wide, 30-high row this is x 271, inside the last 30 pixels, 270 to 299, but left
    // of the indicator.
    const QPoint squareLeft(row.width() - row.height() + 1, row.center().y());
    QVERIFY(!list.checkIndicator(2).contains(squareLeft));
    QTest::mouseClick(list.view.viewport(), Qt::LeftButton, {}, squareLeft);
    QCOMPARE(list.model.item(2)->checkState(), Qt::Unchecked);
    // The whole square reports checked, but only the indicator itself changes the state.
    QCOMPARE(checked.count(), 3);
    QCOMPARE(clicked.count(), 0);

    // Other buttons never toggle.
    QTest::mouseClick(list.view.viewport(), Qt::RightButton, {}, indicator);
    QCOMPARE(list.model.item(2)->checkState(), Qt::Unchecked);
    QCOMPARE(checked.count(), 3);
}

void TestListView::tapElsewhereIsAClick_data()
{
    QTest::addColumn<bool>("checkable");
    QTest::addColumn<bool>("atRightEnd");
    // A checkable row tapped on its text, a plain row on its text, and a plain row inside the
    // right-end square, which a plain row does not treat specially.
    QTest::newRow("checkable row, text") << true << false;
    QTest::newRow("plain row, text") << false << false;
    QTest::newRow("plain row, right end") << false << true;
}

void TestListView::tapElsewhereIsAClick()
{
    QFETCH(bool, checkable);
    QFETCH(bool, atRightEnd);

    ListFixture list(checkable);
    QVERIFY(list.show());
    QSignalSpy checked(&list.view, &ListView::checked);
    QSignalSpy clicked(&list.view, &QAbstractItemView::clicked);

    const QRect row = list.rect(1);
    // row.right() is 299, so the right-end point is x 284, the middle of the last 30 pixels; the
    // text point is x 40.
    const QPoint point = atRightEnd ? QPoint(row.right() - row.height() / 2, row.center().y())
                                    : QPoint(row.left() + 40, row.center().y());
    QTest::mouseClick(list.view.viewport(), Qt::LeftButton, {}, point);
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(clicked.last().at(0).value<QModelIndex>(), list.row(1));
    QCOMPARE(checked.count(), 0);
    // A click also makes the row current.
    QCOMPARE(list.view.currentIndex(), list.row(1));
    if (checkable)
        QCOMPARE(list.model.item(1)->checkState(), Qt::Unchecked);
}

void TestListView::pressAndReleaseOnDifferentRows()
{
    ListFixture list;
    QVERIFY(list.show());
    QSignalSpy checked(&list.view, &ListView::checked);
    QSignalSpy clicked(&list.view, &QAbstractItemView::clicked);

    // The press is on row 1's indicator and the release on row 3's, so neither is a tap on one
    // row.
    QTest::mousePress(list.view.viewport(), Qt::LeftButton, {}, list.checkIndicator(1).center());
    QTest::mouseRelease(list.view.viewport(), Qt::LeftButton, {}, list.checkIndicator(3).center());
    QCOMPARE(checked.count(), 0);
    QCOMPARE(clicked.count(), 0);
    QCOMPARE(list.model.item(1)->checkState(), Qt::Unchecked);
    QCOMPARE(list.model.item(3)->checkState(), Qt::Unchecked);

    // Below the rows: no row at either end, nothing reaches the list.
    const QPoint empty(50, 5 * rowHeight + 20);
    QTest::mousePress(list.view.viewport(), Qt::LeftButton, {}, empty);
    QTest::mouseRelease(list.view.viewport(), Qt::LeftButton, {}, empty);
    QCOMPARE(clicked.count(), 0);

    // The release forgot the press: the next tap works as usual.
    QTest::mouseClick(list.view.viewport(), Qt::LeftButton, {}, list.checkIndicator(3).center());
    QCOMPARE(checked.count(), 1);
    QCOMPARE(list.model.item(3)->checkState(), Qt::Checked);
}

void TestListView::dropTargets_data()
{
    QTest::addColumn<int>("y");
    QTest::addColumn<bool>("targetDropEnabled");
    QTest::addColumn<bool>("overwrite");
    QTest::addColumn<QStringList>("expected");

    // "E" is dropped; B occupies y 30..59. A synthetic drop has no source, so nothing is
    // removed and the dropped copy shows where the drop landed.
    const QStringList beforeB {"A", "E", "B", "C", "D", "E"};
    const QStringList afterB {"A", "B", "E", "C", "D", "E"};
    // On a drop-enabled row without overwrite, any point lands before it except the bottom 2
    // pixels, 58 and 59; on a row not drop-enabled, the halves split at 45, so 40 lands before and
    // 50 after. With overwrite, 58 on a drop-enabled row lands before it, while the lower half of
    // a row not drop-enabled still lands after. Below all rows the copy is appended.
    QTest::newRow("middle of a drop-enabled row: before it") << 45 << true << false << beforeB;
    QTest::newRow("lower half of a drop-enabled row: before it") << 55 << true << false << beforeB;
    QTest::newRow("top 2 pixels: before") << 31 << true << false << beforeB;
    QTest::newRow("bottom 2 pixels: after") << 58 << true << false << afterB;
    QTest::newRow("last pixel row: after") << 59 << true << false << afterB;
    QTest::newRow("upper half, not drop-enabled: before") << 40 << false << false << beforeB;
    QTest::newRow("lower half, not drop-enabled: after") << 50 << false << false << afterB;
    QTest::newRow("overwrite, edge pixel is on the row") << 58 << true << true << beforeB;
    QTest::newRow("overwrite, lower half, not drop-enabled") << 50 << false << true << afterB;
    QTest::newRow("empty space below the rows: appended")
        << 200 << true << false << QStringList {"A", "B", "C", "D", "E", "E"};
}

void TestListView::dropTargets()
{
    QFETCH(int, y);
    QFETCH(bool, targetDropEnabled);
    QFETCH(bool, overwrite);
    QFETCH(QStringList, expected);

    ListFixture list(false);
    list.model.item(1)->setDropEnabled(targetDropEnabled);
    // DragDrop mode lets the view take drops whether or not they come from itself.
    list.view.setDragDropMode(QAbstractItemView::DragDrop);
    list.view.setDragDropOverwriteMode(overwrite);
    QVERIFY(list.show());
    // Confirms row B covers y 30 to 59, the range the data rows are written for.
    QCOMPARE(list.rect(1), QRect(0, 30, 300, 30));
    QSignalSpy moved(&list.view, &ListView::indexesMoved);

    // Encodes row 4, "E", as the dragged data; the unique_ptr deletes it after the event.
    std::unique_ptr<QMimeData> data(list.model.mimeData({list.row(4)}));
    // Both copy and move are offered at x 100, inside every row.
    QDropEvent drop(
        QPointF(100, y), Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton, {});
    // Handed straight to the list through the probe, since no real drag is running.
    list.view.dropEvent(&drop);

    QCOMPARE(list.names(), expected);
    QVERIFY(drop.isAccepted());
    // The list settles on a move even though copy was also offered.
    QCOMPARE(drop.dropAction(), Qt::MoveAction);
    // indexesMoved fires once for every accepted drop.
    QCOMPARE(moved.count(), 1);
}

void TestListView::refusedDrops_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("actions");
    QTest::addColumn<bool>("alreadyAccepted");

    // InternalMove only accepts drops from the list itself; this synthetic drop has no source.
    QTest::newRow("internal move, from another widget")
        << int(QAbstractItemView::InternalMove) << int(Qt::MoveAction) << false;
    // The model does not take a link, so the only offered action is refused.
    QTest::newRow("action the model does not take")
        << int(QAbstractItemView::DragDrop) << int(Qt::LinkAction) << false;
    // An event accepted beforehand stands for one another handler already took.
    QTest::newRow("already taken by someone else")
        << int(QAbstractItemView::DragDrop) << int(Qt::MoveAction) << true;
}

void TestListView::refusedDrops()
{
    QFETCH(int, mode);
    QFETCH(int, actions);
    QFETCH(bool, alreadyAccepted);

    ListFixture list(false);
    list.view.setDragDropMode(QAbstractItemView::DragDropMode(mode));
    QVERIFY(list.show());
    QSignalSpy moved(&list.view, &ListView::indexesMoved);
    const QStringList before = list.names();

    std::unique_ptr<QMimeData> data(list.model.mimeData({list.row(4)}));
    // y 45 is the middle of row B, a point that lands before it when a drop is taken.
    QDropEvent drop(QPointF(100, 45), Qt::DropActions(actions), data.get(), Qt::LeftButton, {});
    if (alreadyAccepted)
        drop.accept();
    list.view.dropEvent(&drop);

    QCOMPARE(list.names(), before);
    // A refused drop stays unaccepted, and one accepted before delivery stays accepted; in both
    // cases the rows are untouched.
    QCOMPARE(drop.isAccepted(), alreadyAccepted);
    QCOMPARE(moved.count(), 0);
}

void TestListView::checkIndicatorAtTheRightEnd_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<bool>("textOnTheLeft");
    // Hebrew reads right to left, so the text should move to the right side while the indicator
    // stays at the right end.
    QTest::newRow("left to right") << QLocale(QLocale::English, QLocale::UnitedStates) << true;
    QTest::newRow("right to left") << QLocale(QLocale::Hebrew, QLocale::Israel) << false;
}

void TestListView::checkIndicatorAtTheRightEnd()
{
    QFETCH(QLocale, locale);
    QFETCH(bool, textOnTheLeft);

    ListFixture list;
    list.view.setLocale(locale);
    // A wide text gives many pixels, so which side it sits on is unambiguous.
    list.model.item(0)->setText(QStringLiteral("WWWW"));
    QVERIFY(list.show());

    // Painted at the right end, and hit there.
    const QRect row = list.rect(0);
    const QRect indicator = list.checkIndicator(0);
    // The indicator starts within the last row-height of pixels, past 270, in both reading
    // directions.
    QVERIFY2(indicator.left() > row.width() - row.height(),
        qPrintable(QStringLiteral("indicator at %1").arg(indicator.left())));
    QTest::mouseClick(list.view.viewport(), Qt::LeftButton, {}, indicator.center());
    QCOMPARE(list.model.item(0)->checkState(), Qt::Checked);

    // The rendered indicator: a change of check state changes pixels there only.
    const QImage checkedImage = list.view.viewport()->grab(row).toImage();
    list.model.item(0)->setCheckState(Qt::Unchecked);
    const QImage uncheckedImage = list.view.viewport()->grab(row).toImage();
    QRect changed;
    for (int y = 0; y < checkedImage.height(); ++y) {
        for (int x = 0; x < checkedImage.width(); ++x) {
            if (checkedImage.pixel(x, y) != uncheckedImage.pixel(x, y))
                changed |= QRect(x, y, 1, 1);
        }
    }
    QVERIFY(!changed.isEmpty());
    // Every changed pixel lies within the indicator, allowing 2 pixels around it for antialiasing.
    QVERIFY(indicator.adjusted(-2, -2, 2, 2).contains(changed));

    // The text sits on the locale's reading side.
    QImage image = uncheckedImage.convertToFormat(QImage::Format_ARGB32);
    const QColor text = list.view.palette().color(QPalette::Text);
    const QRect textPixels
        = boundsOfColour(image, image.rect().adjusted(0, 0, -row.height(), 0), text);
    QVERIFY(!textPixels.isEmpty());
    if (textOnTheLeft)
        QVERIFY(textPixels.right() < row.width() / 2);
    else
        QVERIFY(textPixels.left() > row.width() / 2);
}

void TestListView::glyphDecoration()
{
    QStandardItemModel model;
    auto *folder = new QStandardItem(QStringLiteral("Brochures"));
    // The decoration is a glyph string, not an icon; the delegate draws it as text.
    folder->setData(QString(velkaron::glyph::Folder), Qt::DecorationRole);
    model.appendRow(folder);
    ListView view;
    FileItemDelegate delegate;
    view.setItemDelegate(&delegate);
    view.setModel(&model);
    // A 32-pixel decoration square, in which the glyph must be drawn large.
    view.setIconSize(QSize(32, 32));
    QPalette palette = view.palette();
    // A distinct green lets the glyph's pixels be found by colour.
    palette.setColor(QPalette::Text, QColor(0, 150, 0));
    view.setPalette(palette);
    view.resize(300, 60);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));

    const QRect row = view.visualRect(model.index(0, 0));
    const QImage image
        = view.viewport()->grab(row).toImage().convertToFormat(QImage::Format_ARGB32);
    // Only the first 40 pixels are searched, so the row's own text, painted in the same palette
    // further right, is not counted.
    const QRect glyph = boundsOfColour(image, QRect(0, 0, 40, row.height()), QColor(0, 150, 0));
    // A folder: wider than high, drawn large within the decoration square.
    QVERIFY2(glyph.width() >= 18 && glyph.height() >= 14,
        qPrintable(QStringLiteral("%1x%2").arg(glyph.width()).arg(glyph.height())));
    // A folder glyph is wider than it is high.
    QVERIFY(glyph.width() > glyph.height());
}

void TestListView::glyphFollowsEachDecorationSize()
{
    const QString folder(velkaron::glyph::Folder);
    QStandardItemModel model;
    // An empty text leaves the glyph as the only black pixels in the painted image.
    model.appendRow(new QStandardItem(QString()));
    model.item(0)->setData(folder, Qt::DecorationRole);
    ListView view;
    FileItemDelegate delegate;

    const auto glyphHeight = [&](int size) {
        QStyleOptionViewItem option;
        option.initFrom(&view);
        // The row is 8 pixels taller than the decoration, so the glyph's height is limited by the
        // decoration size, not the row.
        option.rect = QRect(0, 0, 200, size + 8);
        option.decorationSize = QSize(size, size);
        option.palette.setColor(QPalette::Text, Qt::black);
        option.state |= QStyle::State_Enabled | QStyle::State_Active;
        QImage image(option.rect.size(), QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        delegate.paint(&painter, option, model.index(0, 0));
        // Painting is ended before the pixels are scanned.
        painter.end();
        return boundsOfColour(image, image.rect(), Qt::black).height();
    };

    // Each size draws at its own size, also after another size was drawn first.
    const int small = glyphHeight(16);
    const int large = glyphHeight(48);
    // 16 must give a glyph between 5 and 16 pixels high, and 48 one more than twice that, up to
    // 48.
    QVERIFY2(small > 4 && small <= 16, qPrintable(QString::number(small)));
    QVERIFY2(large > 2 * small && large <= 48,
        qPrintable(QStringLiteral("%1 after %2").arg(large).arg(small)));
    // Drawing at 48 first must not change a later draw at 16.
    QCOMPARE(glyphHeight(16), small);
}

void TestListView::colourAndIconDecorations()
{
    QStandardItemModel model;
    auto *colour = new QStandardItem(QStringLiteral("colour"));
    // A colour decoration should be painted as a filled square of that colour.
    colour->setData(QColor(200, 30, 30), Qt::DecorationRole);
    QPixmap normal(16, 16);
    normal.fill(QColor(0, 200, 0));
    QPixmap selected(16, 16);
    selected.fill(QColor(0, 0, 220));
    QIcon icon(normal);
    // Different pixmaps for normal and selected modes show which mode the delegate picks.
    icon.addPixmap(selected, QIcon::Selected);
    auto *iconItem = new QStandardItem(QStringLiteral("icon"));
    iconItem->setData(icon, Qt::DecorationRole);
    model.appendRow(colour);
    model.appendRow(iconItem);

    FileItemDelegate delegate;
    ListView view;
    const auto paint = [&](int row, bool isSelected) {
        QStyleOptionViewItem option;
        option.initFrom(&view);
        option.rect = QRect(0, 0, 200, 24);
        option.decorationSize = QSize(16, 16);
        option.state |= QStyle::State_Enabled | QStyle::State_Active;
        if (isSelected)
            option.state |= QStyle::State_Selected;
        QImage image(option.rect.size(), QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        delegate.paint(&painter, option, model.index(row, 0));
        return image;
    };

    // Both the colour and the normal icon fill exactly the 16 x 16 decoration square.
    QCOMPARE(boundsOfColour(paint(0, false), QRect(0, 0, 40, 24), QColor(200, 30, 30)).size(),
        QSize(16, 16));
    QCOMPARE(boundsOfColour(paint(1, false), QRect(0, 0, 40, 24), QColor(0, 200, 0)).size(),
        QSize(16, 16));
    // A selected row shows the icon's pixmap for the selected mode.
    const QImage selectedRow = paint(1, true);
    // In a selected row, no green of the normal pixmap remains.
    QVERIFY(boundsOfColour(selectedRow, QRect(0, 0, 40, 24), QColor(0, 200, 0)).isEmpty());
    bool blue = false;
    for (int x = 0; x < 40 && !blue; ++x) {
        const QColor pixel = selectedRow.pixelColor(x, 12);
        // Scans the middle line, y 12, of the decoration area for the selected pixmap's blue.
        blue = pixel.blue() > 150 && pixel.green() < 100 && pixel.red() < 100;
    }
    QVERIFY(blue);
}

void TestListView::gallery()
{
    QStandardItemModel model;
    const QList<QPair<QString, QVariant>> rows {
        {QStringLiteral("Brochures"), QString(velkaron::glyph::Folder)},
        {QStringLiteral("Price list.pdf"), QString(velkaron::glyph::PdfFile)},
        {QStringLiteral("Floor plan.png"), QString(velkaron::glyph::ImageFile)},
        {QStringLiteral("Welcome video.mp4"), QString(velkaron::glyph::VideoFile)},
        {QStringLiteral("Team colour"), QColor(0x2f, 0x5a, 0x77)},
    };
    for (const auto &row : rows) {
        auto *item = new QStandardItem(row.first);
        item->setData(row.second, Qt::DecorationRole);
        item->setCheckable(true);
        // File names contain a dot and start checked; "Brochures" and "Team colour" start
        // unchecked.
        item->setCheckState(row.first.contains(QLatin1Char('.')) ? Qt::Checked : Qt::Unchecked);
        // 48-pixel rows leave room for the 32-pixel decorations below.
        item->setSizeHint(QSize(0, 48));
        model.appendRow(item);
    }
    ListView view;
    FileItemDelegate delegate;
    view.setItemDelegate(&delegate);
    view.setModel(&model);
    view.setIconSize(QSize(32, 32));
    view.setFont(QFont(view.font().family(), 14));
    // Row 2 is selected so the gallery shows a selected row too.
    view.selectionModel()->select(model.index(2, 0), QItemSelectionModel::Select);
    // Five 48-pixel rows plus 4 pixels fit all rows without scrolling.
    view.resize(380, 5 * 48 + 4);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // The test requires a non-empty result from saving the screenshot.
    QVERIFY(!velkaron::test::saveToGallery(&view, QStringLiteral("listview")).isEmpty());

    view.setLocale(QLocale(QLocale::Hebrew, QLocale::Israel));
    // The viewport is repainted so the right-to-left screenshot shows the new locale.
    view.viewport()->update();
    QVERIFY(!velkaron::test::saveToGallery(&view, QStringLiteral("listview-rtl")).isEmpty());
}

// Creates the application and runs the slots in declaration order; the .moc include is needed for
// the Q_OBJECT class declared in this file.
QTEST_MAIN(TestListView)
#include "tst_listview.moc"
