/*
 * Tests the application menu through OpenMenu, which exposes the private rows and the menu button.
 * applications() installs fake applications, each in its own temporary folder with an icon, and
 * load() sorts them into a large and a small row from two lists of names. buttons() clicks every
 * button to read back what it reports. MenuWindow places the menu in a 1280x800 window with the
 * main screen's limits, so expanding and collapsing can be checked against real geometry.
 */
#include "gallery.h"
#include "menuwidget.h"
#include "menuwidget_p.h"
#include "testapplications.h"
#include "warningfreetest.h"

#include <QDir>
#include <QGridLayout>
#include <QImageWriter>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using velkaron::test::installedApplication;
using velkaron::test::sampleApplications;

namespace {

using Applications = QList<QSharedPointer<IApplication>>;

// A menu whose private part the test may reach.
class OpenMenu : public MenuWidget
{
public:
    using MenuWidget::MenuWidget;
    // The private part belongs to the menu and is valid only as long as the menu is.
    MenuWidgetPrivate *d() const { return d_ptr.get(); }

    // Walks the row's layout in order. An item that is not a tool button comes back as null, so
    // indices stay aligned with the layout.
    QList<QToolButton *> rowButtons(QWidget *row) const
    {
        QList<QToolButton *> result;
        for (int i = 0; i < row->layout()->count(); ++i)
            result << qobject_cast<QToolButton *>(row->layout()->itemAt(i)->widget());
        return result;
    }
    QPushButton *menuButton() const { return d()->menuButton; }
};

// "big:name" or "small:name" for every button, the large row first, each row in its order;
// the name is what pressing the button reports.
QStringList buttons(OpenMenu &menu)
{
    // takeLast empties the spy after each click, so every button's entry gets only its own report.
    // A click that reports nothing gets an empty name, as in "big:".
    QSignalSpy clicked(&menu, &MenuWidget::clicked);
    QStringList result;
    // Large row first. For example, the "both rows" data gives "big:sample" before the small
    // buttons.
    for (QWidget *row : {menu.d()->bigRow, menu.d()->smallRow}) {
        for (QToolButton *button : menu.rowButtons(row)) {
            button->click();
            result << QStringLiteral("%1:%2").arg(
                row == menu.d()->bigRow ? QStringLiteral("big") : QStringLiteral("small"),
                clicked.isEmpty() ? QString() : clicked.takeLast().first().toString());
            // A button whose object name is not the one expected for its row gets " named <name>"
            // appended, so a wrong name fails the comparison.
            if (button->objectName()
                != (row == menu.d()->bigRow ? QLatin1String("btn_menu_big")
                                            : QLatin1String("btn_menu_small")))
                result.last() += QStringLiteral(" named ") + button->objectName();
        }
    }
    return result;
}

// The window of the main screen: the menu over the whole window, at its bottom left, with the
// limits the main screen gives it.
struct MenuWindow
{
    MenuWindow()
    {
        // The menu's cell is aligned bottom-left, so collapsed it sits on the window's bottom edge
        // (bottom 799 in a window 800 high).
        window.resize(1280, 800);
        auto *layout = new QGridLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        // The window's size stays the test's (the offscreen platform warns of size hints).
        layout->setSizeConstraint(QLayout::SetNoConstraint);
        menu = new OpenMenu(&window);
        layout->addWidget(menu, 0, 0, Qt::AlignLeft | Qt::AlignBottom);
    }
    bool show()
    {
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            return false;
        // These limits need the exposed window's final size, so they come only after exposure: at
        // least one button and at most the whole window.
        menu->setMinimumSize(menu->getButtonSize());
        menu->setMaximumSize(window.size());
        menu->lockExpandSize(window.size());
        menu->lockYcoordinate();
        // Lets the layout apply the new limits before any test reads the geometry.
        QCoreApplication::processEvents();
        return true;
    }

    QWidget window;
    OpenMenu *menu = nullptr;
};

} // namespace

/*
 * The application menu with real installed applications: the buttons it makes, what a choice
 * reports and in which order, its geometry once each animation is over, and a reload from a
 * choice's own signal.
 */
class TestMenuWidget : public velkaron::test::WarningFreeTest
{
    Q_OBJECT

private slots:
    void load_data();
    void load();
    void choosingReportsBeforeCollapsing();
    void geometryAfterBothAnimations();
    void reloadFromAChoice();
    void gallery();

private:
    // Installed applications "name:type", each in a folder of its own with an icon.
    Applications applications(const QStringList &namesAndTypes);

    QTemporaryDir m_folder;
    // Numbers folders across every call in the case, so each application gets a new folder even
    // across rows and repeated loads.
    int m_installed = 0;
};

Applications TestMenuWidget::applications(const QStringList &namesAndTypes)
{
    Applications result;
    for (const QString &entry : namesAndTypes) {
        // An empty entry stands for a null application, for the row where load must skip it.
        if (entry.isEmpty()) {
            result << QSharedPointer<IApplication>();
            continue;
        }
        const QString name = entry.section(QLatin1Char(':'), 0, 0);
        // Whatever follows the first ':' is read as the type. With no colon, or text that is not a
        // number, toInt gives 0.
        const int type = entry.section(QLatin1Char(':'), 1).toInt();
        const QString folder = m_folder.filePath(QString::number(++m_installed));
        QDir().mkpath(folder);
        QImage icon(32, 32, QImage::Format_ARGB32);
        // The hue moves 47 degrees per installed application so that icons differ. For example,
        // the 1st gets 47, the 2nd 94 and the 8th 376 % 360 = 16.
        icon.fill(QColor::fromHsv((m_installed * 47) % 360, 200, 220));
        QImageWriter(folder + QStringLiteral("/icon.ico"), "ico").write(icon);
        result << installedApplication(
            QJsonObject {{QStringLiteral("sys_name"), name}, {QStringLiteral("type"), type}},
            folder);
    }
    return result;
}

void TestMenuWidget::load_data()
{
    QTest::addColumn<QStringList>("installed");
    QTest::addColumn<QStringList>("big");
    QTest::addColumn<QStringList>("small");
    QTest::addColumn<QStringList>("expected");

    // The small row follows the installed order, not the list's order: "survey", "guide" is
    // listed, but guide was installed first and comes first.
    QTest::newRow("both rows") << QStringList {"sample:1", "guide:2", "survey:1"}
                               << QStringList {"sample"} << QStringList {"survey", "guide"}
                               << QStringList {"big:sample", "small:guide", "small:survey"};
    // A type 0 application gets no button, even when listed.
    QTest::newRow("type 0 listed, left out")
        << QStringList {"kiosk:0", "sample:1"} << QStringList {"kiosk", "sample"} << QStringList()
        << QStringList {"big:sample"};
    QTest::newRow("in both lists: large") << QStringList {"sample:1"} << QStringList {"sample"}
                                          << QStringList {"sample"} << QStringList {"big:sample"};
    QTest::newRow("in neither list")
        << QStringList {"sample:1", "other:1"} << QStringList {"sample"} << QStringList()
        << QStringList {"big:sample"};
    // Two applications with one name give two buttons, both reporting "sample".
    QTest::newRow("one name twice: two buttons")
        << QStringList {"sample:1", "sample:3"} << QStringList() << QStringList {"sample"}
        << QStringList {"small:sample", "small:sample"};
    QTest::newRow("names compared with case")
        << QStringList {"Sample:1"} << QStringList {"sample"} << QStringList() << QStringList();
    QTest::newRow("null application skipped")
        << QStringList {QString(), "sample:1"} << QStringList {"sample"} << QStringList()
        << QStringList {"big:sample"};
    QTest::newRow("no applications")
        << QStringList() << QStringList {"sample"} << QStringList {"guide"} << QStringList();
}

void TestMenuWidget::load()
{
    QFETCH(QStringList, installed);
    QFETCH(QStringList, big);
    QFETCH(QStringList, small);
    QFETCH(QStringList, expected);

    OpenMenu menu;
    // Buttons of an earlier load go.
    menu.load(applications({"earlier:1"}), {"earlier"}, {});
    menu.load(applications(installed), big, small);
    QCOMPARE(buttons(menu), expected);
    QVERIFY(menu.menuButton());
    QCOMPARE(menu.menuButton()->objectName(), QStringLiteral("btn_menu"));
    QVERIFY(!menu.menuButton()->icon().isNull());
}

void TestMenuWidget::choosingReportsBeforeCollapsing()
{
    MenuWindow screen;
    screen.menu->load(applications({"sample:1"}), {"sample"}, {});
    QVERIFY(screen.show());
    QStringList events;
    connect(screen.menu, &MenuWidget::clicked, this,
        [&](const QString &name) { events << QStringLiteral("clicked ") + name; });
    connect(screen.menu, &MenuWidget::signalShowMenu, this,
        [&](bool state) { events << QStringLiteral("show %1").arg(state ? "true" : "false"); });

    // Opens the menu; the rows appear only once the animation is over, hence the poll.
    screen.menu->menuButton()->click();
    QVERIFY(screen.menu->getStateMenu());
    QTRY_VERIFY(screen.menu->d()->bigRow->isVisible());
    screen.menu->rowButtons(screen.menu->d()->bigRow).first()->click();
    // The choice is reported before the menu announces its collapse.
    QCOMPARE(events, QStringList({"show true", "clicked sample", "show false"}));
    QVERIFY(!screen.menu->getStateMenu());
}

void TestMenuWidget::geometryAfterBothAnimations()
{
    MenuWindow screen;
    screen.menu->load(sampleApplications(), {"sample"}, {"guide", "survey", "kiosk"});
    QVERIFY(screen.show());
    const QRect collapsed = screen.menu->geometry();
    QCOMPARE(collapsed.bottom(), 799);
    QVERIFY(collapsed.height() < 400);

    screen.menu->menuButton()->click();
    // While expanded, the menu fills the whole window; it is polled because the expansion
    // animates.
    QTRY_COMPARE(screen.menu->geometry(), QRect(0, 0, 1280, 800));
    QTRY_VERIFY(screen.menu->d()->bigRow->isVisible());
    QVERIFY(screen.menu->d()->smallRow->isVisible());
    QCOMPARE(screen.menu->minimumSize(), QSize(1280, 800));
    QCOMPARE(screen.menu->maximumSize(), QSize(1280, 800));
    // While expanded, the menu has a system background. Collapsed, it has none, as checked after
    // the second click.
    QVERIFY(!screen.menu->testAttribute(Qt::WA_NoSystemBackground));
    // Extra events must not move the expanded menu.
    QCoreApplication::processEvents();
    QCOMPARE(screen.menu->geometry(), QRect(0, 0, 1280, 800));

    screen.menu->menuButton()->click();
    QTRY_VERIFY(!screen.menu->d()->bigRow->isVisible());
    QVERIFY(!screen.menu->d()->smallRow->isVisible());
    QVERIFY(screen.menu->testAttribute(Qt::WA_NoSystemBackground));
    // Collapsing restores the one-button minimum, while the maximum stays the window.
    QCOMPARE(screen.menu->minimumSize(), screen.menu->getButtonSize());
    QCOMPARE(screen.menu->maximumSize(), QSize(1280, 800));
    QTRY_COMPARE(screen.menu->geometry(), collapsed);
}

void TestMenuWidget::reloadFromAChoice()
{
    MenuWindow screen;
    screen.menu->load(applications({"sample:1", "guide:1"}), {"sample"}, {"guide"});
    QVERIFY(screen.show());
    const Applications next = applications({"survey:1"});
    // Reloading from inside the clicked signal replaces the very button being clicked.
    connect(
        screen.menu, &MenuWidget::clicked, this, [&] { screen.menu->load(next, {}, {"survey"}); });

    QPointer<QToolButton> chosen = screen.menu->rowButtons(screen.menu->d()->bigRow).first();
    chosen->click();
    // The old button is deleted only after its click has returned, so the test polls instead of
    // checking at once.
    QTRY_VERIFY(!chosen);
    QCOMPARE(buttons(*screen.menu), QStringList({"small:survey"}));
}

void TestMenuWidget::gallery()
{
    MenuWindow screen;
    // A dark backdrop so the saved images show the menu against something like the screen.
    QPalette backdrop = screen.window.palette();
    backdrop.setColor(QPalette::Window, QColor(0x1f, 0x34, 0x47));
    screen.window.setPalette(backdrop);
    screen.window.setAutoFillBackground(true);
    screen.menu->load(sampleApplications(), {"sample", "kiosk"}, {"guide", "survey"});
    QVERIFY(screen.show());
    QVERIFY(
        !velkaron::test::saveToGallery(&screen.window, QStringLiteral("menu-collapsed")).isEmpty());
    screen.menu->menuButton()->click();
    // Polled until the small row shows, then events are processed so the saved image catches the
    // finished layout.
    QTRY_VERIFY(screen.menu->d()->smallRow->isVisible());
    QCoreApplication::processEvents();
    QVERIFY(
        !velkaron::test::saveToGallery(&screen.window, QStringLiteral("menu-expanded")).isEmpty());
}

QTEST_MAIN(TestMenuWidget)

#include "tst_menuwidget.moc"
