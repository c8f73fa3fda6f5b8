#!/usr/bin/env python3
"""Sends Bullet's transcendental functions (btSin, btCos, ... in LinearMath/btScalar.h) to the
game's own maths (src/engine/maths), so the desktop and the browser builds compute them alike
instead of each with its own C library. Edits the single-precision branch of the header in the
source tree given; fails when the header is not the one expected, rather than half-editing it."""
import re
import sys

FUNCTIONS = ["cos", "sin", "tan", "acos", "asin", "atan", "atan2", "exp", "log", "pow", "fmod"]
DECLARATIONS = (
    "\n// The game's own maths (handhold: src/engine/maths/maths.h), the same in every build.\n"
    "namespace hh { namespace maths {\n"
    + "".join(
        f"float {f}(float{', float' if f in ('atan2', 'pow', 'fmod') else ''});\n"
        for f in FUNCTIONS)
    + "} }\n")

path = sys.argv[1] + "/src/LinearMath/btScalar.h"
text = open(path, encoding="utf-8").read()
if "namespace hh { namespace maths" in text:
    sys.exit(0)
anchor = "#include <math.h>\n"
if text.count(anchor) != 1:
    sys.exit(f"{path}: expected one '#include <math.h>'")
text = text.replace(anchor, anchor + DECLARATIONS)
for f in FUNCTIONS:
    # Only the float branch calls the f-suffixed C functions.
    pattern = re.compile(r"\b" + f + r"f\(")
    found = len(pattern.findall(text))
    if found != 1:
        sys.exit(f"{path}: expected one call of {f}f, found {found}")
    text = pattern.sub(f"hh::maths::{f}(", text)
open(path, "w", encoding="utf-8").write(text)
