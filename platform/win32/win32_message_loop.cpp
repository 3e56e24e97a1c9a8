#include "platform/win32/win32_message_loop.h"

#include <stdexcept>

#include "platform/win32/hidden_window.h"
#include "platform/win32/tab_focus.h"
#include "platform/win32/window_owner.h"

namespace korvelin::win32 {

namespace {

constexpr UINT kRunPosted = WM_APP + 1;
constexpr UINT kWakeUp = WM_APP + 2;
constexpr wchar_t kWindowClass[] = L"KorvelinMessageLoop";

void dispatchOne(const MSG& message) {
    if (moveFocusOnTab(message)) return;
    TranslateMessage(&message);
    DispatchMessageW(&message);
}

} // namespace

// A window timer under the loop's window. Window timers deliver a tick while the handler of
// the previous one still waits and pumps messages; the core's waits rely on that.
class Win32LoopTimer : public LoopTimer {
public:
    Win32LoopTimer(Win32MessageLoop& loop, UINT_PTR id) : loop_(loop), id_(id) {}
    ~Win32LoopTimer() override {
        stop();
        loop_.timers_.erase(id_);
    }
    // Starting a running timer keeps its period: SetTimer again would restart the count.
    void start(int intervalMs) override {
        if (running_) return;
        running_ = SetTimer(loop_.window_, id_, static_cast<UINT>(intervalMs > 0 ? intervalMs : 1), nullptr) != 0;
    }
    void stop() override {
        if (!running_) return;
        KillTimer(loop_.window_, id_);
        running_ = false;
    }

private:
    Win32MessageLoop& loop_;
    UINT_PTR id_;
    bool running_ = false;
};

Win32MessageLoop::Win32MessageLoop() {
    window_ = makeWindow(kWindowClass, &Win32MessageLoop::windowProc, 0, 0, HWND_MESSAGE);
    if (!window_) throw std::runtime_error("The message loop's window could not be made");
    setWindowOwner(window_, this);
}

Win32MessageLoop::~Win32MessageLoop() {
    clearWindowOwner(window_);
    DestroyWindow(window_);
}

std::uint32_t Win32MessageLoop::tickCount() const { return GetTickCount(); }

LocalTime Win32MessageLoop::localTime() const {
    SYSTEMTIME now;
    GetLocalTime(&now);
    // The local calendar time as a count since 1601, read back as days and milliseconds since 1970.
    FILETIME asFileTime;
    SystemTimeToFileTime(&now, &asFileTime);
    const std::int64_t ms = static_cast<std::int64_t>((static_cast<std::uint64_t>(asFileTime.dwHighDateTime) << 32 |
                                                       asFileTime.dwLowDateTime) / 10000);
    constexpr std::int64_t kMsFrom1601To1970 = 11644473600000LL;
    constexpr std::int64_t kMsPerDay = 86400000LL;
    const std::int64_t since1970 = ms - kMsFrom1601To1970;
    return {since1970 / kMsPerDay, static_cast<std::int32_t>(since1970 % kMsPerDay)};
}

void Win32MessageLoop::sleep(int ms) {
    if (ms > 0) Sleep(static_cast<DWORD>(ms));
}

void Win32MessageLoop::processMessages() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        // A quit asked by another part of the program (PostQuitMessage) is kept for the main loop.
        if (message.message == WM_QUIT) {
            quitRequested_ = true;
            PostQuitMessage(static_cast<int>(message.wParam));
            return;
        }
        dispatchOne(message);
    }
}

// MWMO_INPUTAVAILABLE: a message already queued, not only one that arrives later, ends the wait.
void Win32MessageLoop::waitForMessages(int ms) {
    MsgWaitForMultipleObjectsEx(0, nullptr, static_cast<DWORD>(ms > 0 ? ms : 0), QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    processMessages();
}

void Win32MessageLoop::post(std::function<void()> work) {
    {
        std::lock_guard lock(postedMutex_);
        posted_.push_back(std::move(work));
    }
    PostMessageW(window_, kRunPosted, 0, 0);
}

std::unique_ptr<LoopTimer> Win32MessageLoop::createTimer(std::function<void()> onTick) {
    const UINT_PTR id = nextTimerId_++;
    timers_[id] = std::move(onTick);
    return std::make_unique<Win32LoopTimer>(*this, id);
}

void Win32MessageLoop::quit() {
    quitRequested_ = true;
    // GetMessage in run() waits for a message: this one lets it see the request.
    PostMessageW(window_, kWakeUp, 0, 0);
}

int Win32MessageLoop::run() {
    MSG message;
    while (!quitRequested_) {
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got == 0) return static_cast<int>(message.wParam);
        if (got < 0) return 1;
        dispatchOne(message);
    }
    return 0;
}

void Win32MessageLoop::runPosted() {
    // One message per post: run one piece of work, in the order they were posted.
    std::function<void()> work;
    {
        std::lock_guard lock(postedMutex_);
        if (posted_.empty()) return;
        work = std::move(posted_.front());
        posted_.pop_front();
    }
    work();
}

void Win32MessageLoop::onTimer(UINT_PTR id) {
    const auto timer = timers_.find(id);
    if (timer == timers_.end()) return;
    // A copy: the handler may destroy its own timer.
    const std::function<void()> handler = timer->second;
    handler();
}

// Errors are caught by the core's dispatch point before they come here; one that still did
// must not unwind through the system's frames, so this ends the program instead (noexcept).
LRESULT CALLBACK Win32MessageLoop::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
    auto* loop = windowOwner<Win32MessageLoop>(window);
    if (loop) {
        if (message == kRunPosted) {
            loop->runPosted();
            return 0;
        }
        if (message == WM_TIMER) {
            loop->onTimer(wParam);
            return 0;
        }
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace korvelin::win32
