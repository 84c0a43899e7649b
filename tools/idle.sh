#!/usr/bin/env bash
# Runs a command in the idle scheduling class (SCHED_IDLE): it and its children
# get only the CPU time no normal-priority thread wants. At nice 19 where the
# class cannot be had.
if chrt --idle 0 true 2>/dev/null; then
  exec chrt --idle 0 "$@"
fi
exec nice -n 19 "$@"
