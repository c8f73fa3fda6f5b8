#!/usr/bin/env python3
"""Fails when an #include in src/ points up the layers (docs/architecture.md).

The rules:
  - engine/ includes only engine/ (never a game folder, the store, easing or the top-level files);
  - an engine folder includes only its own files and folders of a lower rank in ENGINE_RANKS
    (folders of one rank stay apart), so no include circle can form between engine folders;
    an engine folder missing from the table is an error, so a new one is placed on purpose;
  - store/ and easing/ include only the engine and themselves.
Its own rules are checked first (self_test). An argument names another tree to check.
KNOWN lists includes that break a rule today, each with its reason; one that is no longer there
is an error too, so the list only shrinks. Exit status 0 when clean, 1 otherwise.
"""
import os
import re
import sys

ENGINE_RANKS = {
    "platform": 0,
    "routine": 1,
    "core": 2,
    "assets": 3,
    "audio": 4,
    "physics": 4,
    "render": 4,
    "ui": 5,
    "runtime": 6,
}
ENGINE_ONLY = ("store", "easing")

KNOWN = {}

INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]+"([^"]+)"', re.M)


def folder_of(path):
    """'engine/render/x.h' -> 'engine/render'; 'app/x.h' -> 'app'; 'main.cpp' -> ''."""
    parts = path.split("/")
    if parts[0] == "engine" and len(parts) > 2:
        return "engine/" + parts[1]
    return parts[0] if len(parts) > 1 else ""


def resolve(src_root, including, name):
    """The include as a path under src/, or None for a header from outside (a library)."""
    here = os.path.dirname(including)
    for candidate in (os.path.normpath(os.path.join(here, name)), os.path.normpath(name)):
        if os.path.isfile(os.path.join(src_root, candidate)):
            return candidate
    return None


def rule_broken(src_folder, dst_folder):
    """Why an include from src_folder into dst_folder breaks the layers, or None."""
    if src_folder == dst_folder:
        return None
    if src_folder.startswith("engine/"):
        if not dst_folder.startswith("engine/"):
            return "the engine includes nothing outside engine/ (game code, the store, easing)"
        a, b = src_folder[7:], dst_folder[7:]
        for f in (a, b):
            if f not in ENGINE_RANKS:
                return "engine/%s has no place in the layers (scripts/check-includes.py)" % f
        if ENGINE_RANKS[b] >= ENGINE_RANKS[a]:
            return "engine/%s (rank %d) may include only lower layers, not engine/%s (rank %d)" % (
                a, ENGINE_RANKS[a], b, ENGINE_RANKS[b])
        return None
    if src_folder in ENGINE_ONLY and not dst_folder.startswith("engine/"):
        return "%s/ includes only the engine" % src_folder
    return None


def self_test():
    """The rules on both sides of each line they draw; a broken rule must not pass silently."""
    cases = [
        ("engine/physics", "engine/core", False),
        ("engine/physics", "engine/physics", False),
        ("engine/core", "engine/physics", True),     # up
        ("engine/physics", "engine/render", True),   # sideways: one rank
        ("engine/ui", "engine/render", False),
        ("engine/render", "engine/ui", True),        # the other half of a circle
        ("engine/render", "engine/runtime", True),
        ("engine/runtime", "engine/render", False),
        ("engine/physics", "grip_play", True),       # engine into a game folder
        ("engine/render", "store", True),
        ("engine/ui", "easing", True),
        ("engine/physics", "", True),                # a top-level game file
        ("engine/newfolder", "engine/core", True),   # not placed in the layers
        ("store", "engine/platform", False),
        ("store", "app", True),
        ("easing", "engine/routine", False),
        ("easing", "fade", True),
        ("grip_play", "easing", False),
        ("app", "store", False),
    ]
    bad = [(a, b, want) for a, b, want in cases if (rule_broken(a, b) is not None) != want]
    for a, b, want in bad:
        print("self-test: %s -> %s should %s" % (a, b, "fail" if want else "pass"))
    return not bad


def main():
    if not self_test():
        return 1
    root = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    src_root = os.path.join(sys.argv[1] if len(sys.argv) > 1 else root, "src")
    files = includes = 0
    problems, known_seen = [], set()
    for dirpath, _, names in os.walk(src_root):
        for name in sorted(names):
            if not name.endswith((".h", ".cpp")):
                continue
            rel = os.path.relpath(os.path.join(dirpath, name), src_root)
            files += 1
            text = open(os.path.join(src_root, rel), encoding="utf-8").read()
            for m in INCLUDE.finditer(text):
                target = resolve(src_root, rel, m.group(1))
                if target is None:
                    continue
                includes += 1
                why = rule_broken(folder_of(rel), folder_of(target))
                if not why:
                    continue
                line = text.count("\n", 0, m.start()) + 1
                key = ("src/" + rel, target)
                if key in KNOWN:
                    known_seen.add(key)
                    print("known: src/%s:%d includes %s (%s)" % (rel, line, target, KNOWN[key]))
                else:
                    problems.append("src/%s:%d includes %s: %s" % (rel, line, target, why))
    for key in sorted(set(KNOWN) - known_seen):
        problems.append("%s no longer includes %s: take it off KNOWN" % key)
    for p in problems:
        print("error: " + p)
    print("includes: %d files, %d includes within src/, %d errors, %d known exceptions" % (
        files, includes, len(problems), len(known_seen)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
