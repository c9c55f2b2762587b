#pragma once

#include "kandril_export.h"

#include <QRunnable>

#include <functional>

// One function run by an AsyncExecutor's pool, which deletes the task afterwards. An
// exception the function throws is caught and logged on "kandril": it must not reach the
// pool's thread.
class KANDRIL_EXPORT AsyncTask : public QRunnable
{
public:
    explicit AsyncTask(const std::function<void()> &function);
    ~AsyncTask() override;

    void run() override;

private:
    std::function<void()> m_function;
};
