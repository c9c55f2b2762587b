/*
 * Drives the speech-control dialog through a subclass that exposes its private part. It clicks the
 * caret buttons of the dialog's value editors and compares the emitted rates, the shown values and
 * the levels that the test's own sound devices report. A translator is installed and removed at
 * run time to check that the labels follow language changes. A parent window of fixed size gives
 * the size and placement checks a known area. The sound devices are made once in initTestCase and
 * must be ready before any slot runs, and each test sets the device levels before opening the
 * dialog, since the dialog reads them on opening.
 */
#include "dialogcontrols.h"
#include "dialogcontrols_p.h"
#include "gallery.h"
#include "shownwidget.h"
#include "sounddevices.h"
#include "visiblebutton.h"
#include "warningfreetest.h"

#include <qtvelkaronwidgets/editvalue.h>
#include <qtvelkaronwidgets/glyphs.h>

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTranslator>
#include <QtTest>

using velkaron::test::NoSoundServer;
using velkaron::test::SoundDevices;
using velkaron::test::visibleButton;

namespace {

// A dialog whose private part the test may reach.
class OpenControls : public DialogControls
{
public:
    using DialogControls::DialogControls;
    // The pointer is owned by d_ptr, so it is valid only while the dialog lives.
    DialogControlsPrivate *d() const { return d_ptr.get(); }
    QStringList labels() const
    {
        // The order (rate, volume, microphone) must match the `russian` and `english` lists
        // compared against it.
        return {d()->rateLabel->text(), d()->volumeLabel->text(), d()->microphoneLabel->text()};
    }
};

// The step-up button is the editor's visible button whose text is the right-caret glyph.
QPushButton *up(EditValue *editor)
{
    return visibleButton(*editor, QString(velkaron::glyph::CaretRight));
}

// The step-down button is the one showing the left-caret glyph.
QPushButton *down(EditValue *editor)
{
    return visibleButton(*editor, QString(velkaron::glyph::CaretLeft));
}

// English for the dialog's three labels.
class EnglishLabels : public QTranslator
{
public:
    // No file was loaded, so the base class would report the translator as empty, and
    // installTranslator would then return false without sending a LanguageChange.
    bool isEmpty() const override { return false; }
    // An empty result for another context or an unknown text counts as no translation, so the
    // source text stays.
    QString translate(const char *context, const char *sourceText, const char *, int) const override
    {
        if (qstrcmp(context, "DialogControls") != 0)
            return QString();
        // Built once on the first call and keyed by the dialog's source texts.
        static const QMap<QString, QString> english {
            {QStringLiteral("Скорость синтеза"), QStringLiteral("Speech rate")},
            {QStringLiteral("Громкость динамиков"), QStringLiteral("Speaker volume")},
            {QStringLiteral("Уровень микрофона"), QStringLiteral("Microphone level")},
        };
        // The source text is read as UTF-8, and value() returns an empty string for any key that
        // is not in the map.
        return english.value(QString::fromUtf8(sourceText));
    }
};

// The labels with no translator installed, in the order labels() returns them.
const QStringList russian {QStringLiteral("Скорость синтеза"),
    QStringLiteral("Громкость динамиков"), QStringLiteral("Уровень микрофона")};
const QStringList english {QStringLiteral("Speech rate"), QStringLiteral("Speaker volume"),
    QStringLiteral("Microphone level")};

// A 1280x800 window for the dialog to size and centre against; tests QVERIFY `exposed` before
// using it.
struct ParentWindow
{
    // The window member is built before the body runs, so it can be shown here.
    ParentWindow() { exposed = velkaron::test::showExposed(window, QSize(1280, 800)); }
    QWidget window;
    bool exposed = false;
};

} // namespace

/*
 * The speech-control dialog on sound devices of the test's own on the private sound server:
 * the rate's bounds and signal, the volume reaching the server and read at every opening, the
 * labels' language, its size and place, and its look.
 */
class TestDialogControls : public velkaron::test::WarningFreeTest
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void rateSteps_data();
    void rateSteps();
    void volumeStepsUpToTheBound();
    void levelsReadAtEveryOpening();
    void withoutServer();
    void labels();
    void geometry();
    void withoutParent();
    void closeButtonRejects();
    void looks();

private:
    // Made in initTestCase and held for the whole run.
    std::unique_ptr<SoundDevices> m_devices;
};

void TestDialogControls::initTestCase()
{
    WarningFreeTest::initTestCase();
    // Every test slot relies on these devices, so their levels can be set and read back.
    m_devices = std::make_unique<SoundDevices>(QStringLiteral("dialogcontrols"));
    // If the devices are not ready, initTestCase fails and QtTest runs none of the test slots.
    QVERIFY2(m_devices->isReady(), "no sound devices of its own on the sound server");
}

void TestDialogControls::cleanupTestCase()
{
    // The devices are released before the base class's cleanup runs.
    m_devices.reset();
    WarningFreeTest::cleanupTestCase();
}

void TestDialogControls::rateSteps_data()
{
    // -100: the dialog as made, no rate set.
    QTest::addColumn<int>("rate");
    // `emitted` lists the signalTTSRate values after one click, and `shown` is the editor's value
    // afterwards.
    QTest::addColumn<bool>("increase");
    QTest::addColumn<QList<int>>("emitted");
    QTest::addColumn<double>("shown");

    // The rate runs from -10 to 7: 6 plus one step is 7, and one signal carries it.
    QTest::newRow("up from 6") << 6 << true << QList<int> {7} << 7.0;
    // At the upper bound the click neither emits nor changes the shown 7.
    QTest::newRow("up from 7: the bound") << 7 << true << QList<int> {} << 7.0;
    QTest::newRow("down from -9") << -9 << false << QList<int> {-10} << -10.0;
    QTest::newRow("down from -10: the bound") << -10 << false << QList<int> {} << -10.0;
    // With no rate set the editor shows 0, so one step down emits -1.
    QTest::newRow("down from 0 as made, no service") << -100 << false << QList<int> {-1} << -1.0;
    // A set rate of 12 is shown as 7, so one step down gives 6 and emits 6.
    QTest::newRow("a rate beyond the bound is shown as 7") << 12 << false << QList<int> {6} << 6.0;
}

void TestDialogControls::rateSteps()
{
    QFETCH(int, rate);
    QFETCH(bool, increase);
    QFETCH(QList<int>, emitted);
    QFETCH(double, shown);

    OpenControls dialog;
    QSignalSpy rates(&dialog, &DialogControls::signalTTSRate);
    // -100 means the dialog is left as made.
    if (rate != -100)
        dialog.setTTSRate(rate);
    // Setting the rate emits nothing; only clicks do.
    QVERIFY(rates.isEmpty());
    EditValue *editor = dialog.d()->rateEditor;
    QTest::mouseClick(increase ? up(editor) : down(editor), Qt::LeftButton);
    QList<int> seen;
    // Takes each emission's first argument, in order.
    for (const QList<QVariant> &arguments : qAsConst(rates))
        seen << arguments.first().toInt();
    QCOMPARE(seen, emitted);
    QCOMPARE(editor->getValue(), shown);
}

void TestDialogControls::volumeStepsUpToTheBound()
{
    ParentWindow parent;
    QVERIFY(parent.exposed);
    // Set before the dialog exists; it is read when the dialog opens.
    QVERIFY(m_devices->setSinkVolume(99));
    OpenControls dialog(&parent.window);
    dialog.open();
    EditValue *volume = dialog.d()->volumeEditor;
    QCOMPARE(volume->getValue(), 99.0);
    // From 99, one step up is clamped to 100 instead of going to 102.
    QTest::mouseClick(up(volume), Qt::LeftButton);
    QCOMPARE(volume->getValue(), 100.0);
    QCOMPARE(m_devices->sinkVolume(), 100);
    // At 100 the up button is disabled.
    QVERIFY(!up(volume)->isEnabled());
    QTest::mouseClick(down(volume), Qt::LeftButton);
    // A step is 3, so 100 goes down to 97, and the new level reaches the server.
    QCOMPARE(m_devices->sinkVolume(), 97);
}

void TestDialogControls::levelsReadAtEveryOpening()
{
    ParentWindow parent;
    QVERIFY(parent.exposed);
    QVERIFY(m_devices->setSinkVolume(37));
    QVERIFY(m_devices->setSourceVolume(52));
    OpenControls dialog(&parent.window);
    dialog.open();
    // Both levels come from the server at opening.
    QCOMPARE(dialog.d()->volumeEditor->getValue(), 37.0);
    QCOMPARE(dialog.d()->microphoneEditor->getValue(), 52.0);
    // The microphone's row stays hidden.
    QVERIFY(dialog.d()->microphoneEditor->isHidden());
    QVERIFY(dialog.d()->microphoneLabel->isHidden());
    QTest::mouseClick(down(dialog.d()->volumeEditor), Qt::LeftButton);
    // 37 - 3 = 34 on the server.
    QCOMPARE(m_devices->sinkVolume(), 34);
    dialog.reject();

    // The level is changed while the dialog is hidden.
    QVERIFY(m_devices->setSinkVolume(61));
    dialog.open();
    // On reopening the dialog shows the server's 61, not the 34 it last set.
    QCOMPARE(dialog.d()->volumeEditor->getValue(), 61.0);
}

void TestDialogControls::withoutServer()
{
    // Set while the server is present; it is checked again after the block.
    QVERIFY(m_devices->setSinkVolume(44));
    {
        // For this block the dialog sees no sound server.
        NoSoundServer none;
        ParentWindow parent;
        QVERIFY(parent.exposed);
        OpenControls dialog(&parent.window);
        dialog.open();
        // An unknown level shows as the lowest.
        QCOMPARE(dialog.d()->volumeEditor->getValue(), 0.0);
        // The microphone editor's lowest value is 30, so its unknown level shows as 30.
        QCOMPARE(dialog.d()->microphoneEditor->getValue(), 30.0);
        QTest::mouseClick(up(dialog.d()->volumeEditor), Qt::LeftButton);
        // Stepping still works locally: 0 + 3 = 3.
        QCOMPARE(dialog.d()->volumeEditor->getValue(), 3.0);
    }
    // With the server back, 44 is untouched, so the click never reached it.
    QCOMPARE(m_devices->sinkVolume(), 44);
}

// Translated texts from the start and at every change of language; a translator installed
// before the dialog exists tells it nothing.
void TestDialogControls::labels()
{
    // Made with no translator installed, so it shows the source texts.
    OpenControls before;
    QCOMPARE(before.labels(), russian);

    EnglishLabels translator;
    QVERIFY(QCoreApplication::installTranslator(&translator));
    // The change of language reaches the windows through the event queue.
    QTRY_COMPARE(before.labels(), english);
    OpenControls after;
    // Made while the translator is installed, so it is translated from the start.
    QCOMPARE(after.labels(), english);

    QVERIFY(QCoreApplication::removeTranslator(&translator));
    // Removing the translator changes the language again, and both dialogs go back to the source
    // texts.
    QTRY_COMPARE(before.labels(), russian);
    QTRY_COMPARE(after.labels(), russian);
}

void TestDialogControls::geometry()
{
    ParentWindow parent;
    QVERIFY(parent.exposed);
    // The dialog must take over the parent's locale.
    parent.window.setLocale(QLocale(QLocale::German));
    OpenControls dialog(&parent.window);
    dialog.open();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // The parent is 1280x800: 0.45 x 1280 = 576 and 0.9 x (1280, 800) = (1152, 720).
    QCOMPARE(dialog.minimumWidth(), 576);
    QCOMPARE(dialog.maximumSize(), QSize(1152, 720));
    QCOMPARE(dialog.locale(), parent.window.locale());
    const QPoint centre = parent.window.mapToGlobal(parent.window.rect().center());
    // The dialog must be centred on the parent to within 2 pixels.
    QVERIFY((dialog.geometry().center() - centre).manhattanLength() <= 2);
    QVERIFY(dialog.width() >= 576);

    // update() fits and centres again.
    dialog.resize(1000, 700);
    dialog.move(0, 0);
    dialog.update();
    QCOMPARE(
        dialog.size(), QSize(qMax(576, dialog.sizeHint().width()), dialog.sizeHint().height()));
    QVERIFY((dialog.geometry().center() - centre).manhattanLength() <= 2);

    // Hidden, it leaves the dialog where it is.
    dialog.reject();
    dialog.move(5, 5);
    dialog.update();
    // Hidden, update() leaves the moved position alone.
    QCOMPARE(dialog.pos(), QPoint(5, 5));
}

// Without a parent the screen's available area bounds it.
void TestDialogControls::withoutParent()
{
    OpenControls dialog;
    dialog.open();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const QRect area = dialog.screen()->availableGeometry();
    // Truncated to int; for example, a 1920-wide area gives 864.
    QCOMPARE(dialog.minimumWidth(), int(area.width() * 0.45));
    QCOMPARE(dialog.maximumSize(), QSize(int(area.width() * 0.9), int(area.height() * 0.9)));
    QVERIFY((dialog.geometry().center() - area.center()).manhattanLength() <= 2);
}

void TestDialogControls::closeButtonRejects()
{
    ParentWindow parent;
    QVERIFY(parent.exposed);
    OpenControls dialog(&parent.window);
    // The spy is attached before opening, so only this run's finish is counted.
    QSignalSpy finished(&dialog, &QDialog::finished);
    dialog.open();
    QTest::mouseClick(dialog.d()->closeButton, Qt::LeftButton);
    QCOMPARE(finished.count(), 1);
    // The close button finishes the dialog with Rejected and hides it.
    QCOMPARE(finished.first().first().toInt(), int(QDialog::Rejected));
    QVERIFY(!dialog.isVisible());
}

// A white card with a soft shadow: transparent corners, white inside.
void TestDialogControls::looks()
{
    // Fixed levels keep the saved picture the same from run to run.
    QVERIFY(m_devices->setSinkVolume(60));
    ParentWindow parent;
    QVERIFY(parent.exposed);
    OpenControls dialog(&parent.window);
    dialog.setTTSRate(2);
    dialog.open();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const QImage image = dialog.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    // The top-left corner is fully transparent.
    QCOMPARE(image.pixelColor(0, 0).alpha(), 0);
    // Two pixels in from the left, at mid-height, lies the mostly transparent shadow.
    QVERIFY(image.pixelColor(2, image.height() / 2).alpha() < 60);
    // Twelve pixels in, the card is solid white.
    QCOMPARE(image.pixelColor(12, image.height() / 2), QColor(Qt::white));
    QCOMPARE(QFontInfo(dialog.d()->closeButton->font()).family(), QStringLiteral("FontAwesome"));
    // The test needs only a non-empty result from saving the picture.
    QVERIFY(!velkaron::test::saveToGallery(&dialog, QStringLiteral("speech-controls")).isEmpty());
}

QTEST_MAIN(TestDialogControls)

#include "tst_dialogcontrols.moc"
