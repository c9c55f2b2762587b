#pragma once

// Calls whose own time limit a busy machine may use up.

#include <QElapsedTimer>

#include <functional>

namespace velkaron::test {

/*
 * The result of a call that gives its "no answer in time" result once its own time limit has
 * passed (a measure by a program that must answer within seconds): on a busy machine the
 * program may not even start in that time. The call is made again while one took the whole
 * limit, at most `attempts` times in all (a machine busy enough to use up one limit often uses
 * up several in a row); the last result is returned.
 */
template<typename Result>
Result askedAgainWhileOutOfTime(int limitMs, const std::function<Result()> &call, int attempts = 10)
{
    for (int attempt = 1;; ++attempt) {
        QElapsedTimer clock;
        clock.start();
        Result result = call();
        if (attempt >= attempts || clock.elapsed() < limitMs)
            return result;
    }
}

} // namespace velkaron::test
