#pragma once

// Not part of the library's API.

#include <chrono>
#include <memory>

class QSqlDatabase;
class StatementDeadlinePrivate;

/*
 * Cuts a PostgreSQL connection whose statement outlives its deadline. The server ends a slow
 * statement itself (statement_timeout), but a server that runs no more (its processes
 * stopped, its machine frozen) answers nothing and the driver would wait as long as that
 * lasts: shutting the connection's socket down makes the waiting call return at once, with
 * the connection lost. One watching thread serves every statement of the object.
 */
class StatementDeadline
{
public:
    StatementDeadline();
    virtual ~StatementDeadline();

    // Watches the connection from now until finish(), and cuts it once `due` has come; it
    // does nothing for a connection of another driver or one that is not open.
    void start(const QSqlDatabase &db, std::chrono::steady_clock::time_point due);
    // Ends the watch: true when the connection was cut.
    bool finish();

protected:
    explicit StatementDeadline(StatementDeadlinePrivate &dd);

    std::unique_ptr<StatementDeadlinePrivate> d_ptr;

private:
    StatementDeadline(const StatementDeadline &) = delete;
    StatementDeadline &operator=(const StatementDeadline &) = delete;
};
