#!/usr/bin/python3
"""Renders every capture, scores every frame with every measure, and prints,
per capture and measure: Spearman rho vs truth over clear frames, the share
of the truly-best 10% (all frames) found in the measure's best 10%, and the
share of cloudy frames in the measure's best 10%.

  /usr/bin/python3 evaluate.py              # all captures, 400 frames each
  /usr/bin/python3 evaluate.py --frames 150 --only J120   # a quick look

Results go to results/<capture>.json as each capture finishes, and the
tables to results/tables.md.
"""
import argparse
import json
import os
import sys
import time

import numpy as np
from scipy.stats import spearmanr

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import measures as M  # noqa: E402
import sim  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
PASS_ONE = "DoG-n/b2*snr"

# name, object, diameter, crop, bayer
OBJECTS = [("J60", "jupiter", 60, 120, False), ("J120", "jupiter", 120, 180, False),
           ("J240", "jupiter", 240, 312, False), ("M240", "moon", 240, 336, False),
           ("J120-bayer", "jupiter", 120, 180, True)]


def stats(score, q, kind):
    n = len(q)
    k = max(1, int(round(0.1 * n)))
    clear = kind == 0
    rho = spearmanr(score[clear], q[clear]).correlation
    top_true = set(np.argsort(-q)[:k])
    top_meas = np.argsort(-score, kind="stable")[:k]
    overlap = len(top_true.intersection(top_meas)) / k
    cloudy = float(np.mean(kind[top_meas] != 0))
    return float(rho), overlap, cloudy


def score_capture(frames, bayer):
    """bayer: False (mono), "bin" (2x2 binned, half size) or "slide" (sliding
    2x2 mean, full size)."""
    lum = {False: lambda f: f.astype(np.float64), "bin": M.bin2x2, "slide": M.slide2x2}[bayer]
    crops = [lum(f) for f in frames]
    infos = [M.analyse(c) for c in crops]
    singles = [M.single_scores(i) for i in infos]
    names = list(singles[0])
    S = {n: np.array([s[n] for s in singles]) for n in names}
    # two-pass: reference from the best 10% by pass one, then each frame's
    # peak DoG correlation with it
    order = np.argsort(-S[PASS_ONE], kind="stable")
    ref, rinfo10 = M.build_reference(crops, order)
    # the correlation is taken over the reference's mask eroded by 6 px (not
    # 10): a limb left in it is matched against the reference's own limb, not
    # rewarded as energy, and small discs need the pixels
    rinfo = M.analyse(ref, erode=M.ERODE_2PASS)
    rmask = rinfo["mask"]
    S["2pass-corr"] = np.array([M.two_pass_score(i["dog"], rinfo, rmask) for i in infos])
    S["2pass-corr(e10)"] = np.array([M.two_pass_score(i["dog"], rinfo10, rinfo10["mask"]) for i in infos])
    S["2pass-corr@0"] = np.array([M._corr_at(i["dog"], rinfo["dog"], rmask, 0, 0) for i in infos])
    # the correlation times the pass-one share of signal in the band: a
    # noise (cloud) penalty on top of the shape match
    snr = np.array([max(i["E"]["DoG"] - i["sigma_n2"] * M.KERNEL_ENERGY["DoG"], 0) / i["E"]["DoG"] for i in infos])
    S["2pass-corr*snr"] = S["2pass-corr"] * snr
    # cloud penalty by brightness against the run's median brightness (the
    # product's tracker sums the object's light anyway): (b / median b)^2,
    # capped at 1, so clear frames keep their order
    b = np.array([i["b"] for i in infos])
    light = np.minimum(1.0, b / np.median(b)) ** 2
    for m in ("DoG-n/b2", "Ten-n/b2", "2pass-corr"):
        S[m + "*light"] = S[m] * light
    S["2pass-corr*light^4"] = S["2pass-corr"] * light ** 2
    S["_b"] = b
    return S


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--frames", type=int, default=400)
    ap.add_argument("--only", default="")
    ap.add_argument("--seed", type=int, default=7)
    ap.add_argument("--out", default=os.path.join(HERE, "results"), help="where the JSON and tables go")
    args = ap.parse_args()
    os.makedirs(args.out, exist_ok=True)
    rows = []
    for name, obj, dia, crop, bayer in OBJECTS:
        if args.only and not any(o == name for o in args.only.split(",")):
            continue
        for warp in (True, False):
            t0 = time.time()
            depths = (8,) if bayer else (8, 16)
            cap = sim.make_capture(obj, dia, crop, args.frames, seed=args.seed + dia + (100 if obj == "moon" else 0),
                                   warp=warp, depths=depths, bayer=bayer)
            t1 = time.time()
            variants = [(d, False) for d in depths] if not bayer else [(8, "bin"), (8, "slide")]
            per_depth = {v: score_capture(cap.frames[v[0]], v[1]) for v in variants}
            t2 = time.time()
            for v in variants:
                d = v[0]
                S = per_depth[v]
                cname = f"{name}{'-' + v[1] if v[1] else ''} {'seeing' if warp else 'blur'} {d}-bit"
                res = {m: stats(v, cap.q, cap.kind) for m, v in S.items() if not m.startswith("_")}
                if d == 16:   # scale consistency: log ratio of 16-bit to 8-bit scores
                    for m in res:
                        a, b = S[m], per_depth[(8, False)][m]
                        ok = (a > 0) & (b > 0)
                        res[m] = res[m] + (float(np.median(np.abs(np.log(a[ok] / b[ok])))),)
                rows.append((cname, warp, res, float(np.mean(cap.kind != 0))))
                print(f"\n== {cname}: {args.frames} frames, cloudy {np.mean(cap.kind != 0):.0%}, "
                      f"truth {cap.q.min():.2f}..{cap.q.max():.2f}, render {t1 - t0:.0f}s, measure {t2 - t1:.0f}s")
                print(f"{'measure':22s} {'rho':>6s} {'top10':>6s} {'cloudy':>6s}" + ("  |log16/8|" if d == 16 else ""))
                for m, r in res.items():
                    print(f"{m:22s} {r[0]:6.3f} {r[1]:6.2f} {r[2]:6.2f}" + (f"  {r[3]:.3f}" if len(r) > 3 else ""))
                with open(os.path.join(args.out, cname.replace(" ", "_") + ".json"), "w") as fh:
                    json.dump(dict(capture=cname, cloudy_share=float(np.mean(cap.kind != 0)), results=res,
                                   q=cap.q.tolist(), kind=cap.kind.tolist(),
                                   scores={m: v.tolist() for m, v in S.items()}), fh)
            sys.stdout.flush()
    import summary
    summary.main(args.out)


def _old_write_tables(rows):
    if not rows:
        return
    measures = list(rows[0][2])
    out = []
    for title, idx in (("Spearman rho vs truth, clear frames", 0), ("Top-10% overlap with truth", 1),
                       ("Cloudy share of the measure's top 10%", 2)):
        out.append(f"\n### {title}\n")
        out.append("| measure | " + " | ".join(r[0] for r in rows) + " |")
        out.append("|---|" + "---|" * len(rows))
        for m in measures:
            out.append(f"| {m} | " + " | ".join(f"{r[2][m][idx]:.3f}" if idx == 0 else f"{r[2][m][idx]:.2f}"
                                               for r in rows) + " |")
    text = "\n".join(out) + "\n"
    with open(os.path.join(HERE, "results", "tables.md"), "w") as fh:
        fh.write(text)
    # short summary: worst case over seeing and over blur captures
    print("\n== summary: min rho / min top10 / max cloudy over seeing captures | over blur captures")
    for m in measures:
        s = [r[2][m] for r in rows if r[1]]; b = [r[2][m] for r in rows if not r[1]]
        f = lambda L: (f"{min(x[0] for x in L):6.3f} {min(x[1] for x in L):5.2f} {max(x[2] for x in L):5.2f}"
                       if L else "   -")
        print(f"{m:22s} {f(s)} | {f(b)}")


if __name__ == "__main__":
    main()
