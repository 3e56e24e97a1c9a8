// One tick of the connection status timer on the simulated machine with no modem plugged in:
// the handler as the dispatcher runs it, and the whole tick as the message loop delivers it
// (the loop's timer queue, the timer's own check, the dispatcher, the handler).
#include <benchmark/benchmark.h>

#include "app/form1.h"
#include "platform/sim/sim_loop.h"
#include "platform/sim/sim_serial.h"

namespace {

using namespace korvelin;

struct IdleMachine {
    IdleMachine() {
        // Only the status tick runs, so that the loop's ticks are its own.
        for (Timer* timer : form.timers())
            if (timer != &form.TimerStatus) timer->setEnabled(false);
    }

    sim::SimLoop loop;
    sim::SimSerialBus bus{loop};
    sim::SimSerialDevice serial{bus};
    Platform platform{loop, serial};
    TForm1 form{platform};
};

void StatusTickThroughDispatcher(benchmark::State& state) {
    IdleMachine machine;
    TForm1& form = machine.form;
    for (auto _ : state) form.dispatcher.run(form.TimerStatus.onTimer);
}
BENCHMARK(StatusTickThroughDispatcher);

void StatusTickFromTheLoop(benchmark::State& state) {
    IdleMachine machine;
    // The timer started with the form, so each interval of virtual time ends on exactly one tick.
    const int interval = machine.form.TimerStatus.interval();
    for (auto _ : state) machine.loop.runFor(interval);
}
BENCHMARK(StatusTickFromTheLoop);

} // namespace
