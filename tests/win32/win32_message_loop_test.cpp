#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <windows.h>

#include <thread>
#include <vector>

#include "modem/at_channel.h"
#include "platform/win32/win32_message_loop.h"
#include "tests/win32/pump.h"
#include "tests/wait_slice.h"

namespace korvelin::win32 {
namespace {

using ::testing::ElementsAre;

// Work posted from other threads runs on the loop's thread, in order, and only when it pumps.
TEST(Win32MessageLoop, PostedWorkRunsOnTheLoopsThreadInOrderWhenItPumps) {
    Win32MessageLoop loop;
    const DWORD uiThread = GetCurrentThreadId();
    std::vector<int> ran;
    std::vector<DWORD> threads;
    std::thread other([&] {
        for (int i = 0; i < 3; ++i) loop.post([&, i] {
            ran.push_back(i);
            threads.push_back(GetCurrentThreadId());
        });
    });
    other.join();
    EXPECT_TRUE(ran.empty());
    loop.processMessages();
    EXPECT_THAT(ran, ElementsAre(0, 1, 2));
    EXPECT_THAT(threads, ElementsAre(uiThread, uiThread, uiThread));
}

TEST(Win32MessageLoop, ASliceOfAWaitEndsWhenAMessageHasRun) {
    Win32MessageLoop loop;
    test_support::expectASliceOfAWaitEndsWhenAMessageHasRun(loop);
}

// A handler that waits with messages (as the core's modem waits do) keeps receiving its own
// timer's ticks meanwhile; a stopped timer ticks no more, and starting it twice makes one timer.
TEST(Win32MessageLoop, WindowTimersTickInsideAWaitOfTheirOwnHandlerAndStop) {
    Win32MessageLoop loop;
    int ticks = 0;
    int deepest = 0;
    int depth = 0;
    std::unique_ptr<LoopTimer> timer;
    timer = loop.createTimer([&] {
        ++ticks;
        ++depth;
        deepest = std::max(deepest, depth);
        if (depth == 1) pumpUntil(loop, [&] { return ticks >= 3; });
        --depth;
    });
    timer->start(10);
    timer->start(10);
    ASSERT_TRUE(pumpUntil(loop, [&] { return ticks >= 3; }));
    EXPECT_EQ(deepest, 2);

    timer->stop();
    const int stoppedAt = ticks;
    loop.sleep(50);
    loop.processMessages();
    EXPECT_EQ(ticks, stoppedAt);
}

TEST(Win32MessageLoop, TheCoresDelayRunsTimersWhileItWaits) {
    Win32MessageLoop loop;
    int ticks = 0;
    auto timer = loop.createTimer([&] { ++ticks; });
    timer->start(5);
    const std::uint32_t before = loop.tickCount();
    DelayWithMessages(loop, 100);
    EXPECT_GE(loop.tickCount() - before, 100u); // the core compares ticks by unsigned difference
    EXPECT_GT(ticks, 0);
}

TEST(Win32MessageLoop, QuitEndsTheMainLoopFromInsideAndBeforeItRuns) {
    Win32MessageLoop loop;
    bool ranAfterQuit = false;
    loop.post([&] {
        loop.quit();
        loop.post([&] { ranAfterQuit = true; });
    });
    EXPECT_EQ(loop.run(), 0);
    EXPECT_TRUE(loop.quitRequested());
    EXPECT_FALSE(ranAfterQuit);
    EXPECT_EQ(loop.run(), 0); // asked already: returns at once
}

} // namespace
} // namespace korvelin::win32
