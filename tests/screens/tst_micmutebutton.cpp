#include "gallery.h"
#include "imageprobe.h"
#include "micmutebuttonwidget.h"
#include "sounddevices.h"
#include "warningfreetest.h"

#include <QPushButton>
#include <QtTest>

using velkaron::test::NoSoundServer;
using velkaron::test::SoundDevices;

namespace {

QPushButton *buttonOf(const MicMuteButtonWidget &widget)
{
    return widget.findChild<QPushButton *>(QStringLiteral("btn_mic_mute"));
}

// A button made while no sound server could be reached: the level it saved is unknown.
std::unique_ptr<MicMuteButtonWidget> createdWithoutServer()
{
    NoSoundServer none;
    return std::make_unique<MicMuteButtonWidget>();
}

} // namespace

/*
 * The mute button on a microphone of the test's own on the private sound server, read back
 * with pactl, and with no server at all.
 */
class TestMicMuteButton : public velkaron::test::WarningFreeTest
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void buttonAndGlyphFont();
    void unmutingRestoresTheLevelAtCreation();
    void levelUnknownAtCreationIsReadWhenMuting();
    void unknownLevelIsNeverSet();
    void withoutServer();
    void gallery();

private:
    std::unique_ptr<SoundDevices> m_devices;
};

void TestMicMuteButton::initTestCase()
{
    WarningFreeTest::initTestCase();
    m_devices = std::make_unique<SoundDevices>(QStringLiteral("micmute"));
    QVERIFY2(m_devices->isReady(), "no sound devices of its own on the sound server");
}

void TestMicMuteButton::cleanupTestCase()
{
    m_devices.reset();
    WarningFreeTest::cleanupTestCase();
}

// The sheet gives the button the icon font (the glyphs are tofu without it) and its size.
void TestMicMuteButton::buttonAndGlyphFont()
{
    QVERIFY(velkaron::test::fontInstalled(QStringLiteral("FontAwesome")));
    MicMuteButtonWidget widget;
    QPushButton *button = buttonOf(widget);
    QVERIFY(button);
    QCOMPARE(button->text(), QString(QChar(0xF131)));
    QCOMPARE(QFontInfo(button->font()).family(), QStringLiteral("FontAwesome"));
    QCOMPARE(widget.size(), QSize(80, 80));
    QCOMPARE(widget.minimumSize(), widget.maximumSize());
    QVERIFY(!widget.getState());
}

void TestMicMuteButton::unmutingRestoresTheLevelAtCreation()
{
    QVERIFY(m_devices->setSourceVolume(40));
    MicMuteButtonWidget widget;
    QPushButton *button = buttonOf(widget);
    // A change after creation is not what unmuting brings back.
    QVERIFY(m_devices->setSourceVolume(55));

    button->click();
    QVERIFY(widget.getState());
    QCOMPARE(button->text(), QString(QChar(0xF130)));
    QCOMPARE(m_devices->sourceVolume(), 0);

    button->click();
    QVERIFY(!widget.getState());
    QCOMPARE(button->text(), QString(QChar(0xF131)));
    QCOMPARE(m_devices->sourceVolume(), 40);

    // Again: the same level.
    button->click();
    QCOMPARE(m_devices->sourceVolume(), 0);
    button->click();
    QCOMPARE(m_devices->sourceVolume(), 40);
}

void TestMicMuteButton::levelUnknownAtCreationIsReadWhenMuting()
{
    const auto widget = createdWithoutServer();
    QVERIFY(m_devices->setSourceVolume(35));
    QPushButton *button = buttonOf(*widget);
    button->click();
    QCOMPARE(m_devices->sourceVolume(), 0);
    button->click();
    QCOMPARE(m_devices->sourceVolume(), 35);
}

// A level that could not be read is not set as 0 (what a negative level would be).
void TestMicMuteButton::unknownLevelIsNeverSet()
{
    const auto widget = createdWithoutServer();
    QVERIFY(m_devices->setSourceVolume(45));
    widget->setState(true);
    QCOMPARE(buttonOf(*widget)->text(), QString(QChar(0xF131)));
    buttonOf(*widget)->click();
    QVERIFY(!widget->getState());
    QCOMPARE(m_devices->sourceVolume(), 45);
    widget->setDefaultMic();
    QCOMPARE(m_devices->sourceVolume(), 45);
}

void TestMicMuteButton::withoutServer()
{
    QVERIFY(m_devices->setSourceVolume(50));
    {
        NoSoundServer none;
        MicMuteButtonWidget widget;
        QPushButton *button = buttonOf(widget);
        button->click();
        QVERIFY(widget.getState());
        QCOMPARE(button->text(), QString(QChar(0xF130)));
        button->click();
        QVERIFY(!widget.getState());
        QCOMPARE(button->text(), QString(QChar(0xF131)));
    }
    QCOMPARE(m_devices->sourceVolume(), 50);
}

void TestMicMuteButton::gallery()
{
    MicMuteButtonWidget widget;
    QVERIFY(!velkaron::test::saveToGallery(
        &widget, QStringLiteral("mic-mute-live"), velkaron::test::screenBackdrop)
                 .isEmpty());
    buttonOf(widget)->click();
    QVERIFY(!velkaron::test::saveToGallery(
        &widget, QStringLiteral("mic-mute-muted"), velkaron::test::screenBackdrop)
                 .isEmpty());
    buttonOf(widget)->click();
}

QTEST_MAIN(TestMicMuteButton)

#include "tst_micmutebutton.moc"
