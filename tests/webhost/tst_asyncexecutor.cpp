/*
 * Exercises AsyncExecutor on real pool threads, using semaphores to hold tasks until the test has
 * queued more work and treating the executor's destruction as the point where all queued work is
 * done. Results written on pool threads are guarded by a mutex or atomics and read only after a
 * semaphore acquire or the destruction.
 */
#include "asyncexecutor.h"
#include "messagecapture.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QSemaphore>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <stdexcept>

using velkaron::test::MessageCapture;

/*
 * The executor on real pool threads: order with one thread, waiting at destruction for
 * running and queued tasks, idle threads ending, and the functions it refuses or survives.
 */
class tst_AsyncExecutor : public QObject
{
    Q_OBJECT

private slots:
    void oneThreadRunsTasksInOrder();
    void runsOffTheCallingThreadInParallel();
    void destructionWaitsForRunningAndQueuedTasks();
    void idleThreadEndsAfterItsExpiry_data();
    void idleThreadEndsAfterItsExpiry();
    void emptyFunctionIsIgnoredWithAWarning();
    void throwingTaskIsLoggedAndThePoolGoesOn();
};

void tst_AsyncExecutor::oneThreadRunsTasksInOrder()
{
    QMutex mutex;
    QList<int> order;
    QSemaphore release;
    {
        AsyncExecutor executor(1);
        // The first task holds the only thread while the others queue up behind it.
        executor.execute([&] { release.acquire(); });
        for (int i = 0; i < 5; ++i) {
            executor.execute([&, i] {
                // The list is shared with the pool thread, so appends go under the mutex.
                QMutexLocker locker(&mutex);
                order << i;
            });
        }
        // Releasing lets the blocking task finish; the destructor at the scope's end then waits
        // for the five queued ones, so the order is complete when compared.
        release.release();
    }
    QCOMPARE(order, QList<int>({0, 1, 2, 3, 4}));
}

void tst_AsyncExecutor::runsOffTheCallingThreadInParallel()
{
    QSemaphore bothRunning;
    QSemaphore release;
    std::atomic<bool> onCaller {false};
    AsyncExecutor executor(2);
    for (int i = 0; i < 2; ++i) {
        executor.execute([&] {
            onCaller
                = onCaller || QThread::currentThread() == QCoreApplication::instance()->thread();
            bothRunning.release();
            release.acquire();
        });
    }
    // Both at once: with one thread this would not come.
    QVERIFY(bothRunning.tryAcquire(2, 10000));
    // Both tasks are freed before the executor is destroyed at the end of the function.
    release.release(2);
    QVERIFY(!onCaller);
}

void tst_AsyncExecutor::destructionWaitsForRunningAndQueuedTasks()
{
    std::atomic<int> finished {0};
    QSemaphore started;
    auto executor = std::make_unique<AsyncExecutor>(1);
    executor->execute([&] {
        started.release();
        // The sleep keeps the first task running when reset is called, with the two others still
        // queued.
        QThread::msleep(200);
        ++finished;
    });
    executor->execute([&] { ++finished; });
    executor->execute([&] { ++finished; });
    QVERIFY(started.tryAcquire(1, 10000));
    QElapsedTimer timer;
    timer.start();
    executor.reset();
    QCOMPARE(finished.load(), 3);
    // The bound is 100 rather than 200 because part of the sleep may pass before the timer starts.
    QVERIFY(timer.elapsed() >= 100);
}

void tst_AsyncExecutor::idleThreadEndsAfterItsExpiry_data()
{
    QTest::addColumn<int>("expiry"); // -1: the executor's own
    QTest::addColumn<int>("least");
    QTest::addColumn<int>("most");
    // The bounds leave margin on both sides of 3000 ms and 100 ms for timer and scheduling slack.
    QTest::newRow("default, 3000 ms") << -1 << 2900 << 20000;
    QTest::newRow("set to 100 ms") << 100 << 50 << 2500;
}

void tst_AsyncExecutor::idleThreadEndsAfterItsExpiry()
{
    QFETCH(int, expiry);
    QFETCH(int, least);
    QFETCH(int, most);

    AsyncExecutor executor(1);
    if (expiry >= 0)
        executor.setRequestTimeout(expiry);
    QThread *thread = nullptr;
    QSemaphore done;
    const auto task = [&] {
        thread = QThread::currentThread();
        done.release();
    };
    executor.execute(task);
    // Acquiring after the task's release also makes its write to thread visible here.
    QVERIFY(done.tryAcquire(1, 10000));
    QElapsedTimer idle;
    idle.start();
    QVERIFY(QTest::qWaitFor([&] { return thread->isFinished(); }, most));
    QVERIFY2(idle.elapsed() >= least, qPrintable(QString::number(idle.elapsed())));
    // The next task gets a thread again.
    executor.execute(task);
    QVERIFY(done.tryAcquire(1, 10000));
}

void tst_AsyncExecutor::emptyFunctionIsIgnoredWithAWarning()
{
    MessageCapture messages("kandril");
    AsyncExecutor executor(1);
    executor.execute(nullptr);
    executor.execute(std::function<void()>());
    // A null pointer and an empty std::function each give one message.
    QCOMPARE(messages.messages().size(), 2);
    QCOMPARE(messages.messages().first().type, QtWarningMsg);
}

void tst_AsyncExecutor::throwingTaskIsLoggedAndThePoolGoesOn()
{
    MessageCapture messages("kandril");
    std::atomic<bool> ranAfter {false};
    {
        AsyncExecutor executor(1);
        executor.execute([] { throw std::runtime_error("disk full"); });
        // A thrown int is logged as well, so there are two lines, and the third task still runs
        // after both.
        executor.execute([] { throw 42; });
        executor.execute([&] { ranAfter = true; });
    }
    QVERIFY(ranAfter);
    const QStringList lines = messages.texts();
    QCOMPARE(lines.size(), 2);
    QVERIFY2(lines.first().contains("disk full"), qPrintable(lines.first()));
}

QTEST_GUILESS_MAIN(tst_AsyncExecutor)

#include "tst_asyncexecutor.moc"
