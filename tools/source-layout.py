#!/usr/bin/python3
"""Keeps docs/source-layout.md true to the tree, and the pages free of state words.

Every product directory holding a CMakeLists.txt (below PRODUCT_ROOTS) has
one row in the table between the two markers, and every row names such a
directory. --write adds the missing rows (described by the leading comment
of their CMakeLists.txt, to be edited by hand) and drops the stale ones,
keeping every other row as it stands.

The pages (README.md and docs/*.md) say what the code does. A word that
promises a change (STATE_WORDS: "yet", "for now", "when it lands", "not
built", ...) goes stale the day the change is made, so none may stand in
them, except in the README's limits section (LIMITS_HEADING to the next
heading), which is the one list of what is not done. A line that must keep
such a word (a measurement's own words, a quoted text of the code) carries
KEPT_MARKER. Every double-quoted text of the pages that says "not available
yet" must be one the code still gives: each of its pieces (split at "...")
is in a string literal of a product source, tests left out, so no page goes
on naming an answer the code no longer gives.

  source-layout.py [--check|--write] [<source root>]   (default --check, the tree holding this script)
  source-layout.py --self-test                         plants faults in a scratch tree
"""

import os
import re
import sys
import tempfile

PRODUCT_ROOTS = ("webrtc", "ua", "codec", "sound_effect")
PAGE = os.path.join("docs", "source-layout.md")
README = "README.md"
DOCS = "docs"
LIMITS_HEADING = "## What the system does not do"
KEPT_MARKER = "<!-- state word kept -->"
STATE_WORDS = re.compile(r"\b(yet|for now|when it lands|until [\w' ]+ lands?\b|not built|not there|"
                         r"to be described)\b", re.IGNORECASE)
BEGIN = "<!-- module table: tools/source-layout.py --write -->"
END = "<!-- end of module table -->"
ROW = re.compile(r"^\| `([^`]+)/` \| (.*) \|$")
NOT_AVAILABLE = "not available yet"
QUOTED = re.compile(r'"([^"]*)"')
LITERAL = re.compile(r'"((?:[^"\\\n]|\\.)*)"')
# Adjacent literals are one string to the compiler.
ADJACENT_LITERALS = re.compile(r'"\s*\n\s*"')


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


def product_literals(root):
    """The string literals of the product's sources (tests left out), one a line."""
    literals = []
    for top in PRODUCT_ROOTS:
        for directory, _, files in os.walk(os.path.join(root, top)):
            for name in sorted(files):
                if name.endswith((".cc", ".h")) and not name.endswith("_unittest.cc"):
                    text = open(os.path.join(directory, name), errors="replace").read()
                    literals += LITERAL.findall(ADJACENT_LITERALS.sub("", text))
    return "\n".join(literals)


def stale_answers(root, name, page_text):
    """The page's quoted "not available yet" texts that no product literal gives."""
    # A quotation may run across the page's line breaks.
    quoted = [" ".join(q.split()) for q in QUOTED.findall(page_text)]
    quoted = [q for q in quoted if NOT_AVAILABLE in q]
    if not quoted:
        return []
    literals = product_literals(root)
    faults = []
    for text in quoted:
        pieces = [p.strip() for p in text.split("...") if p.strip()]
        if not all(p in literals for p in pieces):
            faults.append(f'{name}: quotes "{text}", which no product source gives any more')
    return faults


def pages(root):
    """The pages a new user reads: the README and every page under docs/."""
    found = [README] if os.path.exists(os.path.join(root, README)) else []
    directory = os.path.join(root, DOCS)
    found += sorted(os.path.join(DOCS, name) for name in os.listdir(directory) if name.endswith(".md"))
    return found


def state_words(name, text):
    """The lines of a page holding a state word, outside the README's limits and unmarked."""
    faults = []
    in_limits = False
    for number, line in enumerate(text.splitlines(), 1):
        if line.startswith("## "):
            in_limits = name == README and line.startswith(LIMITS_HEADING)
        match = STATE_WORDS.search(line)
        if match and not in_limits and KEPT_MARKER not in line:
            faults.append(f"{name}:{number}: state word \"{match.group(0)}\": say what the code does "
                          f"(a line that must keep it ends with {KEPT_MARKER})")
    return faults


def check(root):
    page_text = open(os.path.join(root, PAGE)).read()
    _, rows, _ = split_page(page_text)
    directories = product_directories(root)
    faults = [f"{PAGE}: no row for {d}/ (run tools/source-layout.py --write, then describe it)"
              for d in directories if d not in rows]
    faults += [f"{PAGE}: a row for {d}/, which holds no module" for d in sorted(rows)
               if d not in directories]
    for name in pages(root):
        text = open(os.path.join(root, name)).read()
        faults += stale_answers(root, name, text) + state_words(name, text)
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
        for directory, comment in (("webrtc/kept", "# The kept module.\n"), ("webrtc/added", "# The added module.\n"),
                                   ("webrtc/bare", ""), ("test/beside", "# A test directory.\n")):
            os.makedirs(os.path.join(root, directory))
            with open(os.path.join(root, directory, "CMakeLists.txt"), "w") as f:
                f.write(comment + "kiv_module(NAME x)\n")
        # What the code still gives, split over two literals and a line; a
        # test's text does not count.
        with open(os.path.join(root, "webrtc/kept/kept.cc"), "w") as f:
            f.write('RTC_LOG(LS_ERROR) << "Kept sender not "\n    "available yet: " << n << " frames.";\n')
        with open(os.path.join(root, "webrtc/kept/kept_unittest.cc"), "w") as f:
            f.write('EXPECT_TRUE(log.Contains("the tested engine is not available yet"));\n')
        os.makedirs(os.path.join(root, "docs"))
        with open(os.path.join(root, PAGE), "w") as f:
            f.write(f"# Page\n{BEGIN}\n| `webrtc/kept/` | kept text |\n| `webrtc/bare/` | A bare module. |\n"
                    f"| `webrtc/gone/` | old |\n{END}\n"
                    f'It logs "Kept sender not available\nyet: ... frames." {KEPT_MARKER}\n'
                    f'and "the lost engine is not available yet" {KEPT_MARKER},\n'
                    'or "the tested engine is not available yet"; "other texts" pass, and so does\n'
                    "a yeti that lands on a table.\n")
        with open(os.path.join(root, DOCS, "other.md"), "w") as f:
            f.write("# Other\nThe sender is built.\nThe receiver is Not Built Yet.\n")
        with open(os.path.join(root, README), "w") as f:
            f.write("# Product\nIt sends audio; video for now stays home.\n"
                    f"{LIMITS_HEADING}\n- The sender is not there yet.\n"
                    "## Later\nThe tool said \"not ready yet\". " + KEPT_MARKER + "\n"
                    "The receiver, when it lands, decodes.\n")
        faults = check(root)
        expected = ["no row for webrtc/added/", "a row for webrtc/gone/",
                    'quotes "the lost engine is not available yet"',
                    'quotes "the tested engine is not available yet"',
                    f'{PAGE}:10: state word "yet"', f'{os.path.join(DOCS, "other.md")}:3: state word "Not Built"',
                    f'{README}:2: state word "for now"', f'{README}:7: state word "when it lands"']
        missing = [e for e in expected if not any(e in f for f in faults)]
        write(root)
        after = open(os.path.join(root, PAGE)).read()
        # --write keeps the described rows and gives the added one its
        # comment; what it cannot describe the check refuses.
        with open(os.path.join(root, "webrtc/bare/CMakeLists.txt"), "w") as f:
            f.write("kiv_module(NAME x)\n")
        bare = after.replace("| `webrtc/bare/` | A bare module. |\n", "")
        with open(os.path.join(root, PAGE), "w") as f:
            f.write(bare)
        write(root)
        undescribed = [f for f in check(root) if '"to be described"' in f]
        wrong = len(faults) != len(expected) or "kept text" not in after or \
            "| `webrtc/added/` | The added module. |" not in after or "gone" in after or \
            "| `webrtc/bare/` | A bare module. |" not in after or len(undescribed) != 1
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
