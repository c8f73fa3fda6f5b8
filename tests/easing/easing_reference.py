#!/usr/bin/env python3
"""Writes easing_reference.inc: reference values for the easing curves.

The curves are evaluated here independently of the C++ code, in emulated IEEE single
precision: every +, -, *, / is done in double and rounded to float32 with struct (exact for
these operations, since double carries more than twice float's precision), and pow, sin, cos,
sqrt and exp2 are evaluated in double and rounded once to float32 (the correctly rounded
result). A C library's float functions may be one ulp off that, so every row that goes through
them also carries the least and greatest result reachable with each call one ulp either way
(all combinations), which the test accepts.

    python3 tests/easing/easing_reference.py > tests/easing/easing_reference.inc
"""

import itertools
import math
import struct


def f(x):
    """Round a Python float to the nearest float32."""
    if math.isnan(x) or math.isinf(x):
        return x
    try:
        return struct.unpack("<f", struct.pack("<f", x))[0]
    except OverflowError:
        return math.copysign(math.inf, x)


def add(a, b): return f(a + b)
def sub(a, b): return f(a - b)
def mul(a, b): return f(a * b)
def div(a, b):
    if b == 0:
        if a == 0 or math.isnan(a):
            return math.nan
        return math.copysign(math.inf, a) * math.copysign(1.0, b)
    return f(a / b)


lib_calls = 0
lib_plan = []  # per library call: 0, or +-1 ulp


def step(x, ulps):
    if ulps == 0 or math.isnan(x) or math.isinf(x):
        return x
    if x == 0:
        return math.copysign(1.401298464324817e-45, ulps)
    bits = struct.unpack("<i", struct.pack("<f", x))[0]
    bits += ulps if x > 0 else -ulps
    return struct.unpack("<f", struct.pack("<i", bits))[0]


def lib(fn, *args):
    global lib_calls
    offset = lib_plan[lib_calls] if lib_calls < len(lib_plan) else 0
    lib_calls += 1
    try:
        return step(f(fn(*args)), offset)
    except ValueError:
        return math.nan


def pow_(x, p): return lib(math.pow, x, p)
def sin_(x): return lib(math.sin, x)
def cos_(x): return lib(math.cos, x)
def sqrt_(x): return lib(math.sqrt, x)
def exp2_(x): return lib(lambda v: 2.0 ** v, x)


C = f  # a single-precision literal
PI2 = C(1.5707964)


def pow_in(p, t): return pow_(t, p)
def pow_out(p, t): return sub(1.0, pow_(sub(1.0, t), p))


def pow_in_out(p, t):
    u = add(t, t)
    if u < 1:
        return mul(pow_(u, p), 0.5)
    return add(1.0, mul(abs(pow_(sub(2.0, u), p)), -0.5))


def bounce_out(t):
    k = C(7.5625)
    if t < C(4 / 11):
        return mul(mul(t, k), t)
    if t < C(8 / 11):
        u = sub(t, C(6 / 11))
        return add(0.75, mul(u, mul(u, k)))
    if t < C(10 / 11):
        u = sub(t, C(9 / 11))
        return add(0.9375, mul(u, mul(u, k)))
    u = sub(t, C(21 / 22))
    return add(0.984375, mul(u, mul(u, k)))


def elastic_guard(t):
    r = mul(t, 1000000.0)
    if math.isnan(r) or math.isinf(r):
        return False
    rounded = round(r)  # Python rounds halves to even
    return rounded == 0 or rounded == 1000000


def back_in(t): return mul(mul(t, t), sub(mul(t, C(2.7)), C(1.7)))


def back_out(t):
    u = sub(t, 1.0)
    return add(1.0, mul(mul(u, u), add(mul(u, C(2.7)), C(1.7))))


def back_in_out(t):
    u = add(t, t)
    if u < 1:
        r = mul(mul(u, u), sub(mul(u, C(2.525)), C(1.525)))
    else:
        v = sub(u, 2.0)
        r = add(2.0, mul(mul(v, v), add(mul(v, C(2.525)), C(1.525))))
    return mul(r, 0.5)


def circ_in(t): return -sub(sqrt_(sub(1.0, mul(t, t))), 1.0)


def circ_out(t):
    u = sub(t, 1.0)
    return sqrt_(sub(1.0, mul(u, u)))


def circ_in_out(t):
    u = add(t, t)
    if u < 1:
        return mul(sub(sqrt_(sub(1.0, mul(u, u))), 1.0), -0.5)
    v = sub(u, 2.0)
    return mul(add(sqrt_(sub(1.0, mul(v, v))), 1.0), 0.5)


def bounce_in_out(t):
    if t < 0.5:
        return mul(sub(1.0, bounce_out(sub(1.0, add(t, t)))), 0.5)
    return add(0.5, mul(bounce_out(sub(add(t, t), 1.0)), 0.5))


TWO_PI = C(6.2831855)


def elastic_in(t):
    if elastic_guard(t):
        return t
    u = sub(t, 1.0)
    angle = div(mul(sub(u, C(0.075)), TWO_PI), C(0.3))
    return -mul(exp2_(mul(u, 10.0)), sin_(angle))


def elastic_out(t):
    if elastic_guard(t):
        return t
    angle = div(mul(sub(t, C(0.075)), TWO_PI), C(0.3))
    return add(mul(exp2_(mul(t, -10.0)), sin_(angle)), 1.0)


def elastic_in_out(t):
    u = add(t, t)
    v = sub(u, 1.0)
    a = div(mul(sub(v, C(0.1125)), TWO_PI), C(0.45))
    if u < 1:
        return mul(mul(exp2_(mul(v, 10.0)), sin_(a)), -0.5)
    return add(1.0, mul(mul(exp2_(mul(v, -10.0)), sin_(a)), 0.5))


CURVES = [
    ("Liner", lambda t: t),
    ("QuadIn", lambda t: pow_in(2.0, t)),
    ("QuadOut", lambda t: pow_out(2.0, t)),
    ("QuadInOut", lambda t: pow_in_out(2.0, t)),
    ("CubicIn", lambda t: pow_in(3.0, t)),
    ("CubicOut", lambda t: pow_out(3.0, t)),
    ("CubicInOut", lambda t: pow_in_out(3.0, t)),
    ("QuartIn", lambda t: pow_in(4.0, t)),
    ("QuartOut", lambda t: pow_out(4.0, t)),
    ("QuartInOut", lambda t: pow_in_out(4.0, t)),
    ("QuintIn", lambda t: pow_in(5.0, t)),
    ("QuintOut", lambda t: pow_out(5.0, t)),
    ("QuintInOut", lambda t: pow_in_out(5.0, t)),
    ("SineIn", lambda t: sub(1.0, cos_(mul(t, PI2)))),
    ("SineOut", lambda t: sin_(mul(t, PI2))),
    ("SineInOut", lambda t: mul(sub(cos_(mul(t, C(3.1415927))), 1.0), -0.5)),
    ("BackIn", back_in),
    ("BackOut", back_out),
    ("BackInOut", back_in_out),
    ("CircIn", circ_in),
    ("CircOut", circ_out),
    ("CircInOut", circ_in_out),
    ("BounceIn", lambda t: sub(1.0, bounce_out(sub(1.0, t)))),
    ("BounceOut", bounce_out),
    ("BounceInOut", bounce_in_out),
    ("ElasticIn", elastic_in),
    ("ElasticOut", elastic_out),
    ("ElasticInOut", elastic_in_out),
]
FN = dict(CURVES)


def below(x):
    """The float32 just below x (x positive)."""
    bits = struct.unpack("<I", struct.pack("<f", x))[0]
    return struct.unpack("<f", struct.pack("<I", bits - 1))[0]


def above(x):
    bits = struct.unpack("<I", struct.pack("<f", x))[0]
    return struct.unpack("<f", struct.pack("<I", bits + 1))[0]


COMMON = [0.0, 1.0, 0.5, 0.25, 0.75, 0.1, 0.9, -0.25, 1.25, 1.5, 2.5, -1.0]

BREAKS = [C(4 / 11), C(8 / 11), C(10 / 11)]
# Where the back curves turn: t^2 (2.7 t - 1.7) is least at t = 3.4 / 8.1, and the in-out's
# u^2 (2.525 u - 1.525) at u = 3.05 / 7.575.
BACK_IN_MIN = C(3.4 / 8.1)
BACK_IN_OUT_MIN = C(3.05 / 7.575 / 2)

EXTRA = {
    "BounceOut": [p for b in BREAKS for p in (b, below(b))] + [0.2, 0.6, 0.85, 0.95],
    "BounceIn": [sub(1.0, p) for b in BREAKS for p in (b, below(b))],
    "BounceInOut": [0.1, 0.3, 0.45, 0.55, 0.8],
    "BackIn": [BACK_IN_MIN],
    "BackOut": [sub(1.0, BACK_IN_MIN)],
    "BackInOut": [BACK_IN_OUT_MIN, sub(1.0, BACK_IN_OUT_MIN), 0.45, 0.55],
    "CircIn": [1.5, -1.5, 0.99, -0.5],
    "CircOut": [-0.5, 2.5, 1.99],
    "CircInOut": [0.4, 0.6],
    "CubicInOut": [2.0],
    "QuintInOut": [1.75],
    "QuartOut": [C(1.0000001), C(1.2)],
    "SineIn": [0.3],
    "SineOut": [0.3],
    "SineInOut": [0.3],
    "ElasticIn": [],  # filled below
    "ElasticOut": [],
    "ElasticInOut": [0.25, 0.45, 0.55, 0.75],
}


def find_guard_edges():
    """Progress values on both sides of the elastic guard's rounding edges. The float
    products t * 1e6 of 0.0000005 and 1.0000005 are exactly 0.5 and 1000000.5, so halves
    rounding away from zero would leave the guard there; 0.0000015 gives 1.5, which rounds
    to 2 and takes the formula."""
    return [C(x) for x in (0.0000004, 0.0000005, 0.0000006, 0.0000015, -0.0000004,
                           -0.0000006, 0.9999994, 0.9999995, 0.9999996, 1.0000004,
                           1.0000005, 1.0000006)]


EXTRA["ElasticIn"] = find_guard_edges()
EXTRA["ElasticOut"] = find_guard_edges()


def literal(x):
    if math.isnan(x):
        return "kNaN"
    if math.isinf(x):
        return "kInf" if x > 0 else "-kInf"
    s = "%.9g" % x
    if "e" not in s and "." not in s:
        s += ".0"
    return s + "f"


def run(fn, plan):
    global lib_calls, lib_plan
    lib_calls, lib_plan = 0, plan
    v = fn()
    calls = lib_calls
    lib_plan = []
    return v, calls


def evaluate(fn):
    """The correctly rounded result, and the least and greatest one with each library call
    one ulp either way."""
    v, calls = run(fn, [])
    lo = hi = v
    for plan in itertools.product((-1, 0, 1), repeat=calls):
        w, _ = run(fn, list(plan))
        if math.isnan(w) != math.isnan(v):
            raise ValueError("a one-ulp step changed NaN-ness")
        if not math.isnan(w):
            lo, hi = min(lo, w), max(hi, w)
    return v, lo, hi, calls > 0


def check_stated_facts():
    """Cross-checks of the emulation against facts stated for these curves."""
    near = lambda a, b, tol: abs(a - b) <= tol
    for name, _ in CURVES:
        if name != "ElasticInOut":
            assert FN[name](0.0) == 0.0 and FN[name](1.0) == 1.0, name
    assert near(FN["ElasticInOut"](0.0), 0.0000848, 5e-7)
    assert near(FN["ElasticInOut"](1.0), 0.9999152, 5e-7)
    assert FN["ElasticInOut"](0.5) == 0.5
    assert FN["ElasticIn"](C(0.0000004)) == C(0.0000004)
    assert near(FN["BackIn"](BACK_IN_MIN), -0.0998, 1e-4)
    assert near(FN["BackOut"](sub(1.0, BACK_IN_MIN)), 1.0998, 1e-4)
    assert near(FN["BackInOut"](BACK_IN_OUT_MIN), -0.0412, 1e-4)
    assert FN["CubicInOut"](1.5) == 0.5
    for b in BREAKS:
        # 1 to within the float spacing just below 1 (8/11 lands one step short).
        assert near(bounce_out(b), 1.0, 6e-8) and bounce_out(below(b)) < 1.0
    assert math.isnan(FN["CircIn"](1.5)) and math.isnan(FN["CircOut"](2.5))
    assert FN["QuartOut"](C(1.2)) < 1.0


# Form 2 and form 3 cases: (start, end, duration, time), applied to every curve.
RANGES = [
    (2.0, -3.0, 0.5, 0.125),
    (-1.5, 4.25, 2.0, 2.5),   # time past the duration extrapolates
    (10.0, 20.0, 3.0, 1.0),   # 1 / 3 rounds in float before the curve sees it
]
VEC_RANGES = [
    ((0.0, 1.0, -2.0), (3.0, -1.0, 6.0), 0.75, 0.3),
    ((1.0, 1.0, 1.0), (1.5, 0.0, -4.0), 1.0, 1.2),
]


def main():
    check_stated_facts()
    print("// Generated by easing_reference.py (float32 emulated in Python); do not edit.")
    print("// {curve, t, {expected, least, greatest}, goes through a library function}")
    print("#define HH_EASING_FORM1_ROWS \\")
    rows = []
    for name, fn in CURVES:
        pts = []
        for t in COMMON + EXTRA.get(name, []):
            t = C(t)
            if t not in pts:
                pts.append(t)
        for t in pts:
            v, lo, hi, used = evaluate(lambda: fn(t))
            rows.append("  {\"%s\", SimpleEasing::%s, %s, {%s, %s, %s}, %s}" %
                        (name, name, literal(t), literal(v), literal(lo), literal(hi),
                         "true" if used else "false"))
    print(", \\\n".join(rows))
    print()
    print("// {curve, start, end, duration, time, {expected, least, greatest}, library}")
    print("#define HH_EASING_FORM2_ROWS \\")
    rows = []
    for name, fn in CURVES:
        for start, end, duration, time in RANGES:
            def form2():
                e = fn(div(C(time), C(duration)))
                return add(C(start), mul(sub(C(end), C(start)), e))
            v, lo, hi, used = evaluate(form2)
            rows.append("  {\"%s\", SimpleEasing::%s, %s, %s, %s, %s, {%s, %s, %s}, %s}" %
                        (name, name, literal(start), literal(end), literal(duration),
                         literal(time), literal(v), literal(lo), literal(hi),
                         "true" if used else "false"))
    print(", \\\n".join(rows))
    print()
    print("// {curve, start, end, duration, time, {expected, least, greatest} per component}")
    print("#define HH_EASING_FORM3_ROWS \\")
    rows = []
    vec = lambda c: "{%s}" % ", ".join(literal(C(x)) for x in c)
    for name, fn in CURVES:
        for start, end, duration, time in VEC_RANGES:
            comps = []
            for s_, n_ in zip(start, end):
                def form3():
                    e = fn(div(C(time), C(duration)))
                    return add(C(s_), mul(sub(C(n_), C(s_)), e))
                v, lo, hi, used = evaluate(form3)
                comps.append("{%s, %s, %s}" % (literal(v), literal(lo), literal(hi)))
            rows.append("  {\"%s\", SimpleEasing::%s, %s, %s, %s, %s, %s, %s}" %
                        (name, name, vec(start), vec(end), literal(duration), literal(time),
                         ", ".join(comps), "true" if used else "false"))
    print(", \\\n".join(rows))


if __name__ == "__main__":
    main()
