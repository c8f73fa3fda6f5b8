#!/usr/bin/env python3
"""Fails when an #include points up or sideways through the layers (docs/architecture.md).

Every folder under src/ has a rank in RANKS, lowest first: the engine's folders, then the store
and easing, the fade, the app, the play modes, and the top-level files (game_registry, main). A
file includes only its own folder and folders of a lower rank; folders of one rank stay apart,
so no include circle can form. A folder missing from the table is an error, so a new one is
placed on purpose.

Tests, benchmarks, fuzz targets and tools are checked too. A test in tests/<folder>/ has that folder's rank
(tests/engine/ the whole engine's); a benchmark has the rank BENCH_LAYERS gives it. Headers
under tests/ and bench/ (fixtures, harnesses) are looked through: what they include counts as
included by each test that includes them. A test of the app or a mode may also include
game_registry.h, since the game's real scenes name components of every mode. A fuzz target or a
tool has the layer HARNESS_LAYERS gives its file: the layer of what it is built against.

Both quoted and angle-bracket includes are read: an include of one of our headers in angle
brackets is checked as a quoted one is; one that names no file of ours is a library's.

Its own rules are checked first (self_test). An argument names another tree to check.
KNOWN lists includes that break a rule today, each with its reason; one that is no longer there
is an error too, so the list only shrinks (an empty list is the goal). Exit status 0 when clean,
1 otherwise.
"""
import os
import re
import sys

TOP = ""  # src/game_registry.*, src/main.cpp
RANKS = {
    "engine/platform": 0,
    "engine/maths": 0,
    "engine/routine": 1,
    "engine/core": 2,
    "engine/assets": 3,
    "engine/audio": 4,
    "engine/physics": 4,
    "engine/render": 4,
    "engine/ui": 5,
    "engine/runtime": 6,
    "store": 7,
    "easing": 7,
    "fade": 8,
    "app": 9,
    "grip_play": 10,
    "jump_play": 10,
    "daily": 11,  # plays grip levels of its own making
    TOP: 12,
}
ENGINE_TOP = "engine/runtime"  # the rank of tests/engine/: the whole engine
GAME_REGISTRATION = "game_registry.h"

# bench/<name>_bench.cpp -> the layer it measures, so the layer whose headers it may include.
BENCH_LAYERS = {
    "audio": "engine/audio",
    "physics": "engine/physics",
    "maths": "engine/maths",
    "easing": "easing",
    "store": "store",
    "codec": "store",
    "bullet_scene": "engine/physics",  # Bullet alone, no World: what the engine is held against
    "grip_play": "grip_play",
    "jump_play": "jump_play",
    "daily": "daily",
    "engine": TOP,  # times the game's own start-up on its real title scene
    "render": TOP,  # draws the game's real levels, saved level and all
    "start": TOP,  # starts the game program itself
}

# tests/<folder>/ that is no layer's own -> the layer whose headers it may include.
TEST_LAYERS = {
    "steady_frame": TOP,  # counts the allocations of both modes' frames, in a program of its own
}

# fuzz/ and tools/: each file the layer of the library it links, so what it may include.
HARNESS_LAYERS = {
    "fuzz/replay_fuzz.cpp": ENGINE_TOP,
    "fuzz/scene_fuzz.cpp": TOP,  # the game's real scenes, every mode's components
    "fuzz/store_fuzz.cpp": "store",
    "tools/handhold_save.cpp": "app",  # finds the saves under the game's name (app/app_info.h)
}

KNOWN = {}

# Library headers the game's code does without: the C++ streams bring the locales' code with
# them, some 20 kB of the browser's download (brotli); text is split and numbers read by hand.
REFUSED_LIBRARIES = {"sstream", "iostream", "istream", "ostream", "fstream", "iomanip", "locale",
                     "regex"}


def library_refused(name):
    return name in REFUSED_LIBRARIES


INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]*(?:"([^"]+)"|<([^>]+)>)', re.M)
SOURCE_ENDINGS = (".h", ".cpp", ".inc")


def folder_of(path):
    """'engine/render/x.h' -> 'engine/render'; 'app/x.h' -> 'app'; 'main.cpp' -> ''."""
    parts = path.split("/")
    if parts[0] == "engine" and len(parts) > 2:
        return "engine/" + parts[1]
    return parts[0] if len(parts) > 1 else TOP


def shown(folder):
    return folder + "/" if folder else "the top-level game files"


def rule_broken(src_folder, dst_folder):
    """Why an include from src_folder into dst_folder breaks the layers, or None."""
    if src_folder == dst_folder:
        return None
    for f in (src_folder, dst_folder):
        if f not in RANKS:
            return "%s has no place in the layers (scripts/check-includes.py)" % shown(f)
    a, b = RANKS[src_folder], RANKS[dst_folder]
    if b < a:
        return None
    if src_folder.startswith("engine/") and not dst_folder.startswith("engine/"):
        return "the engine includes nothing outside engine/, not %s" % shown(dst_folder)
    if b == a:
        return "%s and %s are one rank (%d) and stay apart" % (shown(src_folder), shown(dst_folder), a)
    return "%s (rank %d) may include only lower layers, not %s (rank %d)" % (
        shown(src_folder), a, shown(dst_folder), b)


def test_rule_broken(layer, target):
    """Why a test or benchmark of `layer` may not include src/`target`, or None."""
    if target == GAME_REGISTRATION and layer in RANKS and RANKS[layer] >= RANKS["app"]:
        return None
    return rule_broken(layer, folder_of(target))


def test_layer(tests_rel):
    """The layer of a file under tests/: its folder's, tests/engine/ the whole engine's."""
    first = tests_rel.split("/")[0]
    return ENGINE_TOP if first == "engine" else TEST_LAYERS.get(first, first)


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
        ("engine/physics", TOP, True),               # a top-level game file
        ("engine/newfolder", "engine/core", True),   # not placed in the layers
        ("store", "engine/platform", False),
        ("store", "app", True),
        ("store", "easing", True),
        ("easing", "engine/routine", False),
        ("easing", "fade", True),
        ("fade", "easing", False),
        ("fade", "app", True),
        ("app", "fade", False),
        ("app", "store", False),
        ("app", "grip_play", True),                  # app below the modes
        ("app", TOP, True),                          # the title_menu -> game_registry loop
        ("grip_play", "app", False),
        ("grip_play", "easing", False),
        ("grip_play", "jump_play", True),            # modes stay apart
        ("jump_play", "grip_play", True),
        ("jump_play", "fade", False),
        ("newmode", "app", True),
        (TOP, "grip_play", False),
        (TOP, "engine/runtime", False),
    ]
    bad = [(a, b, want) for a, b, want in cases if (rule_broken(a, b) is not None) != want]
    test_cases = [
        (ENGINE_TOP, "engine/physics/physics.h", False),
        (ENGINE_TOP, "app/sounds.h", True),
        (ENGINE_TOP, GAME_REGISTRATION, True),
        ("fade", GAME_REGISTRATION, True),
        ("app", GAME_REGISTRATION, False),
        ("grip_play", GAME_REGISTRATION, False),
        ("grip_play", "jump_play/rock.h", True),
        ("jump_play", "app/sounds.h", False),
        ("app", "grip_play/constants.h", True),
        ("store", "app/scene_loader.h", True),
        ("grip_play", "main.cpp", True),
    ]
    bad += [(a, b, want) for a, b, want in test_cases if (test_rule_broken(a, b) is not None) != want]
    library_cases = [("sstream", True), ("iostream", True), ("string_view", False), ("charconv", False)]
    bad += [("src", "<%s>" % name, want) for name, want in library_cases if library_refused(name) != want]
    for a, b, want in bad:
        print("self-test: %s -> %s should %s" % (shown(a), b, "fail" if want else "pass"))
    return not bad


def includes_of(path):
    text = open(path, encoding="utf-8").read()
    for m in INCLUDE.finditer(text):
        yield m.group(1) or m.group(2), text.count("\n", 0, m.start()) + 1


def resolve(roots, including_dir, name):
    """(root, path under it) of an include: beside the file first, then each root in turn;
    None for a header from outside (a library)."""
    for root in roots:
        if including_dir.startswith(root + os.sep):
            candidate = os.path.normpath(os.path.join(including_dir, name))
            if os.path.isfile(candidate):
                return root, os.path.relpath(candidate, root)
    for root in roots:
        candidate = os.path.normpath(os.path.join(root, name))
        if os.path.isfile(candidate):
            return root, os.path.relpath(candidate, root)
    return None


def source_files(root):
    """C++ files under root; not the tests' data (sample trees, saves) or the web test's packages."""
    for dirpath, dirs, names in os.walk(root):
        dirs[:] = sorted(d for d in dirs
                         if d != "node_modules" and not (d == "data" and os.path.basename(root) == "tests"
                                                         and dirpath == root))
        for name in sorted(names):
            if name.endswith(SOURCE_ENDINGS):
                yield os.path.join(dirpath, name)


def check_src(src_root, problems, known_seen):
    files = includes = 0
    for path in source_files(src_root):
        rel = os.path.relpath(path, src_root)
        files += 1
        for name, line in includes_of(path):
            found = resolve([src_root], os.path.dirname(path), name)
            if found is None:
                if library_refused(name):
                    problems.append("src/%s:%d includes <%s>: no streams in the game's code (the "
                                    "browser would download the C++ locales)" % (rel, line, name))
                continue
            target = found[1]
            includes += 1
            why = rule_broken(folder_of(rel), folder_of(target))
            if not why:
                continue
            key = ("src/" + rel, target)
            if key in KNOWN:
                known_seen.add(key)
                print("known: src/%s:%d includes %s (%s)" % (rel, line, target, KNOWN[key]))
            else:
                problems.append("src/%s:%d includes %s: %s" % (rel, line, target, why))
    return files, includes


def check_harness(tree, kind, layer_of, problems):
    """Tests or benchmarks: each .cpp against its layer, looking through the headers beside them.
    A header's include that breaks the rule is reported once, naming one test that uses it."""
    src_root, tests_root = os.path.join(tree, "src"), os.path.join(tree, "tests")
    root = os.path.join(tree, kind)
    roots = [tests_root, os.path.join(tree, "bench"), src_root]
    files = 0
    through_header = {}  # (header:line, target, why) -> the tests that reach it
    for path in source_files(root):
        if not path.endswith(".cpp"):
            continue
        files += 1
        rel = os.path.relpath(path, tree)
        layer = layer_of(os.path.relpath(path, root))
        if layer not in RANKS:
            problems.append("%s has no layer (scripts/check-includes.py)" % rel)
            continue
        seen, todo = set(), [(path, "")]
        while todo:
            file, through = todo.pop()
            for name, line in includes_of(file):
                found = resolve(roots, os.path.dirname(file), name)
                if found is None:
                    continue
                found_root, target = found
                if found_root != src_root:
                    header = os.path.join(found_root, target)
                    if header not in seen:
                        seen.add(header)
                        todo.append((header, os.path.relpath(header, tree)))
                    continue
                why = test_rule_broken(layer, target)
                if why and through:
                    through_header.setdefault(("%s:%d" % (through, line), target, why), []).append(rel)
                elif why:
                    problems.append("%s:%d includes %s: %s" % (rel, line, target, why))
    for (where, target, why), users in sorted(through_header.items()):
        more = " and %d more" % (len(users) - 1) if len(users) > 1 else ""
        problems.append("%s includes %s, seen by %s%s: %s" % (where, target, users[0], more, why))
    return files


def bench_layer(bench_rel):
    name = os.path.basename(bench_rel)
    return BENCH_LAYERS.get(name[:-len("_bench.cpp")] if name.endswith("_bench.cpp") else name,
                            "bench/" + name)


def harness_layer(kind):
    return lambda rel: HARNESS_LAYERS.get(kind + "/" + rel, kind + "/" + rel)


def main():
    if not self_test():
        return 1
    here = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    tree = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else here)
    problems, known_seen = [], set()
    files, includes = check_src(os.path.join(tree, "src"), problems, known_seen)
    tests = check_harness(tree, "tests", test_layer, problems) \
        if os.path.isdir(os.path.join(tree, "tests")) else 0
    benches = check_harness(tree, "bench", bench_layer, problems) \
        if os.path.isdir(os.path.join(tree, "bench")) else 0
    harnesses = sum(check_harness(tree, kind, harness_layer(kind), problems)
                    for kind in ("fuzz", "tools") if os.path.isdir(os.path.join(tree, kind)))
    for key in sorted(set(KNOWN) - known_seen):
        problems.append("%s no longer includes %s: take it off KNOWN" % key)
    for p in problems:
        print("error: " + p)
    print("includes: %d files, %d includes within src/, %d tests, %d benchmarks, %d fuzz targets "
          "and tools, %d errors, %d known exceptions" % (
              files, includes, tests, benches, harnesses, len(problems), len(known_seen)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
