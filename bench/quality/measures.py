"""Candidate frame-quality measures, computed on the crop only.

All filters are the discrete, integer-friendly kernels the product would use:

  G1  = binomial [1 4 6 4 1] / 16, rows then columns          (sigma^2 = 1)
  G3  = G1 then two box-7 passes (running sums), rows and cols (sigma^2 = 1 + 4 + 4 = 9)
  DoG = G1 X - G3 X
  LoG = 5-point Laplacian of G1 X
  Ten = Sobel x^2 + Sobel y^2 of G1 X
  Bren= (G1X[y, x+2] - G1X[y, x])^2 + (G1X[y+2, x] - G1X[y, x])^2

Object mask (per frame): sky = 5th percentile of G3 X, top = 99.5th
percentile of G3 X, mask = G3 X > sky + 0.25 (top - sky), eroded by a
square of radius ERODE_2PASS = 6   # the two-pass correlation's mask (on the reference)
ERODE = 10 px (box-min, separable).  Brightness b = mean of
(G3 X - sky) over the mask.

Noise: sigma_n from Immerkaer's operator N = [1 -2 1; -2 4 -2; 1 -2 1] on
the raw crop, sigma_n = sqrt(pi/2) / 6 * mean_mask |N * X|; the noise energy
a filter h adds to mean(h*X)^2 is sigma_n^2 * sum(h^2) (white noise).

Bayer: the mosaic is first turned into luminance (R + G1 + G2 + B) / 4 --
either binned (bin2x2: half size) or as a sliding 2x2 mean (slide2x2: full
size) -- and the measure runs on it unchanged.
"""
import numpy as np
from scipy import ndimage

ERODE_2PASS = 6   # the two-pass correlation's mask (on the reference)
ERODE = 10   # >= the DoG kernel's reach (2 + 3 + 3 = 8 px) + 2: the limb's response stays out

B5 = np.array([1, 4, 6, 4, 1], float) / 16
BOX7 = np.ones(7) / 7


def sep(img, k):
    return ndimage.correlate1d(ndimage.correlate1d(img, k, axis=0, mode="nearest"), k, axis=1, mode="nearest")


def g1(x):
    return sep(x, B5)


def g3_from_g1(x1):
    return sep(sep(x1, BOX7), BOX7)


def bin2x2(m):
    h, w = m.shape[0] // 2 * 2, m.shape[1] // 2 * 2
    m = m[:h, :w].astype(np.float64)
    return (m[0::2, 0::2] + m[0::2, 1::2] + m[1::2, 0::2] + m[1::2, 1::2]) / 4


def slide2x2(m):
    """Non-decimated 2x2 mean of a mosaic: every 2x2 window holds one R, two G
    and one B whatever its phase, so this is a full-resolution luminance.
    One row and column shorter than the mosaic."""
    m = np.asarray(m, np.float64)
    return (m[:-1, :-1] + m[1:, :-1] + m[:-1, 1:] + m[1:, 1:]) / 4


IMMERKAER = np.array([[1, -2, 1], [-2, 4, -2], [1, -2, 1]], float)


def _kernel_energy(fn, size=41):
    d = np.zeros((size, size)); d[size // 2, size // 2] = 1.0
    out = fn(d)
    if isinstance(out, tuple):
        return float(sum(np.sum(o ** 2) for o in out))
    return float(np.sum(out ** 2))


def _dog(x):
    a = g1(x); return a - g3_from_g1(a)


def _log(x):
    return ndimage.laplace(g1(x), mode="nearest")


def _ten(x):
    a = g1(x)
    return ndimage.sobel(a, axis=1, mode="nearest"), ndimage.sobel(a, axis=0, mode="nearest")


def _bren(x):
    a = g1(x)
    gx = np.zeros_like(a); gy = np.zeros_like(a)
    gx[:, :-2] = a[:, 2:] - a[:, :-2]
    gy[:-2, :] = a[2:, :] - a[:-2, :]
    return gx, gy


FILTERS = {"LoG": _log, "Ten": _ten, "Bren": _bren, "DoG": _dog}
KERNEL_ENERGY = {k: _kernel_energy(f) for k, f in FILTERS.items()}


def analyse(x, erode=ERODE):
    """Everything the single-frame measures need from one crop (float)."""
    x = np.asarray(x, np.float64)
    a1 = g1(x)
    a3 = g3_from_g1(a1)
    sky = np.percentile(a3, 5)
    top = np.percentile(a3, 99.5)
    mask = a3 > sky + 0.25 * (top - sky)
    if erode:
        mask = ndimage.binary_erosion(mask, np.ones((2 * erode + 1,) * 2), border_value=0)
    if mask.sum() < 16:
        mask = a3 > sky + 0.5 * (top - sky)
    b = float(np.mean(a3[mask]) - sky)
    n = ndimage.correlate(x, IMMERKAER, mode="nearest")
    sigma_n2 = (np.sqrt(np.pi / 2) / 6 * np.mean(np.abs(n[mask]))) ** 2
    energies = {}
    for name, fn in FILTERS.items():
        out = fn(x)
        e = sum(np.mean(o[mask] ** 2) for o in out) if isinstance(out, tuple) else np.mean(out[mask] ** 2)
        energies[name] = float(e)
    return dict(mask=mask, b=b, sky=sky, sigma_n2=float(sigma_n2), E=energies, dog=a1 - a3)


def single_scores(info):
    """Dictionary measure name -> score (higher = sharper)."""
    out = {}
    b = max(info["b"], 1e-9)
    for name, e in info["E"].items():
        bias = info["sigma_n2"] * KERNEL_ENERGY[name]
        ec = max(e - bias, 0.0)
        out[f"{name}"] = e
        out[f"{name}/b"] = e / b
        out[f"{name}/b2"] = e / b ** 2
        out[f"{name}-n/b2"] = ec / b ** 2
        # noise-penalised: signal energy times the signal's share of the band
        out[f"{name}-n/b2*snr"] = ec * ec / (e * b ** 2) if e > 0 else 0.0
    return out


# ------------------------------------------------------------------ two-pass
def _corr_at(d, r, mask, dy, dx):
    """Pearson correlation of d shifted by (dy, dx) against r over mask."""
    h, w = d.shape
    ys, xs = np.nonzero(mask)
    yy, xx = ys + dy, xs + dx
    ok = (yy >= 0) & (yy < h) & (xx >= 0) & (xx < w)
    a = d[yy[ok], xx[ok]]; c = r[ys[ok], xs[ok]]
    a = a - a.mean(); c = c - c.mean()
    den = np.sqrt(np.dot(a, a) * np.dot(c, c))
    return float(np.dot(a, c) / den) if den > 0 else 0.0


def peak_correlation(d, r, mask, max_steps=3):
    """Hill-climbs the integer shift of d that best matches r (3x3
    neighbourhood, at most max_steps moves), then refines with a parabola
    through the 3 values along each axis.  Returns (peak value, dy, dx)."""
    cy = cx = 0
    cache = {}

    def c(y, x):
        if (y, x) not in cache:
            cache[(y, x)] = _corr_at(d, r, mask, y, x)
        return cache[(y, x)]

    for _ in range(max_steps + 1):
        best = max(((c(cy + j, cx + i), j, i) for j in (-1, 0, 1) for i in (-1, 0, 1)))
        if best[1] == 0 and best[2] == 0:
            break
        cy += best[1]; cx += best[2]
    c0 = c(cy, cx)
    peak = c0
    fy = fx = 0.0
    for axis in (0, 1):
        m = c(cy - 1, cx) if axis == 0 else c(cy, cx - 1)
        p = c(cy + 1, cx) if axis == 0 else c(cy, cx + 1)
        den = m - 2 * c0 + p
        if den < 0:
            off = 0.5 * (m - p) / den
            peak -= (p - m) ** 2 / (8 * den)      # parabola's top (den < 0: raises it)
            if axis == 0: fy = off
            else: fx = off
    return peak, cy + fy, cx + fx


def fourier_shift(img, dy, dx):
    h, w = img.shape
    fy = np.fft.fftfreq(h)[:, None]; fx = np.fft.rfftfreq(w)[None, :]
    return np.fft.irfft2(np.fft.rfft2(img) * np.exp(2j * np.pi * (fy * dy + fx * dx)), s=(h, w))


def build_reference(crops, order, share=0.10):
    """Mean of the best `share` crops (by pass-one order, best first), each
    aligned to the best one by the DoG peak correlation (sub-pixel)."""
    k = max(3, int(round(share * len(crops))))
    best = order[:k]
    x0 = np.asarray(crops[best[0]], float)
    i0 = analyse(x0)
    acc = x0.copy()
    for i in best[1:]:
        x = np.asarray(crops[i], float)
        _, dy, dx = peak_correlation(_dog(x), i0["dog"], i0["mask"])
        acc += fourier_shift(x, dy, dx) if (dy or dx) else x   # x(p + d) matches ref(p)
    ref = acc / k
    info = analyse(ref)
    return ref, info


def two_pass_score(x_dog, ref_info, ref_mask):
    v, _, _ = peak_correlation(x_dog, ref_info["dog"], ref_mask)
    return v
