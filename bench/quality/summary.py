#!/usr/bin/python3
"""Tables from results/*.json (written by evaluate.py): per capture and
measure rho / top10 / cloudy, plus top10c = overlap with the best 10% of the
CLEAR frames by truth (the plain top10 counts cloudy frames the measure
must not pick).  Writes results/tables.md and prints it."""
import glob
import json
import os

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
ORDER = ["J60", "J120", "J240", "M240", "J120-bayer-bin", "J120-bayer-slide"]
SHOW = ["LoG", "LoG/b2", "LoG-n/b2", "Ten", "Ten/b2", "Ten-n/b2", "Bren-n/b2", "DoG", "DoG/b", "DoG/b2",
        "DoG-n/b2", "DoG-n/b2*snr", "DoG-n/b2*light", "Ten-n/b2*light", "2pass-corr@0", "2pass-corr(e10)", "2pass-corr",
        "2pass-corr*snr", "2pass-corr*light", "2pass-corr*light^4"]


def top10_clear(score, q, kind):
    clear = np.nonzero(kind == 0)[0]
    k = max(1, int(round(0.1 * len(q))))
    t = set(clear[np.argsort(-q[clear])[:k]])
    return len(t.intersection(np.argsort(-score, kind="stable")[:k])) / k


def main(out=os.path.join(HERE, "results")):
    files = glob.glob(os.path.join(out, "*.json"))
    data = [json.load(open(f)) for f in files]
    key = lambda d: (ORDER.index(d["capture"].split()[0]), "blur" in d["capture"], d["capture"])
    data.sort(key=key)
    lines = []
    for d in data:
        q, kind = np.array(d["q"]), np.array(d["kind"])
        lines.append(f"\n#### {d['capture']}  (cloudy frames {d['cloudy_share']:.0%}, "
                     f"truth {q.min():.2f}..{q.max():.2f})\n")
        scale = "16-bit" in d["capture"]
        lines.append("| measure | rho (clear) | top10 | top10 vs clear truth | cloudy in top10 |"
                     + (" median abs log(s16/s8) |" if scale else ""))
        lines.append("|---|---|---|---|---|" + ("---|" if scale else ""))
        for m in SHOW:
            if m not in d["results"]:
                continue
            r = d["results"][m]
            tc = top10_clear(np.array(d["scores"][m]), q, kind)
            lines.append(f"| {m} | {r[0]:.3f} | {r[1]:.2f} | {tc:.2f} | {r[2]:.2f} |"
                         + (f" {r[3]:.3f} |" if scale else ""))
    # compact worst-case summary
    lines.append("\n#### Worst case over captures (min rho, min top10, max cloudy)\n")
    lines.append("| measure | seeing: rho | top10 | cloudy | blur-only: rho | top10 | cloudy |")
    lines.append("|---|---|---|---|---|---|---|")
    for m in SHOW:
        row = []
        for blur in (False, True):
            rs = [d["results"][m] for d in data if ("blur" in d["capture"]) == blur and m in d["results"]]
            row += [f"{min(r[0] for r in rs):.3f}", f"{min(r[1] for r in rs):.2f}", f"{max(r[2] for r in rs):.2f}"] \
                if rs else ["-"] * 3
        lines.append(f"| {m} | " + " | ".join(row) + " |")
    # compact cross-table: 8-bit captures (16-bit equal within 0.002), key measures
    key_m = ["DoG", "DoG/b2", "DoG-n/b2", "Ten-n/b2", "LoG-n/b2", "DoG-n/b2*light", "2pass-corr@0", "2pass-corr",
             "2pass-corr*light"]
    lines.append("\n#### Compact: rho / top10 / top10c / cloudy-in-top10, 8-bit captures\n")
    lines.append("| capture | " + " | ".join(key_m) + " |")
    lines.append("|---|" + "---|" * len(key_m))
    for d in data:
        if "16-bit" in d["capture"]:
            continue
        q, kind = np.array(d["q"]), np.array(d["kind"])
        cells = []
        for m in key_m:
            r = d["results"][m]
            cells.append(f"{r[0]:.3f} / {r[1]:.2f} / {top10_clear(np.array(d['scores'][m]), q, kind):.2f} / {r[2]:.2f}")
        lines.append(f"| {d['capture'].replace(' 8-bit', '')} | " + " | ".join(cells) + " |")
    text = "\n".join(lines) + "\n"
    open(os.path.join(out, "tables.md"), "w").write(text)
    print(text)


if __name__ == "__main__":
    main()
