#!/usr/bin/env python3
"""A stand-in for tessavo-cli's --frames-csv, made from a seeing capture's
truth, to try bench/quality.sh's evaluation before a build writes quality:

  fake_frames.py TRUTH.csv OUT.csv [NOISE] [SEED]

quality = truth quality × cloud factor² + NOISE (default 0.02) × a normal
number; the other columns as the CLI writes them.
"""
import csv
import random
import sys


def main(argv):
    noise = float(argv[3]) if len(argv) > 3 else 0.02
    rnd = random.Random(int(argv[4]) if len(argv) > 4 else 1)
    with open(argv[1], newline="") as f:
        rows = list(csv.DictReader(f))
    with open(argv[2], "w", newline="") as f:
        f.write("frame,centerX,centerY,windowSum,marked,dropped,state,quality,verdict,centerHeld\n")
        for r in rows:
            q = float(r["quality"]) * float(r["cloudFactor"]) ** 2 + noise * rnd.gauss(0, 1)
            f.write("%s,%s,%s,0,0,0,ok,%.6f,kept,0\n" % (r["frame"], r["centerX"], r["centerY"], q))


if __name__ == "__main__":
    main(sys.argv)
