#include "devicebench.h"
#include "kandrilconstants.h"
#include "keyboardcontrolhandler.h"
#include "recordingbroker.h"
#include "standinkeyboard.h"
#include "warningfreetest.h"

#include <QtTest>

namespace constants = kandril::constants;
using velkaron::test::DeviceRobot;
using velkaron::test::RecordingBroker;

using Keyboard = DeviceRobot::Presence;

/*
 * The keyboard handler on the real broker with the stand-in keyboard behind the plugin's
 * proxy: the commands in their order, and the answers without a keyboard.
 */
class tst_KeyboardControlHandler : public velkaron::test::WarningFreeTest
{
    Q_OBJECT

private slots:
    void commands_data();
    void commands();
};

void tst_KeyboardControlHandler::commands_data()
{
    QTest::addColumn<Keyboard>("keyboard");
    QTest::addColumn<QVariantMap>("request");
    QTest::addColumn<QList<QVariantMap>>("replies");
    // What the keyboard was asked, "operation argument".
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<bool>("visibleAfter");

    // Replies come locale first, then visibility, and the calls follow the same order.
    QTest::newRow("both queries, in order")
        << Keyboard::Present << QVariantMap {{"is_visible", true}, {"get_locale", true}}
        << QList<QVariantMap> {{{"locale", "ru_RU"}}, {{"is_visible", false}}}
        << QStringList {"locale", "isVisible"} << false;
    // The locale is read before the new one is set, so the reply still shows ru_RU.
    QTest::newRow("locale read before it is set")
        << Keyboard::Present << QVariantMap {{"set_locale", "en_US"}, {"get_locale", true}}
        << QList<QVariantMap> {{{"locale", "ru_RU"}}} << QStringList {"locale", "setLocale en_US"}
        << false;
    // A "show" key shows the keyboard even when its value is false.
    QTest::newRow("shown whatever the value")
        << Keyboard::Present << QVariantMap {{"show", false}} << QList<QVariantMap>()
        << QStringList {"toggle true"} << true;
    // Visibility is read first, then the keyboard is shown and hidden in turn, so the reply says
    // false and it ends hidden; the value 1 still counts as a query.
    QTest::newRow("shown, then hidden")
        << Keyboard::Present << QVariantMap {{"hide", true}, {"show", true}, {"is_visible", 1}}
        << QList<QVariantMap> {{{"is_visible", false}}}
        << QStringList {"isVisible", "toggle true", "toggle false"} << false;
    // A key that is not a command gives no reply and no call.
    QTest::newRow("no command") << Keyboard::Present << QVariantMap {{"visible", true}}
                                << QList<QVariantMap>() << QStringList() << false;
    // Without a usable keyboard both queries answer with an empty locale and false, and nothing
    // reaches the device.
    const QList<QVariantMap> unconnected {{{"locale", ""}}, {{"is_visible", false}}};
    const QVariantMap everything {{"get_locale", true}, {"is_visible", true}, {"set_locale", "en"},
        {"show", true}, {"hide", true}};
    QTest::newRow("no keyboard") << Keyboard::Missing << everything << unconnected << QStringList()
                                 << false;
    QTest::newRow("keyboard of another kind")
        << Keyboard::OtherKind << everything << unconnected << QStringList() << false;
    QTest::newRow("unwired keyboard")
        << Keyboard::Unwired << everything << unconnected << QStringList() << false;
}

void tst_KeyboardControlHandler::commands()
{
    QFETCH(Keyboard, keyboard);
    QFETCH(QVariantMap, request);
    QFETCH(QList<QVariantMap>, replies);
    QFETCH(QStringList, calls);
    QFETCH(bool, visibleAfter);

    StandinKeyboard device;
    device.setLocale(QStringLiteral("ru_RU"));
    // The setup call to setLocale is cleared so only the handler's calls are compared.
    device.calls().clear();
    DeviceRobot robot;
    robot.add(Device::Keyboard, &device, keyboard);
    robot.init();
    RecordingBroker broker({constants::KEYBOARD_CONTROL_RESPONSE});
    broker.add(new kandril::KeyboardControlHandler(robot.plugin(), broker.get()));

    broker.request(constants::KEYBOARD_CONTROL_REQUEST, request);
    QCOMPARE(broker.on(constants::KEYBOARD_CONTROL_RESPONSE), replies);
    // Matching the total rules out any message besides the expected responses.
    QCOMPARE(broker.published().size(), replies.size());
    QStringList asked;
    for (const StandinCalls::Call &call : device.calls().all()) {
        QStringList words {call.operation};
        for (const QVariant &argument : call.arguments)
            words << argument.toString();
        asked << words.join(' ');
    }
    QCOMPARE(asked, calls);
    QCOMPARE(device.isVisible(), visibleAfter);
}

QTEST_MAIN(tst_KeyboardControlHandler)

#include "tst_keyboardcontrolhandler.moc"
