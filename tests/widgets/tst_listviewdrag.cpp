// Rows reordered by a real drag inside the list, on a real display server: only a running
// drag gives a drop its source, which an internal move requires.

#include "listview.h"

#include <QStandardItemModel>
#include <QtTest>

namespace {

class DraggingListView : public ListView
{
public:
    using ListView::startDrag;
};

} // namespace

class TestListViewDrag : public QObject
{
    Q_OBJECT

private slots:
    void internalMove_data();
    void internalMove();
};

void TestListViewDrag::internalMove_data()
{
    QTest::addColumn<int>("dragged");
    QTest::addColumn<int>("dropY");
    QTest::addColumn<QStringList>("expected");

    // Rows are 30 pixels high: B spans y 30..59.
    QTest::newRow("onto the middle of a row: before it")
        << 4 << 45 << QStringList {"A", "E", "B", "C", "D"};
    QTest::newRow("onto the bottom edge of a row: after it")
        << 0 << 59 << QStringList {"B", "A", "C", "D", "E"};
    QTest::newRow("below the rows: to the end")
        << 1 << 200 << QStringList {"A", "C", "D", "E", "B"};
}

void TestListViewDrag::internalMove()
{
    QFETCH(int, dragged);
    QFETCH(int, dropY);
    QFETCH(QStringList, expected);

    QStandardItemModel model;
    for (const char *name : {"A", "B", "C", "D", "E"}) {
        auto *item = new QStandardItem(QString::fromLatin1(name));
        item->setSizeHint(QSize(0, 30));
        model.appendRow(item);
    }
    DraggingListView view;
    view.setModel(&model);
    view.setFrameShape(QFrame::NoFrame);
    view.setDragDropMode(QAbstractItemView::InternalMove);
    view.resize(300, 250);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QSignalSpy moved(&view, &ListView::indexesMoved);
    view.selectionModel()->select(model.index(dragged, 0), QItemSelectionModel::ClearAndSelect);

    // The drag runs its own event loop; the finger's moves and release arrive from timers.
    QWindow *window = view.windowHandle();
    const QPoint target = view.viewport()->mapTo(&view, QPoint(100, dropY));
    QTimer::singleShot(100, window, [=] {
        QTest::mouseMove(window, target - QPoint(0, 1));
        QTimer::singleShot(100, window, [=] {
            QTest::mouseMove(window, target);
            QTimer::singleShot(
                100, window, [=] { QTest::mouseRelease(window, Qt::LeftButton, {}, target); });
        });
    });
    // Ends a drag that the display server never let go of, so the test always finishes.
    QTimer escape;
    escape.setSingleShot(true);
    connect(&escape, &QTimer::timeout, window, [=] { QTest::keyClick(window, Qt::Key_Escape); });
    escape.start(10000);

    view.startDrag(Qt::MoveAction);
    QVERIFY(escape.isActive());
    escape.stop();

    QStringList names;
    for (int r = 0; r < model.rowCount(); ++r)
        names << model.item(r)->text();
    QCOMPARE(names, expected);
    QCOMPARE(moved.count(), 1);
}

QTEST_MAIN(TestListViewDrag)
#include "tst_listviewdrag.moc"
