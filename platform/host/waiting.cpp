#include "waiting.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QSharedPointer>
#include <QTimer>
#include <QWebEnginePage>

#include <optional>

bool host::waitUntil(const std::function<bool()> &condition, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

void host::pause(int milliseconds)
{
    waitUntil([] { return false; }, milliseconds);
}

QVariant host::evaluate(QWebEnginePage *page, const QString &script)
{
    // Shared with the callback, which may come after the wait has given up.
    const auto result = QSharedPointer<std::optional<QVariant>>::create();
    page->runJavaScript(script, [result](const QVariant &value) { *result = value; });
    // A busy machine's browser takes seconds even for a short script.
    waitUntil([&] { return result->has_value(); }, 60000);
    return result->value_or(QVariant());
}
