#!/usr/bin/env bash
# Runs the fuzzers long: each for SECONDS_EACH seconds (default 3600), or until it has run RUNS
# inputs when RUNS is set, one after the other, over its seed corpus plus what earlier runs found
# (kept in build-sanitize/fuzz/corpus/). Findings are written to build-sanitize/fuzz/ as crash-*
# files, each worker's output to build-sanitize/fuzz/NAME.N.log.
#   scripts/fuzz.sh                    every fuzzer for an hour
#   SECONDS_EACH=600 scripts/fuzz.sh reg_text sysfs_view
#   RUNS=10000000 scripts/fuzz.sh      every fuzzer for ten million inputs
#   JOBS=2 RUNS=10000000 scripts/fuzz.sh sysfs_view
#                                      two processes on one shared corpus, five million each
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake --preset sanitize "${launcher[@]}" >/dev/null
cmake --build --preset sanitize -j"$(nproc)" --target fuzzers

seconds=${SECONDS_EACH:-3600}
names=("$@")
[ ${#names[@]} -eq 0 ] && names=($(cd fuzz && ls *_fuzz.cpp | sed 's/_fuzz.cpp//'))
status=0
for name in "${names[@]}"; do
  found=build-sanitize/fuzz/corpus/$name
  mkdir -p "$found"
  limit=(-max_total_time="$seconds")
  echo "== $name"
  start=$(date +%s)
  workers=${JOBS:-1}
  [ -n "${RUNS:-}" ] && limit=(-runs="$(( (RUNS + workers - 1) / workers ))")
  # Workers share the corpus folder: each takes up what the others find.
  for job in $(seq "$workers"); do
    build-sanitize/fuzz/${name}_fuzz "${limit[@]}" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix=build-sanitize/fuzz/ "$found" "fuzz/corpus/$name" > "build-sanitize/fuzz/$name.$job.log" 2>&1 &
  done
  for job in $(seq "$workers"); do
    wait -n || status=1
  done
  for job in $(seq "$workers"); do
    grep -E "stat::number_of_executed_units|stat::average_exec_per_sec|ERROR|SUMMARY|Test unit written" \
      "build-sanitize/fuzz/$name.$job.log" || :
  done
  echo "   $(( $(date +%s) - start )) s"
done
exit $status
