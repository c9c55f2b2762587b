#pragma once

// Drives the bridge harness page (tests/support/page/harness.html) in a QWebEnginePage: the
// page records, in order, every message the bridge sends it and the value each of its
// sendMessage calls returned; the driver sends through it and reads the record.
//
// It waits in an event loop (waitFor), not with QTest::qWaitFor: the browser engine runs its
// tasks on the GUI thread's event loop, and qWaitFor's 10 ms naps between rounds slow a page
// load down to seconds.
//
//     PageDriver page(view->page());
//     view->load(PageDriver::harnessFile());
//     QVERIFY(page.waitForBridge());
//     const int call = page.send(QJsonObject {{"type", "system.log"}});
//     QVERIFY(page.waitForReturn(call));
//     QCOMPARE(page.record().last().toObject().value("returned"), QJsonValue(false));

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QUrl>
#include <QVariant>

#include <functional>

class QWebEnginePage;

namespace velkaron::test {

class PageDriver
{
public:
    explicit PageDriver(QWebEnginePage *page);

    // Runs the event loop until the condition holds, checking it every few milliseconds; false
    // when the time ran out first. No sleeping: the loop waits for events.
    static bool waitFor(const std::function<bool()> &condition, int timeoutMs = 10000);

    // The harness as a file, and its text for a test server.
    static QUrl harnessFile();
    static QByteArray harnessPage();

    // How long a script run in the page may take. A busy machine's page takes seconds to run
    // even a short script, and the engine first copies a large one (a message of megabytes).
    static constexpr int scriptTimeoutMs = 120000;

    // The value of a script run in the page; an invalid value when it gave none in time.
    QVariant evaluate(const QString &script, int timeoutMs = scriptTimeoutMs);
    // Until the page's script has found the bridge object.
    bool waitForBridge(int timeoutMs = 30000);

    // Calls sendMessage with the value (any JSON value, objects or not); the call's number, 0
    // when the page did not run the call in time.
    int send(const QJsonValue &value, int timeoutMs = scriptTimeoutMs);
    // Calls sendMessage with a script expression; the call's number, or 0.
    int sendExpression(const QString &expression, int timeoutMs = scriptTimeoutMs);
    bool waitForReturn(int call, int timeoutMs = 10000);

    // What the page recorded so far: {"received": message} or {"returned": value, "call": n}.
    QJsonArray record();
    // The messages the page received, in order.
    QList<QJsonObject> received();
    bool waitForReceived(int count, int timeoutMs = 10000);
    void clearRecord();

private:
    QWebEnginePage *m_page;
};

} // namespace velkaron::test
