#include <gtest/gtest.h>

#include <thread>

#include "modem/at_channel.h"
#include "platform/qt/qt_message_loop.h"
#include "tests/wait_slice.h"

namespace korvelin {
namespace {

TEST(QtMessageLoop, WorkPostedFromAnotherThreadRunsInsideAWait) {
    QtMessageLoop loop;
    bool ran = false;
    std::thread other([&] { loop.post([&] { ran = true; }); });
    other.join();
    EXPECT_FALSE(ran); // not before the thread processes messages
    DelayWithMessages(loop, 0);
    EXPECT_TRUE(ran);
}

TEST(QtMessageLoop, ASliceOfAWaitEndsWhenAMessageHasRun) {
    QtMessageLoop loop;
    test_support::expectASliceOfAWaitEndsWhenAMessageHasRun(loop);
}

TEST(QtMessageLoop, StartingARunningTimerKeepsItsPeriod) {
    QtMessageLoop loop;
    int ticks = 0;
    auto timer = loop.createTimer([&] { ++ticks; });
    timer->start(100);
    DelayWithMessages(loop, 60);
    timer->start(100); // a restart would put the first tick 100 ms from here
    DelayWithMessages(loop, 60);
    EXPECT_GE(ticks, 1);
    timer->stop();
    timer->stop(); // stopping a stopped timer does nothing
    const int before = ticks;
    DelayWithMessages(loop, 150);
    EXPECT_EQ(ticks, before);
}

TEST(QtMessageLoop, ATimerTicksAgainWhileItsHandlerWaits) {
    QtMessageLoop loop;
    int depth = 0;
    int deepest = 0;
    std::unique_ptr<LoopTimer> timer;
    timer = loop.createTimer([&] {
        deepest = std::max(deepest, ++depth);
        if (depth == 1) DelayWithMessages(loop, 300); // the first tick waits, as a modem query does
        --depth;
    });
    timer->start(50);
    DelayWithMessages(loop, 400);
    timer->stop();
    EXPECT_GE(deepest, 2);
}

TEST(QtMessageLoop, QuitIsRemembered) {
    QtMessageLoop loop;
    EXPECT_FALSE(loop.quitRequested());
    loop.quit();
    EXPECT_TRUE(loop.quitRequested());
    EXPECT_EQ(loop.run(), 0); // asked before the main loop ran: it does not start
}

} // namespace
} // namespace korvelin
