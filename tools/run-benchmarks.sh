#!/usr/bin/env bash
# Runs every benchmark executable of a build directory; figures are printed, not asserted.
set -euo pipefail
build=${1:-build-bench}
found=0
while IFS= read -r exe; do
  found=1
  echo "== $(basename "$exe")"
  "$exe" --benchmark_min_time=0.2
done < <(find "$build/bench" -type f -executable -name '*_benchmark' 2>/dev/null | sort)
[ "$found" = 1 ] || echo "no benchmarks built"
