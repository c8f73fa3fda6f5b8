#!/usr/bin/env python3
"""Fails when code that can feed a physics step calls the C library's transcendental functions
(sin, cos, atan2, exp, pow, fmod, ...) instead of the game's own (src/engine/maths): each
platform's C library rounds its own way, and the desktop and the browser builds would simulate
apart (docs/architecture.md, "The same climb in every build").

Drawing, sound and easing curves never feed back into a step and may keep <cmath>: the folders
and files in DRAWING. An argument names another tree to check (the tests give it a small one).
Exit status 0 when clean, 1 otherwise."""
import os
import re
import sys

DRAWING = (
    "engine/render/",
    "engine/audio/",
    "engine/maths/",
    "easing/",
    "engine/ui/canvas_paint.cpp",
    "app/heart_look.cpp",
)
CALL = re.compile(
    r"(?<![\w.>:])(?:std::|::)?(sin|cos|tan|asin|acos|atan|atan2|sinh|cosh|tanh|asinh|acosh|atanh|"
    r"exp|exp2|expm1|log|log2|log10|log1p|pow|hypot|cbrt|fmod|remainder|erf|erfc|lgamma|tgamma)f?\s*\(")


def violations(src):
    for folder, _, files in sorted(os.walk(src)):
        for name in sorted(files):
            if not name.endswith((".h", ".cpp")):
                continue
            path = os.path.join(folder, name)
            rel = os.path.relpath(path, src).replace(os.sep, "/")
            if rel.startswith(DRAWING):
                continue
            with open(path, encoding="utf-8") as f:
                for number, line in enumerate(f, 1):
                    code = line.split("//", 1)[0]
                    for m in CALL.finditer(code):
                        yield f"src/{rel}:{number} calls {m.group(0).rstrip('( ')}: use hh::maths::{m.group(1)}"


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    found = list(violations(os.path.join(root, "src")))
    for v in found:
        print(v)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
