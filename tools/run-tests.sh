#!/usr/bin/env bash
# Runs every test of a built tree (`make test`) in three lanes:
#  - the tests that measure in real time (label realtime, cmake's
#    kiv_run_alone), one after another at the normal priority;
#  - beside them, from the start, the modules' unit tests (label unit: in-process,
#    on fake clocks), JOBS at a time in the idle scheduling class
#    (tools/idle.sh), which runs only on what no normal-priority thread wants,
#    so that a call's pumps and codecs are never kept waiting for them; a
#    real-time run's calls leave most of the machine idle;
#  - then the multi-process tests under test/, JOBS at a time at the normal
#    priority: they start services and servers with deadlines of their own, too
#    tight for the idle class beside a call.
# Plain `ctest` keeps its own order: the real-time tests first, each alone
# (RUN_SERIAL), then the rest.
set -euo pipefail
build=${1:-build}
jobs=${2:-4}
here=$(cd "$(dirname "$0")" && pwd)
cd "$build"
common=(--output-on-failure --timeout 600)
unit_log=$(mktemp)
trap 'rm -f "$unit_log"' EXIT

"$here/idle.sh" ctest -L unit -j"$jobs" "${common[@]}" >"$unit_log" 2>&1 &
unit=$!
status=0
echo "== the real-time tests, one at a time (the unit tests run beside them; their log follows)"
ctest -L realtime "${common[@]}" || status=1
echo "== the multi-process tests, $jobs at a time"
ctest -LE 'realtime|unit' -j"$jobs" "${common[@]}" || status=1
wait "$unit" || status=1
echo "== the unit tests ($jobs at a time, in the idle class)"
cat "$unit_log"
exit $status
