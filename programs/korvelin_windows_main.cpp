// korvelin.exe: the program on Windows, with its native windows on the Windows realisation.
#include <windows.h>

#include <list>
#include <memory>

#include "app/form1.h"
#include "app/program.h"
#include "platform/platform.h"
#include "platform/sim/sim_desktop.h"
#include "platform/sim/sim_dialup.h"
#include "platform/sim/sim_drives.h"
#include "platform/sim/sim_services.h"
#include "platform/win32/form1_window.h"
#include "platform/win32/form2_window.h"
#include "platform/win32/named_mutex.h"
#include "platform/win32/run_key_autostart.h"
#include "platform/win32/win32_message_loop.h"
#include "platform/win32/win32_registry.h"
#include "platform/win32/win32_serial_device.h"

namespace {

using namespace korvelin;

// Until the desktop service is written for Windows: the single-instance lock is the named mutex.
class InterimDesktop : public sim::SimDesktop {
public:
    bool acquireInstanceLock(const std::string& name) override { return lock_.acquire(name); }

private:
    win32::NamedMutexLock lock_;
};

// The simulated dial-up on the real clock, until the dial-up service is written for Windows.
class LoopClock : public sim::SimClock {
public:
    explicit LoopClock(win32::Win32MessageLoop& loop) : loop_(loop), start_(GetTickCount64()) {}
    std::int64_t now() const override { return static_cast<std::int64_t>(GetTickCount64() - start_); }
    void at(std::int64_t timeMs, std::function<void()> work) override {
        const std::int64_t delay = timeMs - now();
        auto timer = timers_.insert(timers_.end(), nullptr);
        *timer = loop_.createTimer([this, timer, work = std::move(work)]() mutable {
            auto run = std::move(work);
            timers_.erase(timer);
            run();
        });
        (*timer)->start(delay > 0 ? static_cast<int>(delay) : 1);
    }

private:
    win32::Win32MessageLoop& loop_;
    ULONGLONG start_;
    std::list<std::unique_ptr<LoopTimer>> timers_;
};

} // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) { // the program takes no arguments
    win32::Win32MessageLoop loop;
    win32::Win32SerialDevice serial(loop);
    win32::Win32Registry registry;
    win32::RunKeyAutostart autostart(registry);
    InterimDesktop desktop;
    sim::SimSecretStore secrets;
    sim::SimDrives drives;
    LoopClock clock(loop);
    sim::SimDialUp dialup(clock);
    sim::SimLocale locale;
    Platform platform{loop, serial, &desktop, &registry, &autostart, &secrets, &drives, &dialup, &locale};

    TForm1 form(platform);
    win32::Form1Window window(form);
    form.makeForm2View = [&form](TForm2& traffic) {
        return std::make_shared<win32::Form2Window>(traffic, form.dispatcher);
    };
    return RunKorvelin(form, [&] { loop.run(); });
}
