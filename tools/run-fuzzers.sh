#!/usr/bin/env bash
# Builds the libFuzzer targets of a configured build directory and runs each for
# a short while, as many at once as there are cores (FUZZ_JOBS): each fuzzer is
# one process on one core, so each still gets its full time. A crash fails; the
# others' final statistics are printed as they end, the failing fuzzers' output
# whole at the end, so that a log's tail shows what failed. An input running
# longer than FUZZ_INPUT_SECONDS (default 25) fails as a hang.
set -euo pipefail
build=${1:-build-fuzz}
seconds=${2:-20}
jobs=${FUZZ_JOBS:-$(nproc)}
input_seconds=${FUZZ_INPUT_SECONDS:-25}
targets=$(ninja -C "$build" -t targets all | sed -n 's/^\([A-Za-z0-9_]*_fuzzer\): .*/\1/p' |
          grep -v '^cmake_' | sort -u)
if [ -z "$targets" ]; then
  echo "no fuzzers defined"
  exit 0
fi
# shellcheck disable=SC2086
ninja -C "$build" $targets
fixtures=$(cd "$(dirname "$0")/../test/fixtures" && pwd)
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT

run_one() {
  local t=$1 exe corpus seeds status=0
  exe=$(find "$build" -type f -executable -name "$t" | head -n 1)
  corpus=$(mktemp -d)
  # A fuzzer named <name>_fuzzer starts from test/fixtures/<name>/ when that exists.
  seeds=$fixtures/${t%_fuzzer}
  [ -d "$seeds" ] || seeds=
  # shellcheck disable=SC2086
  "$exe" -max_total_time="$seconds" -timeout="$input_seconds" -print_final_stats=1 "$corpus" $seeds \
    >"$logs/$t" 2>&1 || status=$?
  rm -rf "$corpus"
  return $status
}

# Reports one finished fuzzer; returns its status.
report() {
  local t=$1 status=$2
  if [ "$status" -eq 0 ]; then
    echo "== $t for ${seconds}s: passed"
    grep '^stat::' "$logs/$t" || true
  else
    echo "== $t for ${seconds}s: FAILED (exit $status), its output follows at the end"
    failures+=("$t")
  fi
  return "$status"
}

declare -A name_of
failures=()
failed=0
running=0
finish_one() {
  local pid status=0
  wait -n -p pid || status=$?
  running=$((running - 1))
  report "${name_of[$pid]}" "$status" || failed=1
}
for t in $targets; do
  [ "$running" -lt "$jobs" ] || finish_one
  run_one "$t" &
  name_of[$!]=$t
  running=$((running + 1))
done
while [ "$running" -gt 0 ]; do
  finish_one
done
for t in "${failures[@]}"; do
  echo "== $t: output of the failed run"
  cat "$logs/$t"
done
[ "$failed" -eq 0 ] || echo "== fuzzers that failed: ${failures[*]}"
exit "$failed"
