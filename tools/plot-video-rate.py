#!/usr/bin/python3
"""Plots the video rate benchmark's seconds (the table video_rate_benchmark
writes with KIV_VIDEO_RATE_TABLE) as a PNG: the camera encoder's target and
the sent rate at the stand-in, the profile's pictures the viewer did not get
and the size steps, each second of the clean call (red) and the 10 % loss
call (blue), ours beside the aiortc pair's sent rate (light red and light
blue). The drawing is plot-long-call.py's.

  plot-video-rate.py <seconds.tsv> <plot.png>
"""
import importlib.util
import os
import sys

import numpy as np

spec = importlib.util.spec_from_file_location(
    "plot_long_call", os.path.join(os.path.dirname(os.path.abspath(__file__)), "plot-long-call.py"))
plot_long_call = importlib.util.module_from_spec(spec)
spec.loader.exec_module(plot_long_call)

CLEAN, LOSSY = plot_long_call.ALICE, plot_long_call.BOB
AIORTC_CLEAN, AIORTC_LOSSY = (240, 160, 160), (150, 180, 240)
PANELS = [
    ("camera encoder target (kbit/s, mean of the two ways)", "target_kbps"),
    ("profile pictures not seen per second (mean of the two ways)", "missing"),
    ("size steps per second (both senders)", "size_steps"),
]


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    table = plot_long_call.read_table(sys.argv[1])
    ours = table["aiortc"] == 0
    clean, lossy = ours & (table["loss"] == 0), ours & (table["loss"] > 0)
    aiortc_clean, aiortc_lossy = ~ours & (table["loss"] == 0), ~ours & (table["loss"] > 0)
    sent = ("sent to the stand-in (kbit/s, one way's mean)",
            [(table["sent_kbps"][rows], color) for rows, color in
             ((clean, CLEAN), (lossy, LOSSY), (aiortc_clean, AIORTC_CLEAN),
              (aiortc_lossy, AIORTC_LOSSY))],
            "ours red clean, blue 10 percent loss; aiortc light")
    panels = [(title, [(table[column][clean], CLEAN), (table[column][lossy], LOSSY)],
               "red clean, blue 10 percent loss") for title, column in PANELS]
    plot_long_call.plot(table["t_s"][clean], [panels[0], sent] + panels[1:],
                        "the video sender at the defaults, each second from the first picture",
                        sys.argv[2])


if __name__ == "__main__":
    main()
