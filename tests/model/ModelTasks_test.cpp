/*
 * Exercises background work from start to end: a callable runs on a pool thread, and its result is
 * handed to a second callable on the GUI thread as long as the receiver lives. Delayed work,
 * cancelling and the per-receiver count of work in flight are covered as well, and the last test
 * checks how timings scale. Tests that need a worker to stay busy let it spin on an atomic
 * `release`. The callables capture locals by reference, so such a test must set `release` and wait
 * for the work before it returns.
 */
#include "model/ModelTasks.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTest>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <atomic>

#include <sys/resource.h>
#include <unistd.h>

#include "model/ModelTimings.h"
#include "model/support/Waiting.h"

namespace tessora::test {
namespace {

TEST(ModelTasksTest, WorkRunsOnItsPoolAndItsResultComesBackOnTheGuiThread) {
    QObject receiver;
    for (TaskLength length : {TaskLength::step, TaskLength::run})
        for (TaskPriority priority : {TaskPriority::utility, TaskPriority::userInitiated}) {
            // Plain variables are enough: the worker writes them before its result is delivered,
            // and the test reads them only once `result` is set.
            QThread* worker = nullptr;
            QThread::Priority workerPriority = QThread::InheritPriority;
            int workerNiceness = 0;
            std::optional<int> result;
            QThread* deliveredOn = nullptr;
            runInBackground(
                priority, length, &receiver,
                [&] {
                    worker = QThread::currentThread();
                    workerPriority = worker->priority();
                    // Linux keeps niceness per thread, so asking with the thread's own id reads
                    // this worker and not the whole process.
                    workerNiceness = ::getpriority(PRIO_PROCESS, id_t(::gettid()));
                    return 42;
                },
                [&](int value) {
                    deliveredOn = QThread::currentThread();
                    result = value;
                });
            ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
            EXPECT_EQ(*result, 42);
            EXPECT_NE(worker, QThread::currentThread());
            EXPECT_EQ(deliveredOn, QThread::currentThread());
            EXPECT_EQ(workerPriority,
                      priority == TaskPriority::utility ? QThread::LowPriority : QThread::NormalPriority);
            // Qt's priority alone does nothing under Linux: the utility threads give way to the others.
            const int ownNiceness = ::getpriority(PRIO_PROCESS, id_t(::gettid()));
            // Niceness ends at 19, hence the cap: a test started at 0 expects 10 on a utility
            // thread, one started at 15 expects 19 and not 25.
            EXPECT_EQ(workerNiceness,
                      priority == TaskPriority::utility ? std::min(19, ownNiceness + 10) : ownNiceness);
        }
    EXPECT_NE(&BackgroundPools::pool(TaskPriority::utility), QThreadPool::globalInstance());
}

TEST(ModelTasksTest, StepsOfBothPrioritiesNeverWaitBehindRuns) {
    QObject receiver;
    std::atomic<bool> release{false};
    std::atomic<int> runsStarted{0};
    // More runs of each priority than a step pool has threads, each holding its thread until released.
    const int runs = BackgroundPools::pool(TaskPriority::utility).maxThreadCount() + 1;
    // With 4 threads in the utility step pool this starts 5 runs per priority, 10 in all. If runs
    // took threads from the steps, the steps below could not start before the release.
    for (TaskPriority priority : {TaskPriority::utility, TaskPriority::userInitiated})
        for (int i = 0; i < runs; ++i)
            runInBackground(
                priority, TaskLength::run, &receiver,
                [&] {
                    ++runsStarted;
                    while (!release) QThread::msleep(1);
                },
                [] {});
    int stepsDone = 0;
    // Called without a length, the work counts as a step.
    for (TaskPriority priority : {TaskPriority::utility, TaskPriority::userInitiated})
        runInBackground(
            priority, &receiver, [] {}, [&] { ++stepsDone; });
    // Both outcomes are kept and checked only after the release. An assertion that returned here
    // would leave the runs spinning on locals that no longer exist.
    const bool stepsEnded = waitUntil([&] { return stepsDone == 2; });
    const bool everyRunStarted = waitUntil([&] { return runsStarted == 2 * runs; });
    release = true;
    settleBackgroundWork();
    EXPECT_TRUE(stepsEnded);
    EXPECT_TRUE(everyRunStarted);
}

TEST(ModelTasksTest, AResultForAReceiverThatIsGoneIsDropped) {
    auto receiver = std::make_unique<QObject>();
    std::atomic<bool> release{false};
    bool delivered = false;
    runInBackground(
        TaskPriority::utility, receiver.get(),
        [&] {
            while (!release) QThread::msleep(1);
        },
        [&] { delivered = true; });
    // The work is still held at this point, so the receiver is certain to be gone before there is
    // a result to deliver.
    receiver.reset();
    release = true;
    settleBackgroundWork();
    EXPECT_FALSE(delivered);
}

TEST(ModelTasksTest, DelayedWorkRunsOnceUnlessCancelledOrItsOwnerIsGone) {
    QObject owner;
    int ran = 0, cancelledRan = 0, orphanRan = 0;
    runAfter(&owner, std::chrono::milliseconds(5), [&] { ++ran; });
    const TaskHandle cancelled = runAfter(&owner, std::chrono::milliseconds(5), [&] { ++cancelledRan; });
    const TaskHandle copy = cancelled;
    // Handles share one state: cancelling through the copy stops the work and makes the original
    // report it too.
    copy.cancel();
    {
        // Dies at the end of this block, before events are processed again, so its timer cannot
        // fire first.
        QObject gone;
        runAfter(&gone, std::chrono::milliseconds(5), [&] { ++orphanRan; });
    }
    ASSERT_TRUE(waitUntil([&] { return ran > 0; }));
    // The cancelled and the orphaned work were due at about the same time as the first; the extra
    // wait gives them, or a second firing, the chance to show up.
    QTest::qWait(20);
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(cancelledRan, 0);
    EXPECT_EQ(orphanRan, 0);
    EXPECT_TRUE(cancelled.isCancelled());
    EXPECT_EQ(copy, cancelled);
    EXPECT_FALSE(TaskHandle() == cancelled);
    // The timers go once they have fired.
    EXPECT_TRUE(waitUntil([&] { return owner.findChildren<QTimer*>().isEmpty(); }));
}

TEST(ModelTasksTest, WorkIsCountedInFlightForItsReceiverUntilItReturns) {
    QObject receiver, other;
    std::atomic<bool> release{false};
    int answers = 0;
    // More works than the pool has threads: those still waiting for a thread count as well.
    const int works = BackgroundPools::pool(TaskPriority::utility).maxThreadCount() + 2;
    // With 4 threads this is 6 works: 4 spin and 2 queue, and the count must still be 6.
    for (int i = 0; i < works; ++i)
        runInBackground(
            TaskPriority::utility, &receiver,
            [&] {
                while (!release) QThread::msleep(1);
            },
            [&] { ++answers; });
    runInBackground(
        TaskPriority::userInitiated, &other, [] {}, [] {});
    EXPECT_EQ(backgroundWorkInFlight(&receiver), works);

    // Waiting ends at its limit while the work goes on; the events of the GUI thread are served meanwhile.
    bool timerFired = false;
    // Nothing else processes events before the check, so this can fire only from inside the wait
    // below.
    QTimer::singleShot(5, &receiver, [&] { timerFired = true; });
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(waitForBackgroundWork(&receiver, std::chrono::milliseconds(60)));
    EXPECT_GE(clock.elapsed(), 60);
    EXPECT_TRUE(timerFired);
    // The other pool's work ends while this pool's threads are all taken (on a loaded machine its
    // thread may not have come round within those 60 ms yet).
    EXPECT_TRUE(waitForBackgroundWork(&other, std::chrono::seconds(10)));
    EXPECT_EQ(backgroundWorkInFlight(&other), 0);

    // The checks above do not return on failure, so this line is reached and the workers are let
    // go in any case.
    release = true;
    EXPECT_TRUE(waitForBackgroundWork(&receiver, std::chrono::seconds(10)));
    EXPECT_EQ(backgroundWorkInFlight(&receiver), 0);
    // Once nothing is in flight every answer is on its way.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(answers, works);
}

// A factor of 0.01 turns 7000 ms into 70 ms. Results that would fall below 1 ms stop there, so
// even a factor of 0 gives 1 ms and no timer becomes immediate.
TEST(ModelTimingsTest, ScalingShortensEveryDurationButNoneToNothing) {
    const ModelTimings standard;
    EXPECT_EQ(standard.toastLifetime, std::chrono::milliseconds(7000));
    EXPECT_EQ(standard.launchOCRDelay, std::chrono::milliseconds(1800));
    const ModelTimings shorter = standard.scaled(0.01);
    EXPECT_EQ(shorter.toastLifetime, std::chrono::milliseconds(70));
    EXPECT_EQ(shorter.deferredRescan, std::chrono::milliseconds(100));
    EXPECT_EQ(shorter.panelReplacement, std::chrono::milliseconds(1));
    EXPECT_EQ(standard.scaled(0).searchDebounce, std::chrono::milliseconds(1));
}

}  // namespace
}  // namespace tessora::test
