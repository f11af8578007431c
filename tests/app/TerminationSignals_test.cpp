#include "app/TerminationSignals.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <QCoreApplication>
#include <QTest>

using namespace tessora;

namespace {

// The signal's handler as it stands now.
void (*handlerOf(int number))(int) {
    struct sigaction action {};
    ::sigaction(number, nullptr, &action);
    return action.sa_handler;
}

}  // namespace

// Each of the system's requests to end asks for the quit once, from the event loop and not from the
// handler; repeats while the program ends change nothing, and the end of the object gives the signals
// back the actions they had.
TEST(TerminationSignalsTest, EachRequestToEndQuitsOnceFromTheEventLoop) {
    for (const int number : TerminationSignals::handled) {
        int quits = 0;
        {
            const TerminationSignals requests([&] { ++quits; });
            ASSERT_EQ(::raise(number), 0);
            EXPECT_EQ(quits, 0) << "not inside the handler";
            EXPECT_TRUE(QTest::qWaitFor([&] { return quits > 0; }, 5000)) << number;
            for (const int again : TerminationSignals::handled) ::raise(again);
            QTest::qWait(20);
            EXPECT_EQ(quits, 1) << number;
        }
        EXPECT_EQ(handlerOf(number), SIG_DFL) << number;
    }
}

// A program started with a request ignored (nohup ignores SIGHUP) leaves it ignored.
TEST(TerminationSignalsTest, ASignalIgnoredAtTheStartStaysIgnored) {
    ::signal(SIGHUP, SIG_IGN);
    int quits = 0;
    {
        const TerminationSignals requests([&] { ++quits; });
        EXPECT_EQ(handlerOf(SIGHUP), SIG_IGN);
        ::raise(SIGHUP);
        QTest::qWait(20);
        EXPECT_EQ(quits, 0);
        ::raise(SIGTERM);
        EXPECT_TRUE(QTest::qWaitFor([&] { return quits == 1; }, 5000));
    }
    EXPECT_EQ(handlerOf(SIGHUP), SIG_IGN);
    ::signal(SIGHUP, SIG_DFL);
}
