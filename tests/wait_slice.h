#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <thread>

#include "platform/message_loop.h"

namespace korvelin::test_support {

// A slice of a wait ends with the first message rather than at its end: a reply is read when
// it comes. The slice here is a minute, so only a wait that ends early returns inside it.
inline void expectASliceOfAWaitEndsWhenAMessageHasRun(MessageLoop& loop) {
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

} // namespace korvelin::test_support
