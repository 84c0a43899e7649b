#!/usr/bin/env bash
# The demo: starts the forwarding media-server stand-in
# (test/fixtures/forwarding_standin.py) and the loopback room server
# (test/fixtures/room_server.py) in front of it on free ports, runs two demo
# participants, alice and bob, in one channel against it, prints each one's
# events with its name in front, shuts everything down and checks that no
# service process, frame queue or segment is left.
#
#   tools/run-demo.sh [<build dir> | <kiv_demo program>] [kiv_demo options ...]
#
# Both run the library's defaults (echo control, noise suppression and gain
# control on). Alice pushes 1000 Hz tone bursts, bob 600 Hz ones (300 ms on,
# 300 ms off, bob's half a burst later: both at once half of the time), both
# a moving 640x480 pattern at 15 fps; each prints once a second the
# frequency and level of what it hears of the other while that sounds and the size, rate, PSNR and delay of what it sees, and
# at its end writes a PNG of the last picture it saw of the other:
# /tmp/kiv_demo_alice_sees.png and /tmp/kiv_demo_bob_sees.png (KIV_DEMO_SNAPSHOTS
# names another directory). KIV_DEMO_WORK names a directory of the caller's
# for the run's files (the stand-in's, the room server's and each
# participant's output and its library and service logs), left in place for
# whoever looks into a failure; without it they go at the end. The options go to both
# participants (kiv_demo --help lists them); bob leaves first, so alice sees
# him go. KIV_DEMO_EXTRA_SECONDS keeps both that many seconds longer (a
# sanitized build takes seconds to start and publish).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
target=${1:-build}
if [ -d "$target" ]; then demo="$target/examples/kiv_demo"; else demo=$target; fi
if [ ! -x "$demo" ]; then
  echo "demo: $demo is not built (make demo builds it)"
  exit 1
fi
shift || true

if [ -n "${KIV_DEMO_WORK:-}" ]; then
  work=$KIV_DEMO_WORK
  mkdir -p "$work"
else
  work=$(mktemp -d /tmp/kiv_demo.XXXXXX)
fi
room_pid=
standin_pid=
finish() {
  # Closing its stdin ends the room server; a kill only if it hangs.
  if [ -n "$room_pid" ]; then
    [ -n "${ROOM[1]:-}" ] && eval "exec ${ROOM[1]}>&-"
    for _ in $(seq 50); do kill -0 "$room_pid" 2>/dev/null || break; sleep 0.1; done
    kill "$room_pid" 2>/dev/null || true
    wait "$room_pid" 2>/dev/null || true
  fi
  if [ -n "$standin_pid" ]; then
    kill "$standin_pid" 2>/dev/null || true
    wait "$standin_pid" 2>/dev/null || true
  fi
  [ -n "${KIV_DEMO_WORK:-}" ] || rm -rf "$work"
}
trap finish EXIT

# The stand-in carries each publication to its subscribers, as a media server would.
# Its output file exists before the first read: the background shell may not
# have opened it yet, and a failed read ends this script (set -e).
: >"$work/standin.out"
/usr/bin/python3 "$here/../test/fixtures/forwarding_standin.py" --listen 127.0.0.1:0 \
    >"$work/standin.out" 2>"$work/standin.err" &
standin_pid=$!
standin_port=
for _ in $(seq 200); do
  standin_port=$(sed -n 's/^ready \([0-9]*\)$/\1/p' "$work/standin.out")
  [ -n "$standin_port" ] || ! kill -0 "$standin_pid" 2>/dev/null && break
  sleep 0.1
done
if [ -z "$standin_port" ]; then
  echo "demo: the forwarding stand-in did not start"
  cat "$work/standin.err"
  exit 1
fi

coproc ROOM { exec /usr/bin/python3 "$here/../test/fixtures/room_server.py" --hold 1 \
    --standin "127.0.0.1:$standin_port" --standin-forwards 2>"$work/room.err"; }
room_pid=$ROOM_PID
if ! read -r -t 10 word port <&"${ROOM[0]}" || [ "$word" != PORT ]; then
  echo "demo: the room server did not start"
  cat "$work/room.err"
  exit 1
fi
server="http://127.0.0.1:$port"
echo "demo: room server on $server, forwarding stand-in on 127.0.0.1:$standin_port;" \
  "alice and bob join channel kiv-demo"

# One participant: its full output in a file, its own lines (all of them time
# stamped) on the terminal behind its name.
participant() {
  local name=$1 duration=$2
  shift 2
  mkdir -p "$work/$name"
  : >"$work/$name.out"  # there before tail looks for it
  "$demo" --gslb "$server" --channel kiv-demo --user "$name" --duration "$duration" \
      --log-path "$work/$name" --snapshot "${KIV_DEMO_SNAPSHOTS:-/tmp}/kiv_demo_${name}_sees.png" \
      "$@" >"$work/$name.out" 2>&1 &
  local pid=$!
  tail -n +1 -f --pid="$pid" "$work/$name.out" | grep --line-buffered '^\[' | sed -u "s/^/$name /" &
  local code=0
  wait "$pid" || code=$?
  wait  # the printing pipeline ends with the demo
  return $code
}

status=0
extra=${KIV_DEMO_EXTRA_SECONDS:-0}
participant alice $((6 + extra)) --tone-hz 1000 "$@" & alice=$!
participant bob $((4 + extra)) --tone-hz 600 --burst-offset-ms 150 "$@" & bob=$!
wait "$alice" || status=1
wait "$bob" || status=1

# The services the two started must be gone with everything they mapped.
left=
for name in alice bob; do
  service=$(sed -n 's/.*create a progress and pid is \([0-9]*\).*/\1/p' "$work/$name.out" | head -1)
  [ -n "$service" ] || continue
  if kill -0 "$service" 2>/dev/null; then left="$left process $service;"; fi
  for file in /dev/shm/*_"$service"; do [ -e "$file" ] && left="$left $file;"; done
  if ipcs -m -p | awk -v pid="$service" '$3 == pid {found = 1} END {exit !found}'; then
    left="$left segment of $service;"
  fi
done
if [ -n "$left" ]; then
  echo "demo: left behind:$left"
  status=1
else
  echo "demo: both participants ended; nothing left behind"
fi
exit $status
