#!/usr/bin/env python3
"""Fails when a source file under src/ or tools/ is too long to read as one piece.

No file there is over MAX_LINES lines, and every file over INDEX_FROM lines opens with an index:
a comment of at least INDEX_LINES lines naming its sections, so a reader finds a part without
reading it all. KNOWN lists the files over a line today, each with its reason; one that has
come back under it is an error too, so the list only shrinks. An argument names another tree.
"""
import os
import sys

MAX_LINES = 600
INDEX_FROM = 300
INDEX_LINES = 2
FOLDERS = ("src", "tools")
ENDINGS = (".h", ".cpp", ".c", ".inc", ".py", ".sh", ".js")

KNOWN = {}


def opening_comment_lines(lines):
    """How many lines the file's opening comment (after a #! line) has."""
    n, in_doc = 0, False
    for line in lines:
        s = line.strip()
        if n == 0 and s.startswith("#!"):
            continue
        if in_doc:
            n += 1
            if '"""' in s:
                return n
            continue
        if s.startswith('"""'):
            n += 1
            if s.count('"""') >= 2 and len(s) > 3:
                return n
            in_doc = True
            continue
        if s.startswith("//") or (s.startswith("#") and not s.startswith("#include")
                                  and not s.startswith("#pragma")):
            n += 1
            continue
        return n
    return n


def problem(rel, lines):
    if len(lines) > MAX_LINES:
        return "%s has %d lines, over %d: split it" % (rel, len(lines), MAX_LINES)
    if len(lines) > INDEX_FROM and opening_comment_lines(lines) < INDEX_LINES:
        return "%s has %d lines and no index: open it with a comment naming its parts" % (
            rel, len(lines))
    return None


def self_test():
    long_plain = ["int x;\n"] * (INDEX_FROM + 1)
    indexed = ["// In this file:\n", "//   a  one\n", "//   b  two\n"] + long_plain
    doc = ["#!/usr/bin/env python3\n", '"""Does a thing.\n', "\n", "Parts: a, b.\n", '"""\n'] \
        + long_plain
    cases = [
        (["int x;\n"] * INDEX_FROM, False),
        (long_plain, True),
        (indexed, False),
        (doc, False),
        (indexed + ["int y;\n"] * (MAX_LINES - len(indexed)), False),
        (indexed + ["int y;\n"] * (MAX_LINES - len(indexed) + 1), True),
    ]
    bad = [i for i, (lines, want) in enumerate(cases) if (problem("x", lines) is not None) != want]
    for i in bad:
        print("self-test: case %d should %s" % (i, "fail" if cases[i][1] else "pass"))
    return not bad


def main():
    if not self_test():
        return 1
    here = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    tree = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else here)
    problems, files, seen = [], 0, set()
    for folder in FOLDERS:
        for dirpath, dirs, names in os.walk(os.path.join(tree, folder)):
            dirs.sort()
            for name in sorted(names):
                if not name.endswith(ENDINGS):
                    continue
                path = os.path.join(dirpath, name)
                rel = os.path.relpath(path, tree)
                files += 1
                with open(path, encoding="utf-8") as f:
                    why = problem(rel, f.readlines())
                if why and rel in KNOWN:
                    seen.add(rel)
                    print("known: %s (%s)" % (why, KNOWN[rel]))
                elif why:
                    problems.append(why)
    problems += ["%s is within the lines now: take it off KNOWN" % k for k in sorted(set(KNOWN) - seen)]
    for p in problems:
        print("error: " + p)
    print("file sizes: %d files, %d errors, %d known" % (files, len(problems), len(seen)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
