#!/usr/bin/env python3
"""Writes novo_pedido.wav, the monitor's new-order chime: two soft bell tones (E6, then B5)
with a few inharmonic partials and an exponential decay, 22.05 kHz mono 16-bit, ~0.9 s.
Re-run only to change the sound; the WAV is committed and compiled in as a resource."""
import math
import struct
import sys
import wave

RATE = 22050
LENGTH = 0.9


def bell(t, freq):
    # A bell-like timbre: fundamental plus quieter partials that die away faster.
    partials = ((1.0, 1.0, 3.2), (2.0, 0.35, 5.0), (2.76, 0.18, 7.0), (5.4, 0.06, 11.0))
    return sum(a * math.exp(-d * t) * math.sin(2 * math.pi * freq * m * t) for m, a, d in partials)


def sample(t):
    s = bell(t, 1318.5)
    if t >= 0.18:
        s += 0.9 * bell(t - 0.18, 987.8)
    attack = min(1.0, t / 0.004)  # no click at the start
    release = min(1.0, (LENGTH - t) / 0.05)  # nor at the end
    return 0.32 * s * attack * release


def main(path):
    frames = bytearray()
    for i in range(int(RATE * LENGTH)):
        v = max(-1.0, min(1.0, sample(i / RATE)))
        frames += struct.pack('<h', int(v * 32767))
    with wave.open(path, 'wb') as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(bytes(frames))


if __name__ == '__main__':
    main(sys.argv[1] if len(sys.argv) > 1 else 'novo_pedido.wav')
