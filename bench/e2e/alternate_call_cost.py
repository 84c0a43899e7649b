#!/usr/bin/python3
"""Two builds' call cost side by side: the two-way audio call benchmark and
the 640x360 video call benchmark of a build before and a build after a
change, alternating round by round in one run, with the references of the
same run: opus-tools (printed by the audio benchmark), an aiortc participant
of the audio acceptance's anchor (the call acceptance benchmark, no loss) and
the aiortc pair of the video benchmark. Each round's figures per service, and
the least and greatest of each figure over the rounds, as a table.

  alternate_call_cost.py BEFORE_BUILD AFTER_BUILD [ROUNDS] [LOG_DIR]

The builds are build directories with the benchmarks built (Release,
KIV_BENCH=ON); the references run from the after build. Pin the run with
taskset for figures that other work does not move.
"""
import json
import os
import subprocess
import sys


def run(exe, log_dir, tag, bench_filter):
    out = os.path.join(log_dir, tag + ".json")
    with open(os.path.join(log_dir, tag + ".log"), "w") as log:
        try:
            subprocess.run([exe, "--benchmark_filter=" + bench_filter, "--benchmark_out=" + out,
                            "--benchmark_out_format=json"], stdout=log, stderr=subprocess.STDOUT)
        except OSError as error:
            print("%s: %s" % (tag, error), flush=True)
            return []
    try:
        with open(out) as f:
            runs = json.load(f)["benchmarks"]
    except (OSError, ValueError, KeyError):
        return []
    for run in runs:
        if run.get("error_occurred"):
            print("%s: %s" % (tag, run.get("error_message")), flush=True)
    return [r for r in runs if not r.get("error_occurred")]


def main():
    before, after = sys.argv[1], sys.argv[2]
    rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 3
    log_dir = sys.argv[4] if len(sys.argv) > 4 else "alternate_call_cost"
    os.makedirs(log_dir, exist_ok=True)
    audio = "bench/e2e/two_way_audio_call_benchmark"
    video = "bench/call_acceptance/video_call_benchmark"
    anchor = "bench/call_acceptance/call_acceptance_benchmark"
    figures = {}

    def note(key, value):
        figures.setdefault(key, []).append(value)
        print("  %-58s %8.2f" % (key, value), flush=True)

    for n in range(rounds):
        print("round %d" % (n + 1), flush=True)
        for label, build in (("before", before), ("after", after)):
            for r in run(os.path.join(build, audio), log_dir, "%s_audio_%d" % (label, n),
                         "BM_TwoWayOpusCallServiceCpu"):
                for who in ("alice", "bob"):
                    for window in ("joined_idle", "opus_both_ways"):
                        note("%s %s service wake-ups/s %s" % (label, who, window),
                             r["%s_service_wakeups_per_second_%s" % (who, window)])
                        note("%s %s service CPU %% %s" % (label, who, window),
                             r["%s_service_cpu_percent_%s" % (who, window)])
                note("opus-tools CPU %% (%s run)" % label, r["opus_tools_cpu_percent_encode_decode_10s"])
        for r in run(os.path.join(after, anchor), log_dir, "aiortc_audio_%d" % n,
                     "BM_AiortcThroughTheForwardingStandIn/loss_percent:0/"):
            note("aiortc audio participant CPU %", r["cpu_percent_per_participant"])
        for label, build in (("before", before), ("after", after)):
            for r in run(os.path.join(build, video), log_dir, "%s_video_%d" % (label, n),
                         "BM_OursTwoWayVideoCall/width:640/"):
                note("%s 640x360 CPU %% per participant" % label, r["cpu_percent_per_participant"])
                note("%s 640x360 received fraction" % label, r["received_fraction"])
                for who in ("alice", "bob"):
                    key = "%s_service_wakeups_per_second" % who
                    if key in r:
                        note("%s 640x360 %s service wake-ups/s" % (label, who), r[key])
        for r in run(os.path.join(after, video), log_dir, "aiortc_video_%d" % n,
                     "BM_AiortcTwoWayVideoCall/width:640/"):
            note("aiortc 640x360 CPU % per participant", r["cpu_percent_per_participant"])
            note("aiortc 640x360 received fraction", r["received_fraction"])

    print("\n%-58s %8s %8s %s" % ("figure", "least", "greatest", "rounds"))
    for key, values in figures.items():
        print("%-58s %8.2f %8.2f %d" % (key, min(values), max(values), len(values)))


if __name__ == "__main__":
    main()
