#!/usr/bin/env python3
"""Writes assets/LevelData/StarTimes.txt, the grip levels' star time lines.

A clear earns three stars at or under the first line, two at or under the second, one
otherwise. The lines are whole physics steps (0.02 s), written in seconds with two decimals;
they sit a little above a brisk, sure climb (the shipped clear replays) and about twice it.
"""
import pathlib

# level: (three stars at most, two stars at most), seconds
LINES = {
    1: (8.00, 15.00),
    2: (23.00, 40.00),
    3: (16.00, 30.00),
    4: (29.00, 50.00),
    5: (21.50, 38.00),
}


def main():
    out = pathlib.Path(__file__).resolve().parents[2] / "assets" / "LevelData" / "StarTimes.txt"
    lines = [
        "# Star time lines of the grip levels (tools/grip_levels/make_star_times.py writes this).",
        "# level, three stars at most, two stars at most: seconds, each a whole step of 0.02 s",
    ]
    for level, (three, two) in sorted(LINES.items()):
        assert three < two and round(three * 50) == three * 50 and round(two * 50) == two * 50
        lines.append(f"{level} {three:.2f} {two:.2f}")
    out.write_text("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
