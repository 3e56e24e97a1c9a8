// The whole-process budgets, measured side by side in one run: korvelin (the real program, no
// modem present) against baseline_window, a bare Qt window with the same nine-page tab widget
// and tray icon. Each program runs as a child process, the two taking turns:
// - StartUpToFirstPaint: from the spawn to the child's report of its first painted window, and
//   the child's peak resident memory (from wait4);
// - IdleCpu: the CPU time a program takes while it sits idle, its status tick running.
// Both children run with throwaway XDG folders and HOME and no session bus, so the user's
// settings and secrets stay untouched.
// Needs a display: xvfb-run -a build/bench/process_budgets
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr auto kPaintTimeout = std::chrono::seconds(30);
constexpr auto kExitTimeout = std::chrono::seconds(10);
constexpr auto kIdleSettle = std::chrono::seconds(2);  // start-up done, first ticks past

// The idle window is short by default; KORVELIN_IDLE_SECONDS sets it (the budget is read over
// 60 s) and KORVELIN_IDLE_RUNS how many times each program sits idle. KORVELIN_START_RUNS sets
// how many starts of each program the start-up figures are the medians of.
int fromEnvironment(const char* name, int fallback) {
    const char* text = std::getenv(name);
    const int value = text ? std::atoi(text) : 0;
    return value > 0 ? value : fallback;
}
const std::chrono::seconds kIdleWindow{fromEnvironment("KORVELIN_IDLE_SECONDS", 3)};

struct Program {
    const char* label;
    const char* path;
};
constexpr Program kBaseline{"baseline", KORVELIN_BASELINE_WINDOW_PATH};
constexpr Program kKorvelin{"korvelin", KORVELIN_PROGRAM_PATH};

// Throwaway home, config, runtime, cache and data folders for the children.
class Sandbox {
public:
    Sandbox() {
        std::string pattern = (fs::temp_directory_path() / "korvelin-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        root_ = pattern;
        for (const char* sub : {"home", "config", "runtime", "cache", "data"}) {
            fs::create_directory(root_ / sub);
            chmod((root_ / sub).c_str(), 0700); // Qt refuses a runtime folder others can enter
        }
    }
    ~Sandbox() {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    Sandbox(const Sandbox&) = delete;
    Sandbox& operator=(const Sandbox&) = delete;

    // The parent's environment with the user's folders and session bus replaced by the sandbox's.
    std::vector<std::string> environment(bool exitAfterFirstPaint) const {
        const std::vector<std::pair<std::string, std::string>> own = {
            {"HOME", (root_ / "home").string()},
            {"XDG_CONFIG_HOME", (root_ / "config").string()},
            {"XDG_RUNTIME_DIR", (root_ / "runtime").string()},
            {"XDG_CACHE_HOME", (root_ / "cache").string()},
            {"XDG_DATA_HOME", (root_ / "data").string()},
            // A session bus that is not there: the children reach neither the user's secret
            // service nor one that the bus library would launch for them.
            {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (root_ / "no-session-bus").string()},
        };
        std::vector<std::string> env;
        for (char** entry = environ; *entry; ++entry) {
            const std::string line = *entry;
            const std::string name = line.substr(0, line.find('='));
            const bool replaced = std::any_of(own.begin(), own.end(), [&](const auto& o) { return o.first == name; });
            if (!replaced && name != "KORVELIN_EXIT_AFTER_FIRST_PAINT") env.push_back(line);
        }
        for (const auto& [name, value] : own) env.push_back(name + "=" + value);
        if (exitAfterFirstPaint) env.emplace_back("KORVELIN_EXIT_AFTER_FIRST_PAINT=1");
        return env;
    }

private:
    fs::path root_;
};

struct Child {
    pid_t pid = -1;
    int out = -1; // read end of the child's standard output, or -1
};

// Starts `program`; its standard output comes back through a pipe when `readOutput`, its
// standard error (Qt's warnings on a display without a tray host) is dropped.
Child spawn(const Program& program, const Sandbox& sandbox, bool exitAfterFirstPaint, bool readOutput) {
    std::vector<std::string> env = sandbox.environment(exitAfterFirstPaint);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string path = program.path;
    char* argv[] = {path.data(), nullptr};

    int pipeFds[2] = {-1, -1};
    if (readOutput && pipe2(pipeFds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (readOutput)
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

    Child child;
    const int failed = posix_spawn(&child.pid, path.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (readOutput) close(pipeFds[1]);
    if (failed != 0) {
        if (readOutput) close(pipeFds[0]);
        throw std::runtime_error(std::string("cannot start ") + path + ": " + std::strerror(failed));
    }
    child.out = readOutput ? pipeFds[0] : -1;
    return child;
}

// Reads the child's output until the line "painted"; the moment it arrived, or nothing when the
// child ended or stayed silent past the timeout.
std::optional<Clock::time_point> awaitFirstPaint(const Child& child) {
    const Clock::time_point deadline = Clock::now() + kPaintTimeout;
    std::string text;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return std::nullopt;
        pollfd p{child.out, POLLIN, 0};
        const int ready = poll(&p, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return std::nullopt;
        char buffer[256];
        const ssize_t n = read(child.out, buffer, sizeof buffer);
        if (n <= 0) return std::nullopt;
        text.append(buffer, static_cast<std::size_t>(n));
        if (text.find("painted\n") != std::string::npos) return Clock::now();
    }
}

// Waits for the child to end (killing it past the timeout) and returns its resource usage.
rusage reap(Child& child) {
    rusage usage{};
    int status = 0;
    const Clock::time_point deadline = Clock::now() + kExitTimeout;
    for (;;) {
        const pid_t done = wait4(child.pid, &status, WNOHANG, &usage);
        if (done == child.pid) break;
        if (done < 0 && errno != EINTR) throw std::runtime_error("wait4 failed");
        if (Clock::now() > deadline) {
            kill(child.pid, SIGKILL);
            wait4(child.pid, &status, 0, &usage);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (child.out >= 0) close(child.out);
    child = Child{};
    return usage;
}

double cpuSeconds(const rusage& usage) {
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// CPU time of every thread of a running process, in nanoseconds (the scheduler's own account,
// far finer than the clock ticks of /proc/<pid>/stat).
std::int64_t threadsCpuNs(pid_t pid) {
    std::int64_t total = 0;
    std::error_code error;
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        std::ifstream stat(task.path() / "schedstat");
        std::int64_t runNs = 0;
        if (stat >> runNs) total += runNs;
    }
    return total;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Runs `run` for the baseline and for korvelin, the one that goes first taking turns from one
// call to the next, so that neither always meets a cold or a warm machine. (baseline, korvelin).
template <class Run>
auto bothInTurns(bool& baselineFirst, Run run) {
    decltype(run(kBaseline)) base, own;
    if (baselineFirst) {
        base = run(kBaseline);
        own = run(kKorvelin);
    } else {
        own = run(kKorvelin);
        base = run(kBaseline);
    }
    baselineFirst = !baselineFirst;
    return std::pair(std::move(base), std::move(own));
}

struct StartUp {
    double seconds = 0;
    double peakRssKiB = 0;
};

std::optional<StartUp> startToFirstPaint(const Program& program, const Sandbox& sandbox) {
    const Clock::time_point start = Clock::now();
    Child child = spawn(program, sandbox, true, true);
    const std::optional<Clock::time_point> painted = awaitFirstPaint(child);
    if (!painted) kill(child.pid, SIGKILL);
    const rusage usage = reap(child);
    if (!painted) return std::nullopt;
    return StartUp{std::chrono::duration<double>(*painted - start).count(), static_cast<double>(usage.ru_maxrss)};
}

// Each iteration starts both programs, in turns that swap order, and times the real program;
// the counters are medians over the iterations.
void measureStartUp(benchmark::State& state) {
    Sandbox sandbox;
    // One untimed start each: fills the file cache and lets the program write its first settings.
    for (const Program& program : {kBaseline, kKorvelin}) {
        if (!startToFirstPaint(program, sandbox)) {
            state.SkipWithError((std::string(program.label) + " never reported a painted window").c_str());
            return;
        }
    }
    std::vector<double> baseTime, ownTime, baseRss, ownRss;
    bool baselineFirst = true;
    for (auto _ : state) {
        const auto [base, own] = bothInTurns(baselineFirst, [&](const Program& p) { return startToFirstPaint(p, sandbox); });
        if (!base || !own) {
            state.SkipWithError("a program never reported a painted window");
            return;
        }
        state.SetIterationTime(own->seconds);
        baseTime.push_back(base->seconds);
        ownTime.push_back(own->seconds);
        baseRss.push_back(base->peakRssKiB);
        ownRss.push_back(own->peakRssKiB);
    }
    state.counters["baseline_ms"] = median(baseTime) * 1e3;
    state.counters["korvelin_ms"] = median(ownTime) * 1e3;
    state.counters["time_ratio"] = median(ownTime) / median(baseTime);
    state.counters["baseline_peak_MiB"] = median(baseRss) / 1024;
    state.counters["korvelin_peak_MiB"] = median(ownRss) / 1024;
    state.counters["memory_ratio"] = median(ownRss) / median(baseRss);
}
// A measurement that cannot be made (a program missing, no display) ends the bench with its reason.
void reportingErrors(benchmark::State& state, void (*measure)(benchmark::State&)) {
    try {
        measure(state);
    } catch (const std::exception& error) {
        state.SkipWithError(error.what());
    }
}
void StartUpToFirstPaint(benchmark::State& state) { reportingErrors(state, measureStartUp); }
BENCHMARK(StartUpToFirstPaint)->Iterations(fromEnvironment("KORVELIN_START_RUNS", 10))->UseManualTime()->Unit(benchmark::kMillisecond);

struct Idle {
    double cpuPercent = 0;   // over the idle window
    double totalCpuMs = 0;   // the whole run, start-up and shutdown included (wait4)
};

std::optional<Idle> idleRun(const Program& program, const Sandbox& sandbox) {
    Child child = spawn(program, sandbox, false, false);
    std::this_thread::sleep_for(kIdleSettle);
    const std::int64_t before = threadsCpuNs(child.pid);
    const Clock::time_point from = Clock::now();
    std::this_thread::sleep_for(kIdleWindow);
    const std::int64_t after = threadsCpuNs(child.pid);
    const double wall = std::chrono::duration<double>(Clock::now() - from).count();
    siginfo_t ended{};
    const bool alive = waitid(P_PID, static_cast<id_t>(child.pid), &ended, WEXITED | WNOHANG | WNOWAIT) == 0 && ended.si_pid == 0;
    if (alive) kill(child.pid, SIGTERM); // the program's session end: it saves and quits
    const rusage usage = reap(child);
    if (!alive || before == 0) return std::nullopt;
    return Idle{static_cast<double>(after - before) / 1e9 / wall * 100, cpuSeconds(usage) * 1e3};
}

// Each iteration lets both programs sit idle in turn; the time shown is the real program's CPU
// time over the idle window.
void measureIdleCpu(benchmark::State& state) {
    Sandbox sandbox;
    std::vector<double> basePercent, ownPercent, baseTotal, ownTotal;
    bool baselineFirst = true;
    for (auto _ : state) {
        const auto [base, own] = bothInTurns(baselineFirst, [&](const Program& p) { return idleRun(p, sandbox); });
        if (!base || !own) {
            state.SkipWithError("a program ended before its idle window was over");
            return;
        }
        state.SetIterationTime(own->cpuPercent / 100 * std::chrono::duration<double>(kIdleWindow).count());
        basePercent.push_back(base->cpuPercent);
        ownPercent.push_back(own->cpuPercent);
        baseTotal.push_back(base->totalCpuMs);
        ownTotal.push_back(own->totalCpuMs);
    }
    state.counters["baseline_idle_cpu_pct"] = median(basePercent);
    state.counters["korvelin_idle_cpu_pct"] = median(ownPercent);
    state.counters["idle_cpu_pct_difference"] = median(ownPercent) - median(basePercent);
    state.counters["idle_seconds"] = static_cast<double>(kIdleWindow.count());
    state.counters["baseline_run_cpu_ms"] = median(baseTotal);
    state.counters["korvelin_run_cpu_ms"] = median(ownTotal);
}
void IdleCpu(benchmark::State& state) { reportingErrors(state, measureIdleCpu); }
BENCHMARK(IdleCpu)->Iterations(fromEnvironment("KORVELIN_IDLE_RUNS", 3))->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
