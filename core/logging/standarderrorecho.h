#pragma once

// Internal to the logger; not part of the library's API.

#include <QtGlobal>

#include <memory>

class StandardErrorEchoPrivate;

/*
 * Echoes log lines to standard error from a thread of its own, so that a reader of standard
 * error that falls behind, or stops reading, never holds up a thread that logs. Lines are
 * written whole and in the order they were handed over. While backlogBytes of lines wait
 * already, a further line is refused: the caller skips its echo.
 *
 * The process-wide echo lives until the process ends; its thread starts with the first line.
 */
class StandardErrorEcho
{
public:
    static constexpr qsizetype backlogBytes = 4 * 1024 * 1024;

    static StandardErrorEcho &instance();

    // Hands over whole lines; false when they were refused (nothing of them is written).
    // Never waits for standard error, and logs nothing.
    bool echo(const char *data, qsizetype size);

    // Waits until everything handed over has been written, giving up once standard error has
    // taken nothing for stallMs: for a fatal message and the end of the process.
    void drain(int stallMs);

protected:
    explicit StandardErrorEcho(StandardErrorEchoPrivate &dd);
    ~StandardErrorEcho();

    std::unique_ptr<StandardErrorEchoPrivate> d_ptr;

private:
    StandardErrorEcho();
    Q_DISABLE_COPY(StandardErrorEcho)
    Q_DECLARE_PRIVATE(StandardErrorEcho)
};
