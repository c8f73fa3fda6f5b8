#!/usr/bin/env python3
"""Writes the game's sound effects to assets/sounds/*.wav: mono, 22050 Hz, 16-bit.

Every effect is synthesised here from sines, noise and envelopes (no recordings), with a
fixed noise seed, so running it again gives the same files byte for byte.

    python3 tools/make_sounds.py [OUTPUT_DIR]
"""

import math
import os
import random
import struct
import sys
import wave

RATE = 22050
PEAK = 0.8  # of full scale: headroom for a few effects at once before the mixer clips


def samples(seconds):
    return range(int(seconds * RATE))


def tone(freq_at, seconds, envelope, wave_shape=math.sin):
    """A tone whose frequency may glide: freq_at(t) in Hz, envelope(t) from 0 to 1."""
    out, phase = [], 0.0
    for i in samples(seconds):
        t = i / RATE
        phase += 2 * math.pi * freq_at(t) / RATE
        out.append(wave_shape(phase) * envelope(t))
    return out


def noise(seconds, envelope, rng, smooth=0.0):
    """White noise through a one-pole low-pass: smooth 0 keeps it bright, near 1 dulls it."""
    out, last = [], 0.0
    for i in samples(seconds):
        last = smooth * last + (1 - smooth) * rng.uniform(-1, 1)
        out.append(last * envelope(i / RATE))
    return out


def decay(rate):
    return lambda t: math.exp(-t * rate)


def attack_decay(attack, rate):
    return lambda t: min(1.0, t / attack) * math.exp(-max(0.0, t - attack) * rate)


def mix(*parts):
    n = max(len(p) for p in parts)
    return [sum(p[i] for p in parts if i < len(p)) for i in range(n)]


def scaled(part, gain):
    return [s * gain for s in part]


def pick_up(rng):
    # A short rising blip: the limb leaves the hold.
    return tone(lambda t: 520 + 3000 * t, 0.09, attack_decay(0.005, 30))


def release_on_hold(rng):
    # A low thud with a little grit: the limb lands on rock.
    return mix(tone(lambda t: 170 - 300 * t, 0.12, attack_decay(0.003, 35)),
               scaled(noise(0.05, decay(80), rng, smooth=0.6), 0.5))


def release_over_nothing(rng):
    # A soft falling puff: the limb finds no hold.
    return mix(scaled(noise(0.16, attack_decay(0.02, 18), rng, smooth=0.85), 1.6),
               scaled(tone(lambda t: 300 - 700 * t, 0.16, attack_decay(0.01, 20)), 0.3))


def creak(rng):
    # Wood under strain: a rough pulse train near 70 Hz with a wandering pitch. The game plays
    # it faster (so higher) as the load grows.
    out, phase, wobble = [], 0.0, 0.0
    for i in samples(0.32):
        t = i / RATE
        wobble = 0.995 * wobble + 0.005 * rng.uniform(-1, 1)
        phase += (70 + 25 * math.sin(t * 19) + 400 * wobble) / RATE
        pulse = math.exp(-(phase % 1.0) * 9) - 0.2
        envelope = math.sin(math.pi * t / 0.32) ** 0.7
        out.append(pulse * envelope)
    return mix(out, scaled(noise(0.32, lambda t: 0.15 * math.sin(math.pi * t / 0.32), rng, 0.7), 1))


def grip_break(rng):
    # A sharp snap with a dull tail.
    return mix(noise(0.03, decay(120), rng),
               scaled(noise(0.22, decay(22), rng, smooth=0.75), 1.2),
               scaled(tone(lambda t: 110, 0.2, decay(25)), 0.5))


def fall(rng):
    # A whistle gliding down: the climber drops away.
    return tone(lambda t: 900 * math.exp(-t * 2.2), 0.75, lambda t: min(1.0, t / 0.03) * (1 - t / 0.75))


def win(rng):
    # A rising major arpeggio.
    notes = [523.25, 659.25, 783.99, 1046.5]
    out = []
    for k, f in enumerate(notes):
        length = 0.11 if k < len(notes) - 1 else 0.3
        out += tone(lambda t, f=f: f, length, attack_decay(0.005, 9 if k < 3 else 6),
                    lambda p: 0.7 * math.sin(p) + 0.3 * math.sin(2 * p))
    return out


def fling(rng):
    # A whoosh that brightens: the body leaves the wall.
    out, last = [], 0.0
    for i in samples(0.26):
        t = i / RATE
        smooth = 0.95 - 2.5 * t  # the low-pass opens as it goes
        last = smooth * last + (1 - smooth) * rng.uniform(-1, 1)
        out.append(last * math.sin(math.pi * t / 0.26) * 2.2)
    return out


def catch(rng):
    # A hand slapping onto rock.
    return mix(scaled(noise(0.06, decay(70), rng, smooth=0.3), 0.9),
               tone(lambda t: 140, 0.12, attack_decay(0.002, 40)))


def button_tap(rng):
    return tone(lambda t: 1250, 0.04, attack_decay(0.002, 90))


EFFECTS = {
    "pick_up": pick_up,
    "release_on_hold": release_on_hold,
    "release_over_nothing": release_over_nothing,
    "creak": creak,
    "grip_break": grip_break,
    "fall": fall,
    "win": win,
    "fling": fling,
    "catch": catch,
    "button_tap": button_tap,
}


def normalised(part):
    top = max(abs(s) for s in part) or 1.0
    return [s * PEAK / top for s in part]


def write_wav(path, part):
    frames = b"".join(struct.pack("<h", round(max(-1.0, min(1.0, s)) * 32767)) for s in part)
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(frames)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "assets", "sounds")
    os.makedirs(out_dir, exist_ok=True)
    for name, make in EFFECTS.items():
        write_wav(os.path.join(out_dir, name + ".wav"), normalised(make(random.Random(name))))


if __name__ == "__main__":
    main()
