#!/usr/bin/env bash
# Runs the demo application against the freshly built engine library and core service.
set -euo pipefail
build=${1:-build}
demo="$build/examples/kiv_demo"
if [ ! -x "$demo" ]; then
  echo "demo: the demo application is not built yet (the engine library comes with a later change)"
  exit 0
fi
exec "$demo" "${@:2}"
