"""The command line that every table generator in tools/ shares: render the
tables from a data directory to stdout, or --check a committed output against
a fresh rendering (exit 1 when they differ, 77, a skip, when the data files
are not present)."""
import argparse
import os
import sys


def run(render, what, env_name, default_data):
    parser = argparse.ArgumentParser()
    parser.add_argument("--data", default=os.environ.get(env_name, default_data))
    parser.add_argument("--check")
    args = parser.parse_args()
    if not os.path.isdir(args.data):
        if args.check:
            print("no %s table files at %s: nothing to compare" % (what, args.data))
            return 77
        raise SystemExit("no %s table files at %s" % (what, args.data))
    text = render(args.data)
    if args.check:
        with open(args.check) as f:
            if f.read() != text:
                print("%s differs from the tables in %s; regenerate it" % (args.check, args.data))
                return 1
        print("%s matches %s" % (args.check, args.data))
        return 0
    sys.stdout.write(text)
    return 0
