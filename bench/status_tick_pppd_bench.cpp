// One status tick with a PPP link up, through the Linux dial-up service: the link listed from
// a sysfs tree, its state, its byte counters read, the sample and the traffic window's labels.
// The tree is a copy in a temporary folder (the files a kernel link shows), so this runs on any
// machine; the real /sys answers from memory just as fast. Against it, the least reading a
// tick must do on that tree. Budget: under 100 microseconds.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/form1.h"
#include "platform/linux/ppp_dialup.h"
#include "platform/sim/sim_dialup.h"
#include "platform/sim/sim_loop.h"
#include "platform/sim/sim_registry.h"
#include "platform/sim/sim_serial.h"

namespace {

using namespace korvelin;
namespace fs = std::filesystem;

void write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

struct PppLinkMachine {
    PppLinkMachine() {
        std::string pattern = (fs::temp_directory_path() / "korvelin-bench-XXXXXX").string();
        root = ::mkdtemp(pattern.data()) ? fs::path(pattern) : fs::path();
        const fs::path ppp0 = root / "sys/class/net/ppp0";
        write(ppp0 / "type", "512\n");
        write(ppp0 / "ifindex", "12\n");
        write(ppp0 / "flags", "0x1091\n");
        write(ppp0 / "operstate", "unknown\n");
        write(ppp0 / "statistics/tx_bytes", "1500000\n");
        write(ppp0 / "statistics/rx_bytes", "48000000\n");
        write(root / "run/ppp0.pid", "4242\n");
        PppDialUp::Paths paths;
        paths.sys = root / "sys";
        paths.run = root / "run";
        paths.phonebook = (root / "dialup.ini").string();
        dialup = std::make_unique<PppDialUp>(registry, paths, [] { return std::int64_t{0}; },
                                             [](const std::string&) {});
        for (Timer* timer : form.timers()) timer->setEnabled(false);
        platform.dialup = dialup.get();
        platform.locale = &locale;
        form.CreateForm2();
        form.Edit5.setText("3");
        form.Edit7.setText("250,50");
        form.TimerStatusTimer(); // follows the link from here
    }
    ~PppLinkMachine() {
        std::error_code ec;
        if (!root.empty()) fs::remove_all(root, ec);
    }

    fs::path root;
    sim::SimLoop loop;
    sim::SimSerialBus bus{loop};
    sim::SimSerialDevice serial{bus};
    sim::SimRegistry registry;
    sim::SimLocale locale;
    std::unique_ptr<PppDialUp> dialup;
    Platform platform{loop, serial, nullptr, &registry};
    TForm1 form{platform};
};

void StatusTickWithAPppLinkUp(benchmark::State& state) {
    PppLinkMachine machine;
    TForm1& form = machine.form;
    for (auto _ : state) {
        machine.loop.sleep(1000);
        form.dispatcher.run(form.TimerStatus.onTimer);
    }
    if (!form.dialUpConnected() || form.Form2->Label3.text() == "0,000")
        state.SkipWithError("the tick did not sample the link");
}
BENCHMARK(StatusTickWithAPppLinkUp);

// The baseline: the least reading any tick must do on the same tree, without the program: the
// folder of interfaces listed once, the link's five files and its two counters read once each.
void ReadingTheLinkOnce(benchmark::State& state) {
    PppLinkMachine machine;
    const fs::path net = machine.root / "sys/class/net";
    const fs::path ppp0 = net / "ppp0";
    const fs::path files[] = {ppp0 / "type", ppp0 / "ifindex", ppp0 / "flags", ppp0 / "operstate",
                              machine.root / "run/ppp0.pid", ppp0 / "statistics/tx_bytes",
                              ppp0 / "statistics/rx_bytes"};
    char buffer[64];
    for (auto _ : state) {
        for (const fs::directory_entry& entry : fs::directory_iterator(net)) benchmark::DoNotOptimize(entry);
        for (const fs::path& file : files) {
            std::ifstream in(file);
            in.read(buffer, sizeof buffer);
            benchmark::DoNotOptimize(buffer);
        }
    }
}
BENCHMARK(ReadingTheLinkOnce);

} // namespace
