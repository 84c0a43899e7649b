#!/usr/bin/env bash
# Runs every test of a built tree (`make test`):
#  - first the multi-process tests under test/, JOBS at a time: they start
#    services and servers with deadlines of their own;
#  - then the tests that measure in real time (label realtime, cmake's
#    kiv_run_alone), one after another at the normal priority, and beside
#    them the modules' unit tests (label unit: in-process, on fake clocks),
#    JOBS at a time at nice 19. A real-time run's calls leave most of the
#    machine idle, and at nice 19 the unit tests take what they leave without
#    keeping the calls' pumps and codecs waiting (on two cores the real-time
#    runs alone were some 35 of a 47-minute test run).
# Plain `ctest` keeps its own order: the real-time tests first, each alone
# (RUN_SERIAL), then the rest.
set -euo pipefail
build=${1:-build}
jobs=${2:-4}
cd "$build"
common=(--output-on-failure --timeout 600)
unit_log=$(mktemp)
trap 'rm -f "$unit_log"' EXIT

status=0
echo "== the multi-process tests, $jobs at a time"
ctest -LE 'realtime|unit' -j"$jobs" "${common[@]}" || status=1
nice -n 19 ctest -L unit -j"$jobs" "${common[@]}" >"$unit_log" 2>&1 &
unit=$!
echo "== the real-time tests, one at a time (the unit tests run beside them; their log follows)"
ctest -L realtime "${common[@]}" || status=1
wait "$unit" || status=1
echo "== the unit tests ($jobs at a time, at nice 19)"
cat "$unit_log"
exit $status
