// Renders the toolkit's controls in their main states to PNG files under
// $VELKARON_TEST_BINARY_DIR/gallery/, so that a person can look at the toolkit without a
// robot. Each picture shows one control family on a backdrop like the robot's screens.

#include "battery.h"
#include "dialog.h"
#include "drawwidget.h"
#include "glyphicons.h"
#include "glyphs.h"
#include "imageprobe.h"
#include "popupwidget.h"
#include "pushbutton.h"
#include "toolbutton.h"
#include "wifiwidget.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QMimeDatabase>
#include <QMouseEvent>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Backdrop colours shared by every picture. onBackdrop fills its margins and any translucent
// pixels with one of them, and the boards below use the same colours in their style sheets, so
// margin and board meet without a seam.
const QColor lightBackdrop(236, 240, 243);
const QColor darkBackdrop(31, 52, 71);

QString galleryFolder()
{
    // Falls back to the working directory when the variable is unset, so a run from /build writes
    // its pictures to /build/gallery.
    const QString root = qEnvironmentVariable("VELKARON_TEST_BINARY_DIR", QDir::currentPath());
    return root + QStringLiteral("/gallery");
}

// Shows a board at its full size (a window's first size is limited to a part of the screen).
void showWhole(QWidget *board)
{
    // sizeHint comes from the layout, so this must run after every child has been added; called
    // earlier, it would size the board to an incomplete grid.
    board->resize(board->sizeHint());
    board->show();
}

// A picture of the widget on a plain backdrop, with a margin around it; translucent parts
// (shadows) show the backdrop through.
QImage onBackdrop(QWidget *widget, const QColor &backdrop, int margin = 20)
{
    // The canvas is the grab plus a margin on each side. For example, a 100x40 widget with margin
    // 20 gives a 140x80 image, with the widget drawn at (20, 20).
    const QPixmap shot = widget->grab();
    QImage image(shot.size() + QSize(2 * margin, 2 * margin), QImage::Format_ARGB32);
    // Filled opaque before drawing, so translucent pixels of the grab blend over the backdrop
    // instead of staying transparent in the PNG.
    image.fill(backdrop);
    QPainter painter(&image);
    painter.drawPixmap(margin, margin, shot);
    return image;
}

void save(const QImage &image, const QString &name)
{
    // A failed check here records the failure and returns from save() alone, so the calling test
    // function goes on to its next line.
    QVERIFY(QDir().mkpath(galleryFolder()));
    const QString path = galleryFolder() + QLatin1Char('/') + name + QStringLiteral(".png");
    QVERIFY2(image.save(path), qPrintable(path));
    // Reads the written file back, so the pixel check covers what reached disk rather than the
    // image in memory.
    QVERIFY(velkaron::test::paintedPixelCount(QImage(path)) > 0);
}

void press(QAbstractButton *button)
{
    // Sends only a press and never a release, so the button stays down for the picture. The centre
    // is given in widget coordinates, with its screen position as the event's global point.
    const QPoint centre = button->rect().center();
    QMouseEvent event(QEvent::MouseButtonPress, centre, button->mapToGlobal(centre), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(button, &event);
}

QLabel *caption(const QString &text, const QColor &colour, QWidget *parent)
{
    // The parent makes the board own the label. The colour goes through its #rrggbb name, so
    // Qt::white becomes "color: #ffffff".
    auto *label = new QLabel(text, parent);
    label->setStyleSheet(QStringLiteral("color: %1; font-size: 13px;").arg(colour.name()));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

} // namespace

class TestWidgetGallery : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void panelAndFileIcons();
    void buttons();
    void questionDialog_data();
    void questionDialog();
    void indicators();
    void popup();

private:
    // Holds close.png for the whole run. The application style sheet refers to the file by path,
    // so the directory must outlive every test function; it is removed with the test object.
    QTemporaryDir m_hostFiles;
};

void TestWidgetGallery::initTestCase()
{
    // Runs once before the other test functions, so the close-button look it sets is in place for
    // every dialog picture.
    QVERIFY(m_hostFiles.isValid());
    // The host gives the dialog's close button its look; this stands in for it with a cross.
    const QString cross = m_hostFiles.filePath(QStringLiteral("close.png"));
    QVERIFY(velkaron::createIcon(QString(QChar(0xF00D)), QColor(120, 130, 140))
                .pixmap(128)
                .save(cross));
    // Set on the whole application, so every QPushButton named btn_close in any later test gets
    // this margin, size and image.
    qApp->setStyleSheet(QStringLiteral("QPushButton#btn_close { border: none; margin: 18px;"
                                       " min-width: 28px; min-height: 28px; image: url(%1); }")
                            .arg(cross));
}

void TestWidgetGallery::panelAndFileIcons()
{
    // The bare drawWidget output on a 360x200 light canvas, with no widget around it.
    QImage panel(QSize(360, 200), QImage::Format_ARGB32);
    panel.fill(lightBackdrop);
    {
        // The painter lives in its own block, so it ends and finishes painting before save() reads
        // the image.
        QPainter painter(&panel);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
        velkaron::drawWidget(painter, QRectF(0, 0, 360, 200), 10, 10, QColor(0, 0, 0, 50),
                             Qt::transparent);
    }
    save(panel, QStringLiteral("style_panel"));

    // Pairs of MIME type name and caption. Each type goes through getFileIcon, so the sheet shows
    // which glyph each type gets.
    const QVector<QPair<QString, QString>> types = {
        {QStringLiteral("inode/directory"), QStringLiteral("folder")},
        {QStringLiteral("image/png"), QStringLiteral("picture")},
        {QStringLiteral("video/mp4"), QStringLiteral("video")},
        {QStringLiteral("audio/mpeg"), QStringLiteral("sound")},
        {QStringLiteral("application/pdf"), QStringLiteral("PDF")},
        {QStringLiteral("application/msword"), QStringLiteral("text")},
        {QStringLiteral("application/vnd.ms-excel"), QStringLiteral("sheet")},
        {QStringLiteral("application/vnd.ms-powerpoint"), QStringLiteral("slides")},
        {QStringLiteral("text/plain"), QStringLiteral("other")},
    };
    QWidget sheet;
    sheet.setStyleSheet(QStringLiteral("background: white;"));
    auto *grid = new QGridLayout(&sheet);
    const QMimeDatabase mime;
    for (int i = 0; i < types.size(); ++i) {
        // mimeTypeForName returns an invalid type for a name the database does not know, and that
        // type is passed to getFileIcon unchanged.
        const QString glyph = velkaron::getFileIcon(mime.mimeTypeForName(types.at(i).first));
        auto *icon = new QLabel(&sheet);
        icon->setPixmap(velkaron::createIcon(glyph, QColor(9, 92, 136)).pixmap(64));
        icon->setAlignment(Qt::AlignCenter);
        // Icons go on row 0 and captions on row 1, one column per type, which makes nine columns.
        grid->addWidget(icon, 0, i);
        grid->addWidget(caption(types.at(i).second, Qt::black, &sheet), 1, i);
    }
    showWhole(&sheet);
    save(onBackdrop(&sheet, lightBackdrop), QStringLiteral("style_file_icons"));
}

void TestWidgetGallery::buttons()
{
    QWidget board;
    board.setStyleSheet(
        QStringLiteral("QWidget#board { background: %1; }"
                       "QAbstractButton { color: white; selection-color: #7fd0ff; font-size: 20px;"
                       " background: rgba(255, 255, 255, 0.15); border: 2px solid white;"
                       " border-radius: 8px; padding: 8px; icon-size: 48px; }"
                       "QAbstractButton:disabled { color: #6c7f90; border-color: #6c7f90; }")
            .arg(darkBackdrop.name()));
    // The style sheet selects QWidget#board, so this name is what gives the board its dark
    // background without also styling the buttons.
    board.setObjectName(QStringLiteral("board"));
    auto *grid = new QGridLayout(&board);
    grid->setSpacing(18);

    // A state of 2 disables the button and any other value leaves it enabled; the pressed look
    // comes from press() below, not from this argument.
    const auto addPush = [&](int column, const QString &title, const QString &glyph,
                             const QString &text, int state) {
        auto *button = new PushButton(text, &board);
        if (!glyph.isEmpty())
            button->setTextIcon(glyph);
        grid->addWidget(button, 0, column, Qt::AlignCenter);
        grid->addWidget(caption(title, Qt::white, &board), 1, column);
        if (state == 2)
            button->setEnabled(false);
        return button;
    };
    // Tool buttons go on grid rows 2 and 3, under the push buttons, sharing their four columns.
    const auto addTool = [&](int column, const QString &title, const QString &glyph) {
        auto *button = new ToolButton(&board);
        button->setTextIcon(glyph);
        grid->addWidget(button, 2, column, Qt::AlignCenter);
        grid->addWidget(caption(title, Qt::white, &board), 3, column);
        return button;
    };

    addPush(0, QStringLiteral("text only"), QString(), QStringLiteral("Continue"), 0);
    addPush(1, QStringLiteral("glyph"), QString(velkaron::glyph::Folder), QStringLiteral("Files"), 0);
    PushButton *pressedPush = addPush(2, QStringLiteral("glyph, pressed"),
                                      QString(velkaron::glyph::Folder), QStringLiteral("Files"), 0);
    addPush(3, QStringLiteral("glyph, disabled"), QString(velkaron::glyph::Folder),
            QStringLiteral("Files"), 2);
    addTool(0, QStringLiteral("tool: music"), QString(velkaron::glyph::MusicNote));
    ToolButton *pressedTool = addTool(1, QStringLiteral("tool: pressed"),
                                      QString(velkaron::glyph::MusicNote));
    addTool(2, QStringLiteral("tool: warning"), QString(velkaron::glyph::Warning));
    addTool(3, QStringLiteral("tool: caret"), QString(velkaron::glyph::CaretRight));

    // The window must be shown and exposed before the presses. The isDown check then confirms both
    // buttons took the press before the grab.
    showWhole(&board);
    QVERIFY(QTest::qWaitForWindowExposed(&board));
    press(pressedPush);
    press(pressedTool);
    QVERIFY(pressedPush->isDown() && pressedTool->isDown());
    // Margin 0 because the board's own background already matches darkBackdrop.
    save(onBackdrop(&board, darkBackdrop, 0), QStringLiteral("buttons"));
}

void TestWidgetGallery::questionDialog_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("question");
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<bool>("multi");
    QTest::addColumn<bool>("withWidget");
    QTest::addColumn<bool>("yesPressed");

    QTest::newRow("yes/no") << "dialog_yes_no" << "Would you like to take a photo with me?"
                            << QStringList() << false << false << false;
    QTest::newRow("yes pressed") << "dialog_yes_pressed" << "Shall I print your ticket?"
                                 << QStringList() << false << false << true;
    // The third answer is far longer than the others, so the picture shows how the dialog fits an
    // answer of that length.
    QTest::newRow("answers")
        << "dialog_answers" << "Which department are you looking for?"
        << QStringList{"Reception", "Cash desk",
                       "Customer service for private persons, small businesses and everybody who "
                       "was not served at the reception"}
        << false << false << false;
    QTest::newRow("several answers") << "dialog_multi" << "What are you interested in today?"
                                     << QStringList{"Loans", "Deposits", "Cards", "Insurance"}
                                     << true << false << false;
    QTest::newRow("caller's widget") << "dialog_widget" << "Is this you?" << QStringList()
                                     << false << true << false;
}

void TestWidgetGallery::questionDialog()
{
    QFETCH(QString, name);
    QFETCH(QString, question);
    QFETCH(QStringList, answers);
    QFETCH(bool, multi);
    QFETCH(bool, withWidget);
    QFETCH(bool, yesPressed);

    QWidget screen;
    // A 1280x800 parent for the dialog, shown first; only the dialog itself is grabbed.
    screen.setGeometry(0, 0, 1280, 800);
    screen.show();
    Dialog dialog(&screen);
    dialog.setTextAlignment(Qt::AlignHCenter);
    dialog.setText(question);
    dialog.setButtons(answers, multi);
    if (withWidget) {
        auto *portrait = new QLabel;
        portrait->setPixmap(velkaron::createIcon(QString(QChar(0xF007)), QColor(9, 92, 136))
                                .pixmap(96));
        dialog.addWidget(portrait, Qt::AlignHCenter);
    }
    dialog.open();
    if (multi) {
        // Only the first and last boxes are checked, so the four-answer row shows checked and
        // unchecked boxes side by side. first() and last() assume the dialog created at least one
        // QCheckBox.
        const QList<QCheckBox *> boxes = dialog.findChildren<QCheckBox *>();
        boxes.first()->setChecked(true);
        boxes.last()->setChecked(true);
    }
    if (yesPressed)
        dialog.findChild<QPushButton *>(QStringLiteral("btn_yes"))->setDown(true);
    save(onBackdrop(&dialog, lightBackdrop), name);
}

void TestWidgetGallery::indicators()
{
    QWidget board;
    board.setObjectName(QStringLiteral("board"));
    board.setStyleSheet(QStringLiteral("QWidget#board { background: %1; }").arg(darkBackdrop.name()));
    auto *grid = new QGridLayout(&board);
    grid->setHorizontalSpacing(24);

    // One battery per entry. The voltage flag picks Battery::Voltage over Battery::Percent, and
    // showText set to false gives the "glyph only" picture.
    struct BatteryState
    {
        const char *title;
        int percent;
        bool voltage;
        bool charging;
        bool showText;
    };
    const BatteryState states[] = {
        {"5 %", 5, false, false, true},      {"35 %", 35, false, false, true},
        {"55 %", 55, false, false, true},    {"75 %", 75, false, false, true},
        {"100 %", 100, false, false, true},  {"voltage", 90, true, false, true},
        {"charging", 40, false, true, true}, {"glyph only", 60, false, false, false},
    };
    int column = 0;
    for (const BatteryState &state : states) {
        auto *battery = new Battery(&board);
        battery->setPercent(state.percent);
        // The same 24.6 voltage is set on every battery; only the "voltage" entry switches its
        // type to Battery::Voltage.
        battery->setVoltage(24.6);
        battery->setType(state.voltage ? Battery::Voltage : Battery::Percent);
        battery->setCharging(state.charging);
        battery->setShowText(state.showText);
        grid->addWidget(battery, 0, column, Qt::AlignCenter);
        grid->addWidget(caption(QString::fromLatin1(state.title), Qt::white, &board), 1, column);
        ++column;
    }
    showWhole(&board);
    save(onBackdrop(&board, darkBackdrop, 0), QStringLiteral("indicators_battery"));

    QWidget wifiBoard;
    auto *wifiGrid = new QGridLayout(&wifiBoard);
    wifiBoard.setObjectName(QStringLiteral("board"));
    // The stops at 0.5 and 0.5001 give a hard edge: the top half is lightBackdrop behind the
    // DarkBlue row, and the bottom half is darkBackdrop behind the White row.
    wifiBoard.setStyleSheet(QStringLiteral("QWidget#board { background: qlineargradient(x1: 0,"
                                           " y1: 0, x2: 0, y2: 1, stop: 0 %1, stop: 0.5 %1,"
                                           " stop: 0.5001 %2, stop: 1 %2); }")
                                .arg(lightBackdrop.name(), darkBackdrop.name()));
    // The trailing underscore is needed because signals is a Qt macro keyword.
    const int signals_[] = {0, 20, 45, 70, 95};
    for (int row = 0; row < 2; ++row) {
        for (int i = 0; i < 5; ++i) {
            auto *wifi = new WiFiWidget(&wifiBoard);
            wifi->setStyle(row ? WiFiWidget::White : WiFiWidget::DarkBlue);
            wifi->setSignal(signals_[i]);
            wifi->setFixedSize(66, 60);
            // Style row r uses grid rows 2r and 2r+1, so the White row puts icons on grid row 2
            // and captions on row 3.
            wifiGrid->addWidget(wifi, row * 2, i, Qt::AlignCenter);
            wifiGrid->addWidget(caption(QStringLiteral("%1 %").arg(signals_[i]),
                                        row ? Qt::white : Qt::black, &wifiBoard),
                                row * 2 + 1, i);
        }
    }
    showWhole(&wifiBoard);
    // With margin 0, the backdrop fills only pixels the grab leaves translucent.
    save(onBackdrop(&wifiBoard, lightBackdrop, 0), QStringLiteral("indicators_wifi"));
}

void TestWidgetGallery::popup()
{
    QWidget window;
    window.setObjectName(QStringLiteral("board"));
    window.setStyleSheet(QStringLiteral("QWidget#board { background: %1; }").arg(darkBackdrop.name()));
    window.setGeometry(0, 0, 640, 420);
    auto *anchor = new QPushButton(QStringLiteral("Status"), &window);
    // A fixed spot for the button near the top middle of the 640x420 window, which gives the popup
    // room below it.
    anchor->setGeometry(270, 40, 101, 41);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    PopupWidget popup(anchor);
    auto *layout = new QGridLayout(&popup);
    layout->setContentsMargins(30, 25, 30, 25);
    auto *battery = new Battery(&popup);
    battery->setPercent(80);
    // Copies the battery's palette and changes only QPalette::Text, leaving every other role as it
    // was.
    QPalette dark = battery->palette();
    dark.setColor(QPalette::Text, QColor(9, 92, 136));
    battery->setPalette(dark);
    auto *wifi = new WiFiWidget(&popup);
    wifi->setSignal(70);
    wifi->setFixedSize(44, 40);
    layout->addWidget(caption(QStringLiteral("Battery"), Qt::black, &popup), 0, 0);
    layout->addWidget(battery, 0, 1);
    layout->addWidget(caption(QStringLiteral("Network"), Qt::black, &popup), 1, 0);
    layout->addWidget(wifi, 1, 1);
    popup.show();

    // Converted to ARGB32 so the QPainter below can draw into it.
    QImage picture = window.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    {
        QPainter painter(&picture);
        // The popup's position is made relative to the window's top-left corner. With the window
        // at (0, 0) and the popup at (300, 120), the popup is drawn at (300, 120) in the picture.
        painter.drawPixmap(popup.pos() - window.geometry().topLeft(), popup.grab());
    }
    // The picture is already composed, so closing the popup before saving does not change it.
    popup.close();
    save(picture, QStringLiteral("popup"));
}

QTEST_MAIN(TestWidgetGallery)
#include "tst_widgetgallery.moc"
