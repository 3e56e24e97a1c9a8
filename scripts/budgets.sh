#!/usr/bin/env bash
# Measures every budget and prints one table: the whole-process figures against the bare Qt
# window (start-up, peak memory, idle CPU over 60 s) and the Google Benchmark figures. Takes
# about four minutes; KORVELIN_IDLE_SECONDS shortens the idle reading. A row is one line of
# ROWS below; its benchmark program is built and run because a row names it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVELIN_WITH_QT=ON -DKORVELIN_WITH_BENCH=ON \
  "${launcher[@]}" >/dev/null
out=build/budgets
mkdir -p "$out"
export KORVELIN_IDLE_SECONDS=${KORVELIN_IDLE_SECONDS:-60} KORVELIN_IDLE_RUNS=${KORVELIN_IDLE_RUNS:-1}
# Start-up times vary from one start to the next on a busy machine: the median of many.
export KORVELIN_START_RUNS=${KORVELIN_START_RUNS:-30}

exec python3 - "$out" <<'PYTHON'
import json, os, subprocess, sys

out = sys.argv[1]
# label, bench program, benchmark, figure (a counter, or real_time), unit, limit (None: no budget
# set, the figure is shown), strict (the figure must stay below the limit, not reach it)
ROWS = [
    ("Start-up to first paint, x baseline", "process_budgets", "StartUpToFirstPaint", "time_ratio", "x", 1.10, False),
    ("Peak memory, x baseline", "process_budgets", "StartUpToFirstPaint", "memory_ratio", "x", 1.10, False),
    ("Idle CPU, status tick running", "process_budgets", "IdleCpu", "korvelin_idle_cpu_pct", "%", 0.05, True),
    ("One status tick", "status_tick_bench", "StatusTickFromTheLoop", "real_time", "us", 100, True),
    ("One status tick, a connection up", "status_tick_bench", "StatusTickWithAConnectionUp", "real_time", "us", 100, True),
    ("One status tick, a PPP link up", "ppp_status_tick_bench", "StatusTickWithPppLinkUp", "real_time", "us", 100, True),
    ("History's share of a status tick", "traffic_history_bench", "HistoryShareOfTheStatusTick", "real_time", "us", None, False),
    ("A year of history loaded", "traffic_history_bench", "LoadAYearOfHistory", "real_time", "ms", 10, True),
    ("CutReply, one reply", "cut_reply_bench", "CutTypicalReply", "real_time", "us", None, False),
    ("CutReply, 64 KiB buffer", "cut_reply_bench", "CutLargeBuffer", "real_time", "us", None, False),
    ("Ucs2HexToAnsi, longest USSD answer", "ucs2_bench", "Ucs2LongestUssdAnswer", "real_time", "us", None, False),
    ("Ucs2HexToAnsi, 64 KiB buffer", "ucs2_bench", "Ucs2LargeBuffer", "real_time", "us", None, False),
    ("FormatAmount, 12 figures", "amount_bench", "FormatAmountTickFigures", "real_time", "us", None, False),
    ("Settings file load", "registry_file_bench", "RegistryFileLoad", "real_time", "us", None, False),
    ("Settings file save (fsync)", "registry_file_bench", "RegistryFileSave", "real_time", "us", None, False),
    ("Pty byte to reply buffer, 95th pct", "pty_latency_bench", "PtyByteToReplyBuffer", "p95_ms", "ms", 10, False),
    ("Pty byte to reply buffer, max", "pty_latency_bench", "PtyByteToReplyBuffer", "max_ms", "ms", 10, False),
]
# What a row shows beside its figure: the baseline's own figures and the reading's length.
DETAILS = {
    "time_ratio": ("korvelin_ms", "baseline_ms", "{:.0f} ms vs {:.0f} ms"),
    "memory_ratio": ("korvelin_peak_MiB", "baseline_peak_MiB", "{:.1f} MiB vs {:.1f} MiB"),
    "korvelin_idle_cpu_pct": ("baseline_idle_cpu_pct", "idle_seconds", "baseline {:.3f} %, over {:.0f} s"),
    "p95_ms": ("median_ms", None, "median {:.1f} ms"),
}
UNITS = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}

programs = sorted({row[1] for row in ROWS})
subprocess.run(["cmake", "--build", "build", "-j%d" % os.cpu_count(), "--target"] + programs, check=True,
               stdout=subprocess.DEVNULL)
results = {}
for program in programs:
    path = os.path.join(out, program + ".json")
    command = ["build/bench/" + program, "--benchmark_format=json", "--benchmark_out=" + path]
    if program == "process_budgets" and not os.environ.get("DISPLAY"):
        command = ["xvfb-run", "-a", "-s", "-screen 0 1024x768x24"] + command
    print("running " + program, file=sys.stderr, flush=True)
    subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        with open(path) as f:
            for b in json.load(f)["benchmarks"]:
                results[(program, b["name"].split("/")[0])] = b
    except (OSError, ValueError):
        pass

print("%-38s %14s %10s  %-6s %s" % ("budget", "measured", "limit", "", "detail"))
missed = 0
for label, program, name, figure, unit, limit, strict in ROWS:
    b = results.get((program, name))
    if b is None or b.get("error_occurred"):
        why = b.get("error_message", "") if b else "not run"
        print("%-38s %14s %10s  %-6s %s" % (label, "-", limit if limit is not None else "", "ERROR", why))
        missed += limit is not None
        continue
    value = b[figure] if figure != "real_time" else b["real_time"] * UNITS[b["time_unit"]] / UNITS[unit]
    verdict = ""
    if limit is not None:
        ok = value < limit if strict else value <= limit
        verdict = "met" if ok else "MISSED"
        missed += not ok
    detail = ""
    if figure in DETAILS:
        first, second, text = DETAILS[figure]
        detail = text.format(*[b.get(k, 0) for k in (first, second) if k])
    shown = ("%.3f" if value < 1 else "%.2f") % value
    print("%-38s %11s %-2s %10s  %-6s %s" % (label, shown, unit, ("<" if strict else "<=") + str(limit) if limit is not None else "",
                                           verdict, detail))
sys.exit(1 if missed else 0)
PYTHON
