#pragma once

#include <QString>
#include <QVariant>

#include <functional>

class QWebEnginePage;

namespace host {

// Runs the event loop until the condition holds; false when the time ran out first.
bool waitUntil(const std::function<bool()> &condition, int timeoutMs = 10000);

// Runs the event loop for the time given.
void pause(int milliseconds);

// The value of a script run in the page; an invalid value when none came in time.
QVariant evaluate(QWebEnginePage *page, const QString &script);

} // namespace host
