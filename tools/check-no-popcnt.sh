#!/bin/sh
# Disassembles the given libraries and fails when any instruction is POPCNT,
# which no CPU feature word tests (processors and VMs with SSE4.2 may lack
# it). The listing must hold SSE4.2 code, or the check could not fail.
#   tools/check-no-popcnt.sh LIBRARY...
set -eu
command -v objdump >/dev/null || { echo "objdump not installed"; exit 77; }
listing=$(objdump -d --no-show-raw-insn "$@")
if ! printf '%s\n' "$listing" | grep -Eq '\s(pcmpestri|pminuw|pminud)\s'; then
  echo "no SSE4 instructions in $*: nothing was checked"
  exit 1
fi
found=$(printf '%s\n' "$listing" | grep -Ew 'popcnt' || true)
if [ -n "$found" ]; then
  echo "POPCNT in the codec's code:"
  printf '%s\n' "$found" | head -20
  exit 1
fi
echo "no POPCNT in $*"
