#!/bin/sh
# Fails when a file built for one instruction set defines a weak (inline or
# template) function: the linker keeps one copy of each, and the one it keeps
# may be the copy compiled for a later set than its callers run on. The
# archives must hold such files, or the check could not fail.
#   tools/check-isa-code-is-local.sh ARCHIVE...
set -eu
command -v readelf >/dev/null || { echo "readelf not installed"; exit 77; }
symbols=$(readelf -sW "$@" | awk '/^File:/ { member = $2 } $4 == "FUNC" { print member, $5, $8 }' |
          grep -E '_(mmx|sse2|sse3|ssse3|sse41|sse42|avx|avx2)\.cc\.o\) ' || true)
if [ -z "$symbols" ]; then
  echo "no instruction-set files in $*: nothing was checked"
  exit 1
fi
shared=$(printf '%s\n' "$symbols" | awk '$2 == "WEAK" { print $1, $3 }')
if [ -n "$shared" ]; then
  echo "weak functions in instruction-set files:"
  printf '%s\n' "$shared" | head -20
  exit 1
fi
echo "every instruction-set file keeps its own inline code"
