#!/usr/bin/env bash
# Runs the demo application against the freshly built engine library and core service.
set -euo pipefail
build=${1:-build}
demo="$build/examples/kiv_demo"
if [ ! -x "$demo" ]; then
  echo "demo: $demo is not built (make demo builds it)"
  exit 1
fi
exec "$demo" "${@:2}"
