/*
 * Runs one watching thread per object, started on first use, that shuts a PostgreSQL socket down
 * once its statement passes the deadline. start() and finish() hand the socket and deadline to the
 * thread under the mutex and wake it through the condition variable. The thread sleeps until the
 * deadline, then cuts the socket and records that it did. The destructor sets quit, wakes the
 * thread and joins it.
 */
#include "statementdeadline.h"
#include "statementdeadline_p.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QVariant>

#include <libpq-fe.h>
#include <sys/socket.h>

namespace {

// The socket of an open connection of Qt's PostgreSQL driver; -1 for any other.
int socketOf(const QSqlDatabase &db)
{
    if (!db.isOpen() || !db.driver())
        return -1;
    const QVariant handle = db.driver()->handle();
    // The type name of the driver's handle tells the PostgreSQL connection apart from the handles
    // of other drivers.
    if (!handle.isValid() || qstrcmp(handle.typeName(), "PGconn*") != 0)
        return -1;
    PGconn *connection = *static_cast<PGconn *const *>(handle.data());
    return connection ? PQsocket(connection) : -1;
}

} // namespace

StatementDeadlinePrivate::~StatementDeadlinePrivate()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        quit = true;
    }
    changed.notify_all();
    if (watcher.joinable())
        watcher.join();
}

void StatementDeadlinePrivate::watch()
{
    std::unique_lock<std::mutex> lock(mutex);
    while (!quit) {
        // A wake-up before the deadline, from start(), finish() or a spurious one, loops and
        // rereads the socket and due.
        if (socket < 0) {
            // With nothing watched, the thread sleeps until start() or the destructor notifies it.
            changed.wait(lock);
        } else if (changed.wait_until(lock, due) == std::cv_status::timeout && socket >= 0
            && std::chrono::steady_clock::now() >= due) {
            // Under the lock: finish() cannot return, and the socket cannot be closed and
            // reused, before this is done.
            ::shutdown(socket, SHUT_RDWR);
            socket = -1;
            cut = true;
        }
    }
}

StatementDeadline::StatementDeadline()
    : StatementDeadline(*new StatementDeadlinePrivate)
{ }

StatementDeadline::StatementDeadline(StatementDeadlinePrivate &dd)
    : d_ptr(&dd)
{
    d_ptr->q_ptr = this;
}

StatementDeadline::~StatementDeadline() = default;

void StatementDeadline::start(const QSqlDatabase &db, std::chrono::steady_clock::time_point due)
{
    StatementDeadlinePrivate *d = d_ptr.get();
    const int socket = socketOf(db);
    if (socket < 0)
        return;
    {
        std::lock_guard<std::mutex> lock(d->mutex);
        // The thread is created on the first start() that finds an open connection, and is reused
        // after that.
        if (!d->watcher.joinable())
            d->watcher = std::thread([d] { d->watch(); });
        d->socket = socket;
        d->due = due;
        d->cut = false;
    }
    d->changed.notify_all();
}

bool StatementDeadline::finish()
{
    StatementDeadlinePrivate *d = d_ptr.get();
    std::lock_guard<std::mutex> lock(d->mutex);
    d->socket = -1;
    // The flag is cleared as it is read, so the next watch begins uncut.
    const bool cut = d->cut;
    d->cut = false;
    return cut;
}
