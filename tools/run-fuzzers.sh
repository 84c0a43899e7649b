#!/usr/bin/env bash
# Builds the libFuzzer targets of a configured build directory and runs each for
# a short while; a crash fails.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build-fuzz}
seconds=${2:-20}
targets=$(ninja -C "$build" -t targets all | sed -n 's/^\([A-Za-z0-9_]*_fuzzer\): .*/\1/p' |
          grep -v '^cmake_' | sort -u)
if [ -z "$targets" ]; then
  echo "no fuzzers defined"
  exit 0
fi
# shellcheck disable=SC2086
ninja -C "$build" $targets
for t in $targets; do
  exe=$(find "$build" -type f -executable -name "$t" | head -n 1)
  echo "== $t for ${seconds}s"
  corpus=$(mktemp -d)
  # Seeds, when a source directory holds <target>_corpus/.
  seeds=$(find "$root/webrtc" "$root/ua" -type d -name "${t}_corpus" | head -n 1)
  if [ -n "$seeds" ]; then
    cp "$seeds"/* "$corpus"/
  fi
  "$exe" -max_total_time="$seconds" -print_final_stats=1 "$corpus"
  rm -rf "$corpus"
done
