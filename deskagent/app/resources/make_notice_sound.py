#!/usr/bin/python3
"""Writes the agent's notice sound: a soft rising two-note chime, 16-bit mono PCM at 44100 Hz.

    make_notice_sound.py OUTPUT.wav

The sound is computed, not recorded, and comes out the same byte for byte on every run.
"""
import array
import math
import sys
import wave

RATE = 44100
LENGTH = 0.42  # seconds
PEAK = 0.32  # of full scale: a notice, not an alarm
FADE_IN = 0.006
FADE_OUT = 0.08

# (start in seconds, frequency in Hz, loudness): G5, then C6 a short moment later.
NOTES = ((0.0, 783.99, 0.8), (0.11, 1046.50, 1.0))


def note(t, start, frequency, loudness):
    """A bell-like tone: the note with a quiet octave above it, dying away."""
    if t < start:
        return 0.0
    age = t - start
    attack = min(1.0, age / 0.004)
    decay = math.exp(-age * 9.0)
    phase = 2.0 * math.pi * frequency * age
    return loudness * attack * decay * (math.sin(phase) + 0.18 * math.sin(2.0 * phase))


def envelope(t):
    """Fades the whole sound in and out, so it starts and ends without a click."""
    fade_in = min(1.0, t / FADE_IN)
    fade_out = min(1.0, (LENGTH - t) / FADE_OUT)
    return max(0.0, min(fade_in, fade_out))


def samples():
    count = int(RATE * LENGTH)
    raw = [sum(note(i / RATE, *n) for n in NOTES) * envelope(i / RATE) for i in range(count)]
    scale = PEAK / max(abs(s) for s in raw)
    return array.array("h", (round(s * scale * 32767) for s in raw))


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_notice_sound.py OUTPUT.wav")
    data = samples()
    if sys.byteorder != "little":
        data.byteswap()  # WAV samples are little-endian
    with wave.open(sys.argv[1], "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(data.tobytes())


if __name__ == "__main__":
    main()
