#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "modem/at_channel.h"
#include "platform/qt/qt_message_loop.h"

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

// A slice of a wait ends with the first message rather than at its end: a reply is read when
// it comes. The slice here is a minute, so only a wait that ends early returns inside it.
TEST(QtMessageLoop, ASliceOfAWaitEndsWhenAMessageHasRun) {
    QtMessageLoop loop;
    constexpr int kMinute = 60'000;
    bool ran = false;
    std::thread other([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20)); // after the wait has begun
        loop.post([&] { ran = true; });
    });
    const std::uint32_t start = loop.tickCount();
    while (!ran && loop.tickCount() - start < kMinute) loop.waitForMessages(kMinute);
    other.join();
    EXPECT_TRUE(ran);
    EXPECT_LT(loop.tickCount() - start, static_cast<std::uint32_t>(kMinute));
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
