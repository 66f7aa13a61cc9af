"""Deterministic, portable random numbers for the seeing simulator.

Everything random in the lab comes from splitmix64 -- the generator
tools/make-sample.cpp already uses -- in *counter* form: the k-th number of a
stream is mix(key + (k + 1) * GOLDEN), which is exactly what a sequential
splitmix64 seeded with `key` returns as its k-th output.  A stream's key is
derived from the capture seed and a small stream id, so any number (say, the
noise of pixel 1234 of frame 56) can be recomputed on its own, in C++ or
numpy, bit for bit.

  uniform(bits)  = (bits >> 11) * 2^-53                     in [0, 1)
  normal(bits)   = (u0 + u1 + u2 + u3 - 2) * sqrt(3)        ui = 16-bit fields
                   ui = ((bits >> 16 i) & 0xFFFF + 0.5) / 65536
                   (Irwin-Hall of 4: mean 0, variance 1, range +-3.46)
"""
import numpy as np

GOLDEN = 0x9E3779B97F4A7C15
M1 = 0xBF58476D1CE4E5B9
M2 = 0x94D049BB133111EB
MASK = (1 << 64) - 1


def mix64(z):
    """splitmix64's output function on a Python int."""
    z &= MASK
    z = ((z ^ (z >> 30)) * M1) & MASK
    z = ((z ^ (z >> 27)) * M2) & MASK
    return z ^ (z >> 31)


def stream_key(seed, stream):
    """Key of stream `stream` (a small int) of capture `seed`."""
    return mix64(seed * GOLDEN + stream * 0xD1B54A32D192ED03)


def bits(key, start, count):
    """Outputs start .. start+count-1 of the stream `key`, as uint64 array."""
    k = np.arange(start + 1, start + count + 1, dtype=np.uint64)
    with np.errstate(over="ignore"):
        z = np.uint64(key) + k * np.uint64(GOLDEN)
        z = (z ^ (z >> np.uint64(30))) * np.uint64(M1)
        z = (z ^ (z >> np.uint64(27))) * np.uint64(M2)
        z = z ^ (z >> np.uint64(31))
    return z


def uniform(key, start, count):
    return (bits(key, start, count) >> np.uint64(11)).astype(np.float64) * 2.0 ** -53


def normal(key, start, count):
    b = bits(key, start, count)
    s = np.zeros(count)
    for i in range(4):
        s += ((b >> np.uint64(16 * i)) & np.uint64(0xFFFF)).astype(np.float64) + 0.5
    return (s / 65536.0 - 2.0) * np.sqrt(3.0)
