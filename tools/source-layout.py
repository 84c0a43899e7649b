#!/usr/bin/python3
"""Keeps the module table of docs/source-layout.md true to the tree.

Every product directory holding a CMakeLists.txt (below PRODUCT_ROOTS) has
one row in the table between the two markers, and every row names such a
directory. --write adds the missing rows (described by the leading comment
of their CMakeLists.txt, to be edited by hand) and drops the stale ones,
keeping every other row as it stands.

  source-layout.py [--check|--write] [<source root>]   (default --check, the tree holding this script)
  source-layout.py --self-test                         plants faults in a scratch tree
"""

import os
import re
import sys
import tempfile

PRODUCT_ROOTS = ("webrtc", "ua", "codec", "sound_effect")
PAGE = os.path.join("docs", "source-layout.md")
BEGIN = "<!-- module table: tools/source-layout.py --write -->"
END = "<!-- end of module table -->"
ROW = re.compile(r"^\| `([^`]+)/` \| (.*) \|$")


def product_directories(root):
    found = []
    for top in PRODUCT_ROOTS:
        for directory, _, files in os.walk(os.path.join(root, top)):
            if "CMakeLists.txt" in files:
                found.append(os.path.relpath(directory, root))
    return sorted(found)


def leading_comment(root, directory):
    lines = []
    for line in open(os.path.join(root, directory, "CMakeLists.txt")):
        if not line.startswith("#"):
            break
        lines.append(line.lstrip("#").strip())
    return " ".join(lines) or "(to be described)"


def split_page(text):
    if BEGIN not in text or END not in text:
        raise SystemExit(f"{PAGE}: the markers of the module table are missing")
    head, rest = text.split(BEGIN, 1)
    table, tail = rest.split(END, 1)
    rows = {}
    for line in table.splitlines():
        match = ROW.match(line)
        if match:
            rows[match.group(1)] = match.group(2)
    return head, rows, tail


def check(root):
    _, rows, _ = split_page(open(os.path.join(root, PAGE)).read())
    directories = product_directories(root)
    faults = [f"{PAGE}: no row for {d}/ (run tools/source-layout.py --write, then describe it)"
              for d in directories if d not in rows]
    faults += [f"{PAGE}: a row for {d}/, which holds no module" for d in sorted(rows)
               if d not in directories]
    return faults


def write(root):
    path = os.path.join(root, PAGE)
    head, rows, tail = split_page(open(path).read())
    lines = ["", "| Directory | What it holds |", "|---|---|"]
    for directory in product_directories(root):
        lines.append(f"| `{directory}/` | {rows.get(directory) or leading_comment(root, directory)} |")
    with open(path, "w") as f:
        f.write(head + BEGIN + "\n".join(lines) + "\n" + END + tail)


def self_test():
    with tempfile.TemporaryDirectory() as root:
        for directory in ("webrtc/kept", "webrtc/added", "test/beside"):
            os.makedirs(os.path.join(root, directory))
            with open(os.path.join(root, directory, "CMakeLists.txt"), "w") as f:
                f.write("# The added module.\nkiv_module(NAME x)\n")
        os.makedirs(os.path.join(root, "docs"))
        with open(os.path.join(root, PAGE), "w") as f:
            f.write(f"# Page\n{BEGIN}\n| `webrtc/kept/` | kept text |\n| `webrtc/gone/` | old |\n{END}\n")
        faults = check(root)
        expected = ["no row for webrtc/added/", "a row for webrtc/gone/"]
        missing = [e for e in expected if not any(e in f for f in faults)]
        write(root)
        after = open(os.path.join(root, PAGE)).read()
        wrong = len(faults) != 2 or check(root) or "kept text" not in after or \
            "| `webrtc/added/` | The added module. |" not in after or "gone" in after
    for line in missing:
        print("self-test: not reported:", line)
    if wrong:
        print("self-test: --write or the check went wrong:", faults)
    return 1 if missing or wrong else 0


def main():
    args = sys.argv[1:]
    if args == ["--self-test"]:
        return self_test()
    mode = args.pop(0) if args and args[0].startswith("--") else "--check"
    root = args[0] if args else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    if mode == "--write":
        write(root)
        return 0
    faults = check(root)
    for line in faults:
        print(line)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
