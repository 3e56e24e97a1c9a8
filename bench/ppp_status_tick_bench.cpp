// One tick of the connection status timer with the Linux dial-up service and a PPP link up:
// the listing of the machine's interfaces, the link's state and its byte counters read from a
// sysfs tree (in a temporary folder, laid out as the kernel lays it out), the sample and the
// labels. The loop and the stick are simulated; the dial-up service is the real one.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/form1.h"
#include "platform/linux/ppp_dialup.h"
#include "platform/sim/sim_loop.h"
#include "platform/sim/sim_registry.h"
#include "platform/sim/sim_serial.h"

namespace {

using namespace korvelin;
namespace fs = std::filesystem;

// ppp0 (index 7) of the pppd with pid 4242.
constexpr ConnectionHandle kLink = (ConnectionHandle{7} << 32) | 4242;

void write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

struct LinkUp {
    LinkUp() {
        std::string pattern = (fs::temp_directory_path() / "korvelin-bench-XXXXXX").string();
        root = ::mkdtemp(pattern.data());
        // A machine with a loopback, an Ethernet card and the stick's link.
        const auto link = [this](const std::string& name, int type, int index, const char* flags) {
            const fs::path dir = root / "sys/class/net" / name;
            write(dir / "type", std::to_string(type) + "\n");
            write(dir / "ifindex", std::to_string(index) + "\n");
            write(dir / "flags", std::string(flags) + "\n");
            write(dir / "operstate", "unknown\n");
            write(dir / "statistics/tx_bytes", "123456789\n");
            write(dir / "statistics/rx_bytes", "987654321\n");
        };
        link("lo", 772, 1, "0x9");
        link("eth0", 1, 2, "0x1003");
        link("ppp0", 512, 7, "0x10d1");
        write(root / "run/ppp0.pid", "4242\n");
        PppDialUp::Paths paths;
        paths.sys = root / "sys";
        paths.run = root / "run";
        paths.phonebook = (root / "dialup.ini").string();
        paths.ports = (root / "ports").string();
        dialup = std::make_unique<PppDialUp>(registry, paths);
        platform.dialup = dialup.get();
        form = std::make_unique<TForm1>(platform);
        for (Timer* timer : form->timers())
            if (timer != &form->TimerStatus) timer->setEnabled(false);
        form->dispatcher.run(form->TimerStatus.onTimer); // starts following the link
    }
    ~LinkUp() {
        form.reset();
        std::error_code ec;
        fs::remove_all(root, ec);
    }

    fs::path root;
    sim::SimLoop loop;
    sim::SimSerialBus bus{loop};
    sim::SimSerialDevice serial{bus};
    sim::SimRegistry registry;
    std::unique_ptr<PppDialUp> dialup;
    Platform platform{loop, serial, nullptr, &registry};
    std::unique_ptr<TForm1> form;
};

// The budget of one status tick with a connection up is 100 microseconds.
void StatusTickWithPppLinkUp(benchmark::State& state) {
    LinkUp machine;
    TForm1& form = *machine.form;
    if (form.TrackedHandle != kLink) state.SkipWithError("the tick does not follow the link");
    // A second of virtual time ends on exactly one tick, which samples the link.
    for (auto _ : state) machine.loop.runFor(1000);
}
BENCHMARK(StatusTickWithPppLinkUp)->Unit(benchmark::kMicrosecond);

// Its parts: the listing of the interfaces, the followed link's state, its byte counters.
void EnumerateConnections(benchmark::State& state) {
    LinkUp machine;
    std::vector<ConnectionRecord> list;
    for (auto _ : state) machine.dialup->enumerateConnections(list, 8);
}
BENCHMARK(EnumerateConnections)->Unit(benchmark::kMicrosecond);
void ConnectionState(benchmark::State& state) {
    LinkUp machine;
    for (auto _ : state) benchmark::DoNotOptimize(machine.dialup->connectionState(kLink));
}
BENCHMARK(ConnectionState)->Unit(benchmark::kMicrosecond);
void RefreshStatistics(benchmark::State& state) {
    LinkUp machine;
    for (auto _ : state) machine.dialup->statistics().refresh();
}
BENCHMARK(RefreshStatistics)->Unit(benchmark::kMicrosecond);

} // namespace
