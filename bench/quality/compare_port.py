#!/usr/bin/python3
"""Compares port_check's output (in the current folder) with sim.py's
capture of the same settings: the truth per frame, the cloud kinds, and
every 8- and 16-bit pixel.

  compare_port.py jupiter|crescent DIAMETER CROP FRAMES SEED WARP BAYER
"""
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import sim  # noqa: E402


def main(argv):
    obj, d, crop, frames, seed, warp, bayer = (argv[1], int(argv[2]), int(argv[3]), int(argv[4]), int(argv[5]),
                                               bool(int(argv[6])), bool(int(argv[7])))
    cap = sim.make_capture(obj="moon" if obj == "crescent" else "jupiter", diameter=d, crop=crop, frames=frames,
                           seed=seed, warp=warp, bayer=bayer)
    qc = np.loadtxt("q.txt", ndmin=2)
    f8 = np.fromfile("f8.raw", np.uint8).reshape(frames, crop, crop)
    f16 = np.fromfile("f16.raw", "<u2").reshape(frames, crop, crop)
    print("truth: max |C++ - Python| = %.2e over %d frames (%d cloudy); cloud kinds equal: %s"
          % (np.max(np.abs(qc[:, 0] - cap.q)), frames, int(np.sum(cap.kind != 0)),
             np.array_equal(qc[:, 1].astype(int), cap.kind)))
    for name, a, b in (("8-bit", f8, cap.frames[8]), ("16-bit", f16, cap.frames[16])):
        diff = np.abs(a.astype(int) - b.astype(int))
        print("%s: %d of %d pixels differ, by at most %d" % (name, int((diff > 0).sum()), diff.size, diff.max()))


if __name__ == "__main__":
    main(sys.argv)
