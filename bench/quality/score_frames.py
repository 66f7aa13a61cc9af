#!/usr/bin/env python3
"""How well a run's per-frame quality follows the truth of a seeing capture.

  score_frames.py TRUTH.csv FRAMES.csv [--json]

TRUTH.csv is make-sample's (frame,centerX,centerY,clouded,quality,cloudFactor;
written with --seeing), FRAMES.csv tessavo-cli's --frames-csv (a `frame` and a
`quality` column; a frame without a quality has it empty). Prints one line:

  rho    Spearman rank correlation of the run's quality with the truth, over
         the clear (not cloudy) frames that have a quality
  top10  the share of the truly best 10 % (of all frames, by the truth) that
         are among the 10 % with the highest quality
  cloudy the share of cloudy frames among the 10 % with the highest quality

The 10 % are round(0.1 n) frames (at least 1), n the capture's frame count;
frames without a quality are never among the chosen. Ties in the chosen 10 %
go to the earlier frame. Plain Python: no numpy needed.
"""
import csv
import json
import sys


def read_columns(path, needed):
    with open(path, newline="") as f:
        rows = list(csv.DictReader(f))
    if rows and any(c not in rows[0] for c in needed):
        raise SystemExit("%s: no column %s" % (path, ", ".join(c for c in needed if c not in rows[0])))
    return rows


def ranks(values):
    """1-based ranks, ties given their mean rank."""
    order = sorted(range(len(values)), key=lambda i: values[i])
    out = [0.0] * len(values)
    i = 0
    while i < len(order):
        j = i
        while j + 1 < len(order) and values[order[j + 1]] == values[order[i]]:
            j += 1
        for k in range(i, j + 1):
            out[order[k]] = (i + j) / 2.0 + 1.0
        i = j + 1
    return out


def spearman(a, b):
    if len(a) < 3:
        return float("nan")
    ra, rb = ranks(a), ranks(b)
    ma, mb = sum(ra) / len(ra), sum(rb) / len(rb)
    cov = sum((x - ma) * (y - mb) for x, y in zip(ra, rb))
    va = sum((x - ma) ** 2 for x in ra)
    vb = sum((y - mb) ** 2 for y in rb)
    return cov / (va * vb) ** 0.5 if va > 0 and vb > 0 else float("nan")


def score(truth_rows, frame_rows):
    truth = {int(r["frame"]): (float(r["quality"]), r["clouded"] == "1") for r in truth_rows}
    measured = {}
    for r in frame_rows:
        if r.get("quality", "") not in ("", None):
            measured[int(r["frame"])] = float(r["quality"])
    n = len(truth)
    k = max(1, int(round(0.1 * n)))
    clear = [f for f in sorted(measured) if f in truth and not truth[f][1]]
    rho = spearman([measured[f] for f in clear], [truth[f][0] for f in clear])
    best_true = set(sorted(truth, key=lambda f: (-truth[f][0], f))[:k])
    chosen = sorted((f for f in measured if f in truth), key=lambda f: (-measured[f], f))[:k]
    top10 = len(best_true.intersection(chosen)) / k
    cloudy = sum(1 for f in chosen if truth[f][1]) / len(chosen) if chosen else float("nan")
    return dict(frames=n, measured=len(measured), clear=len(clear), rho=rho, top10=top10, cloudy=cloudy)


def main(argv):
    if len(argv) < 3:
        raise SystemExit(__doc__)
    truth = read_columns(argv[1], ["frame", "quality", "clouded"])
    frames = read_columns(argv[2], ["frame", "quality"])
    s = score(truth, frames)
    if "--json" in argv:
        print(json.dumps(s))
    else:
        print("%.3f %.2f %.2f %d/%d" % (s["rho"], s["top10"], s["cloudy"], s["measured"], s["frames"]))


if __name__ == "__main__":
    main(sys.argv)
