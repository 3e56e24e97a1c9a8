// One tick of the connection status timer on the simulated machine with no modem plugged in:
// the handler as the dispatcher runs it, and the whole tick as the message loop delivers it
// (the loop's timer queue, the timer's own check, the dispatcher, the handler). Then the tick
// with a connection up, against the idle one: enumeration, status query, the statistics
// sample and the traffic window's labels. Budget: under 100 microseconds.
#include <benchmark/benchmark.h>

#include "app/form1.h"
#include "platform/sim/sim_dialup.h"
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

// Another program's connection up and counting, the traffic window created, a balance to count
// down, as in a user's session.
struct ConnectedMachine : IdleMachine {
    ConnectedMachine() {
        platform.dialup = &dialup;
        platform.locale = &locale;
        form.CreateForm2();
        form.Edit5.setText("3");
        form.Edit7.setText("250,50");
        dialup.injectConnection("3G Modem", 6'000, 48'000);
        form.TimerStatusTimer(); // follows it from here
    }
    sim::SimDialUp dialup{loop};
    sim::SimLocale locale;
};

void StatusTickWithAConnectionUp(benchmark::State& state) {
    ConnectedMachine machine;
    TForm1& form = machine.form;
    for (auto _ : state) {
        // A second passes between two ticks: the virtual clock moves on without running the
        // timer, which costs an addition.
        machine.loop.sleep(1000);
        form.dispatcher.run(form.TimerStatus.onTimer);
    }
    if (form.Form2->Label3.text() == "0,000") state.SkipWithError("the tick sampled nothing");
}
BENCHMARK(StatusTickWithAConnectionUp);

} // namespace
