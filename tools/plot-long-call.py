#!/usr/bin/python3
"""Plots the long call's samples (the table LongCallTest writes with
KIV_LONG_CALL_TABLE) as a PNG: one panel per figure (each service's resident
set, descriptors, threads and segments, then the pictures and audio blocks
each application received per interval) over the call's time. The curves
are drawn here; ffmpeg writes the picture and its labels.

  plot-long-call.py <samples.tsv> <plot.png>
"""
import shutil
import subprocess
import sys

import numpy as np

WIDTH, PANEL_HEIGHT, MARGIN_LEFT, MARGIN_TOP = 960, 150, 90, 30
FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
ALICE, BOB = (200, 40, 40), (40, 80, 200)
PANELS = [
    ("resident set (MiB)", "alice_rss_kib", "bob_rss_kib", 1 / 1024),
    ("open descriptors", "alice_fds", "bob_fds", 1),
    ("threads", "alice_threads", "bob_threads", 1),
    ("shared-memory segments", "alice_segments", "bob_segments", 1),
    ("pictures received per interval", "alice_saw_frames", "bob_saw_frames", 1),
    ("audio blocks received per interval", "alice_heard_blocks", "bob_heard_blocks", 1),
]


def read_table(path):
    with open(path) as table:
        lines = [line.rstrip("\n").split("\t") for line in table if line.strip()]
    header, rows = lines[0], lines[1:]
    return {name: np.array([float(row[i]) for row in rows]) for i, name in enumerate(header)}


def draw_line(image, xs, ys, color):
    for (x0, y0), (x1, y1) in zip(zip(xs, ys), zip(xs[1:], ys[1:])):
        steps = int(max(abs(x1 - x0), abs(y1 - y0))) + 1
        for t in np.linspace(0, 1, steps + 1):
            x, y = int(round(x0 + (x1 - x0) * t)), int(round(y0 + (y1 - y0) * t))
            image[max(y - 1, 0):y + 1, max(x - 1, 0):x + 1] = color


def plot(seconds, panels, title, out):
    """Draws `panels` (title, [(values, color)], legend) over `seconds` into
    the PNG `out`, one panel below the other; nothing without ffmpeg."""
    if shutil.which("ffmpeg") is None:
        print("no ffmpeg here: no plot")
        return
    height = MARGIN_TOP + PANEL_HEIGHT * len(panels) + 30
    image = np.full((height, WIDTH, 3), 255, dtype=np.uint8)
    labels = []
    plot_width = WIDTH - MARGIN_LEFT - 20
    span = max(seconds[-1], 1.0)
    for n, (panel_title, curves, legend) in enumerate(panels):
        title_top = MARGIN_TOP + n * PANEL_HEIGHT
        top = title_top + 18
        bottom = title_top + PANEL_HEIGHT - 30
        values = np.concatenate([curve for curve, _ in curves])
        low, high = values.min(), values.max()
        if high - low < 1e-9:
            low, high = low - 1, high + 1
        pad = (high - low) * 0.1
        low, high = low - pad, high + pad
        image[top:bottom + 1, MARGIN_LEFT] = 0
        image[bottom, MARGIN_LEFT:WIDTH - 20] = 0
        for curve, color in curves:
            xs = MARGIN_LEFT + seconds / span * plot_width
            ys = bottom - (curve - low) / (high - low) * (bottom - top)
            draw_line(image, list(xs), list(ys), color)
        labels.append((MARGIN_LEFT + 8, title_top, panel_title + "  (" + legend + ")"))
        labels.append((4, top, "%.1f" % high))
        labels.append((4, bottom - 14, "%.1f" % low))
        labels.append((WIDTH - 80, bottom + 4, "%.0f s" % span))
    labels.append((MARGIN_LEFT, 6, title))
    text = ",".join(
        "drawtext=fontfile=%s:fontsize=13:fontcolor=black:x=%d:y=%d:text='%s'"
        % (FONT, x, y, label.replace("'", "").replace(":", "\\:").replace("%", "\\%"))
        for x, y, label in labels)
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "rawvideo", "-pix_fmt", "rgb24", "-s",
                    "%dx%d" % (WIDTH, height), "-i", "-", "-vf", text, "-frames:v", "1", out],
                   input=image.tobytes(), check=True)
    print("plotted in " + out)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    table = read_table(sys.argv[1])
    panels = [(title, [(table[alice] * scale, ALICE), (table[bob] * scale, BOB)],
               "red alice, blue bob") for title, alice, bob, scale in PANELS]
    plot(table["t_s"], panels, "the long call, sampled every 10 s", sys.argv[2])


if __name__ == "__main__":
    main()
