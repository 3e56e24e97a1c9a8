#pragma once

#include <windows.h>

#include <deque>
#include <functional>
#include <map>
#include <mutex>

#include "platform/message_loop.h"

namespace korvelin::win32 {

// The user-interface thread's message loop on the thread's Windows message queue: the tick is
// GetTickCount, timers are window timers (SetTimer), and posted work is a message to a
// message-only window, so it runs wherever the thread pumps messages, modal loops included.
// Made and used on the user-interface thread; only post() may be called from another.
class Win32MessageLoop : public MessageLoop {
public:
    Win32MessageLoop();
    ~Win32MessageLoop() override;
    Win32MessageLoop(const Win32MessageLoop&) = delete;
    Win32MessageLoop& operator=(const Win32MessageLoop&) = delete;

    std::uint32_t tickCount() const override;
    LocalTime localTime() const override;
    void sleep(int ms) override;
    void processMessages() override;
    void waitForMessages(int ms) override;
    void post(std::function<void()> work) override;
    std::unique_ptr<LoopTimer> createTimer(std::function<void()> onTick) override;
    void quit() override;
    bool quitRequested() const override { return quitRequested_; }

    // The main loop: runs until quit(); at once 0 when quit was asked already.
    int run();

    // The message-only window that receives the timers and posted work.
    HWND window() const { return window_; }

private:
    friend class Win32LoopTimer;
    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept;
    void runPosted();
    void onTimer(UINT_PTR id);

    HWND window_ = nullptr;
    bool quitRequested_ = false;
    std::mutex postedMutex_;
    std::deque<std::function<void()>> posted_;
    UINT_PTR nextTimerId_ = 1;
    std::map<UINT_PTR, std::function<void()>> timers_;
};

} // namespace korvelin::win32
