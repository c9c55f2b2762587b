/*
 * Drives the harness page by running scripts in it and pumping a local event loop until their
 * asynchronous results arrive. waitFor is the one waiting primitive: evaluate waits through it for
 * runJavaScript's callback, and record, received and the other waits read the page's window.record
 * array through evaluate, so waits nest inside waits. send turns a JSON value into a script
 * argument, and the number the page returns for that call is what waitForReturn looks for in the
 * record.
 */
#include "pagedriver.h"

#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QSharedPointer>
#include <QTimer>
#include <QWebEnginePage>

namespace velkaron::test {

PageDriver::PageDriver(QWebEnginePage *page)
    : m_page(page)
{ }

QUrl PageDriver::harnessFile()
{
    return QUrl::fromLocalFile(qEnvironmentVariable("VELKARON_TEST_SOURCE_DIR")
        + QStringLiteral("/tests/support/page/harness.html"));
}

QByteArray PageDriver::harnessPage()
{
    QFile file(harnessFile().toLocalFile());
    // A missing harness aborts the test program instead of handing back empty text.
    if (!file.open(QIODevice::ReadOnly))
        qFatal("the bridge harness is missing: %s", qPrintable(file.fileName()));
    return file.readAll();
}

bool PageDriver::waitFor(const std::function<bool()> &condition, int timeoutMs)
{
    // Checked first, so a condition that already holds costs no round of the event loop.
    if (condition())
        return true;
    QEventLoop loop;
    bool checking = false;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        // A condition that waits itself (evaluate) runs nested loops, where this timer fires too.
        if (checking)
            return;
        checking = true;
        if (condition())
            loop.quit();
        checking = false;
    });
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    poll.start();
    deadline.start(timeoutMs);
    loop.exec();
    // Checked once more after the loop, so a condition that turns true at the deadline still
    // counts.
    return condition();
}

QVariant PageDriver::evaluate(const QString &script, int timeoutMs)
{
    // Shared with the callback, which may come after a time-out has ended this call.
    const auto result = QSharedPointer<QPair<bool, QVariant>>::create(false, QVariant());
    // The callback runs later from the event loop that waitFor pumps, on this thread.
    m_page->runJavaScript(script, [result](const QVariant &value) {
        result->first = true;
        result->second = value;
    });
    // On time-out an invalid QVariant is returned, which send reads as 0 and waitForBridge reads
    // as false.
    if (!waitFor([&] { return result->first; }, timeoutMs))
        return QVariant();
    return result->second;
}

bool PageDriver::waitForBridge(int timeoutMs)
{
    return waitFor(
        [&] { return evaluate(QStringLiteral("window.bridge !== null")).toBool(); }, timeoutMs);
}

int PageDriver::send(const QJsonValue &value, int timeoutMs)
{
    // Wrapping the value in an array lets QJsonDocument serialise scalars as well; mid and chopped
    // then strip the brackets, so "a" becomes ["a"] and then "a" again.
    const QByteArray json
        = QJsonDocument(QJsonArray {value}).toJson(QJsonDocument::Compact).mid(1).chopped(1);
    return sendExpression(QString::fromUtf8(json), timeoutMs);
}

int PageDriver::sendExpression(const QString &expression, int timeoutMs)
{
    return evaluate(QStringLiteral("send(%1)").arg(expression), timeoutMs).toInt();
}

bool PageDriver::waitForReturn(int call, int timeoutMs)
{
    const auto returned = [&] {
        const QJsonArray entries = record();
        for (const QJsonValue &entry : entries) {
            if (entry.toObject().value(QLatin1String("call")).toInt() == call)
                return true;
        }
        return false;
    };
    // A call number that is not positive, as from a failed send, returns false at once without
    // waiting.
    return call > 0 && waitFor(returned, timeoutMs);
}

QJsonArray PageDriver::record()
{
    // Qt's reader drops a byte order mark that begins a string without escapes; escaped, the
    // mark is kept, as the page has it.
    const QString json
        = evaluate(QStringLiteral("JSON.stringify(window.record).replace(/\\uFEFF/g, '\\\\ufeff')"))
              .toString();
    return QJsonDocument::fromJson(json.toUtf8()).array();
}

QList<QJsonObject> PageDriver::received()
{
    QList<QJsonObject> messages;
    const QJsonArray entries = record();
    for (const QJsonValue &entry : entries) {
        const QJsonObject object = entry.toObject();
        // Entries of the returned kind carry no message and are skipped.
        if (object.contains(QLatin1String("received")))
            messages << object.value(QLatin1String("received")).toObject();
    }
    return messages;
}

bool PageDriver::waitForReceived(int count, int timeoutMs)
{
    return waitFor([&] { return received().size() >= count; }, timeoutMs);
}

void PageDriver::clearRecord()
{
    evaluate(QStringLiteral("window.record = []"));
}

} // namespace velkaron::test
