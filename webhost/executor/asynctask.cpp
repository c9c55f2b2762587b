/*
 * Runs one stored function for the thread pool and turns any exception into a warning on the debug
 * category, so none leaves run().
 */
#include "asynctask.h"

#include "kandrildebug.h"

#include <exception>

AsyncTask::AsyncTask(const std::function<void()> &function)
    : m_function(function)
{ }

AsyncTask::~AsyncTask() = default;

void AsyncTask::run()
{
    try {
        if (m_function)
            m_function();
    } catch (const std::exception &exception) {
        qCWarning(kandril_debug) << "AsyncTask: the task threw:" << exception.what();
    } catch (...) {
        qCWarning(kandril_debug) << "AsyncTask: the task threw an exception of unknown type";
    }
}
