// How soon a byte from the modem reaches the reply buffer (Memo1) while the program waits in
// DelayWithMessages: the real serial port (QSerialPort through the ports folder) on a pty, the
// Qt message loop, the receive event. A thread writes one byte on the pty's master side at a
// random moment of a 150 ms wait; the time is from that write to the change of Memo1. A slice
// of the wait is 10 ms at most, which is the budget; a message ends it sooner.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <random>
#include <stdexcept>
#include <thread>
#include <vector>

#include "app/form1.h"
#include "platform/linux/ports_folder.h"
#include "platform/qt/qt_message_loop.h"
#include "platform/qt/qt_serial_device.h"

namespace {

using namespace korvelin;
using Clock = std::chrono::steady_clock;

class Pty {
public:
    Pty() {
        master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) throw std::runtime_error("no pty");
        slavePath_ = ptsname(master_);
    }
    ~Pty() { close(master_); }
    void writeByte() const {
        if (::write(master_, "x", 1) != 1) throw std::runtime_error("pty write failed");
    }
    const std::string& slavePath() const { return slavePath_; }

private:
    int master_ = -1;
    std::string slavePath_;
};

void measureLatency(benchmark::State& state) {
    int argc = 1;
    char name[] = "pty_latency_bench";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    QTemporaryDir ports;
    Pty pty;
    std::string error;
    if (!linkPort(ports.path().toStdString(), "COM7", pty.slavePath(), &error)) throw std::runtime_error(error);

    QtMessageLoop loop;
    QtSerialDevice serial(ports.path().toStdString());
    Platform platform{loop, serial};
    TForm1 form(platform);
    for (Timer* timer : form.timers()) timer->setEnabled(false);
    form.ComPort.SetPort("COM7");
    form.ComPort.Open();

    std::atomic<Clock::rep> written{0};
    Clock::rep received = 0;
    form.Memo1.addObserver([&] {
        if (!received) received = Clock::now().time_since_epoch().count();
    });
    std::mt19937 random(7);
    std::uniform_int_distribution<int> delayMs(20, 100);
    std::vector<double> latencies;
    for (auto _ : state) {
        received = 0;
        form.Memo1.setText("");
        received = 0;
        const int delay = delayMs(random);
        std::thread writer([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(delay));
            written = Clock::now().time_since_epoch().count();
            pty.writeByte();
        });
        DelayWithMessages(loop, 150);
        writer.join();
        if (!received) {
            state.SkipWithError("the byte never reached the reply buffer during the wait");
            return;
        }
        const double seconds = std::chrono::duration<double>(Clock::duration(received - written)).count();
        state.SetIterationTime(seconds);
        latencies.push_back(seconds * 1e3);
    }
    std::sort(latencies.begin(), latencies.end());
    state.counters["median_ms"] = latencies[latencies.size() / 2];
    state.counters["p95_ms"] = latencies[latencies.size() * 95 / 100];
    state.counters["max_ms"] = latencies.back();
    form.ComPort.Close();
}

void PtyByteToReplyBuffer(benchmark::State& state) {
    try {
        measureLatency(state);
    } catch (const std::exception& failure) {
        state.SkipWithError(failure.what());
    }
}
BENCHMARK(PtyByteToReplyBuffer)->Iterations(100)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
