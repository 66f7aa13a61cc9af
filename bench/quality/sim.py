"""Seeing simulator: planetary crops with surface detail, degraded frame by
frame by a lucky-imaging atmosphere, with a per-frame ground-truth quality.

Pipeline of one frame t (all lengths in crop pixels):

  pristine P      scene rendered once, 3x3 supersampled, electrons at no cloud
  warped   W_t    P sampled at p + w_t(p)            (w_t: smooth random field)
  truth    T_t    W_t (*) PSF_t                      noise-free, centred
  observed O_t    T_t shifted by the crop residual e_t, times the cloud factor
                  on the planet, + sky, + shot/read noise, quantised
  reference R     P (*) core                         what a perfect frame shows

  PSF_t = S_t * core + (1 - S_t) * halo_t
      core   = Gaussian sigma 1.0 px (stands in for the Airy core)
      halo_t = Moffat beta 2.5, FWHM = 2.355 * sigma_h(t)

  quality truth q_t = Pearson correlation, over the reference's eroded object
      mask, of DoG(T_t) and DoG(R) with DoG = G(1 px) - G(3 px).
      Scale-invariant in both, so the cloud factor (which only scales the
      planet; the sky is removed by the DoG) does not change it, nor does the
      crop residual e_t (T_t is the un-shifted frame, as a stacker registers).

See REPORT.md for the parameters as numbers and the port to C++.
"""
import numpy as np
from scipy import ndimage

import rng

# ---------------------------------------------------------------- constants
SS = 3                      # supersampling of the pristine render
PEAK_E = 760.0              # electrons of the brightest planet pixel (8-bit: 190 ADU)
SKY_E = 24.0                # sky background, electrons (8-bit: 6 ADU)
READ_E = 3.0                # read noise, electrons rms
E_PER_ADU8 = 4.0            # 8-bit gain; 12-bit gain is 16x finer, stored <<4 in 16 bits
CORE_SIGMA = 1.0
MOFFAT_BETA = 2.5
MARGIN = 32                 # canvas margin around the crop for warping/convolution

# stream ids of rng.stream_key(seed, id)
ST_SCENE, ST_SEEING, ST_WARPAMP, ST_WARP, ST_OFFSET, ST_CLOUD, ST_NOISE = range(1, 8)


# ------------------------------------------------------------------ scenes
def _sphere_grid(h, w, cx, cy, radius, flattening=1.0):
    """Supersampled sample positions -> sphere coordinates.  Image rows go
    down, so Y (north) is -dy.  Returns X, Y, Z(=mu), inside, lat, lon."""
    off = (np.arange(SS) + 0.5) / SS - 0.5
    ys = (np.arange(h)[:, None] + off[None, :]).ravel()
    xs = (np.arange(w)[:, None] + off[None, :]).ravel()
    X = (xs[None, :] - cx) / radius
    Y = -(ys[:, None] - cy) / (radius * flattening)
    X, Y = np.broadcast_arrays(X, Y)
    rho2 = X * X + Y * Y
    inside = rho2 < 1.0
    Z = np.sqrt(np.clip(1.0 - rho2, 0.0, 1.0))
    lat = np.arcsin(np.clip(Y, -1, 1))
    lon = np.arctan2(X, np.maximum(Z, 1e-9))
    return X, Y, Z, inside, lat, lon


def _downsample(a):
    h, w = a.shape[-2] // SS, a.shape[-1] // SS
    return a.reshape(a.shape[:-2] + (h, SS, w, SS)).mean(axis=(-3, -1))


def _add_blob(field, lat, lon, lat0, lon0, s_lat, s_lon, amp, cy, cx, radius, flat=1.0, tilt=0.0):
    """Adds amp * Gaussian in (lon*cos(lat0), lat), optionally tilted, over
    its bounding box only (the grid is supersampled image space)."""
    # where the blob's centre falls on the image, and how far it can reach
    if abs(lon0) > np.pi / 2:
        return
    px = cx + radius * np.cos(lat0) * np.sin(lon0)
    py = cy - radius * flat * np.sin(lat0)
    reach = 3.5 * max(s_lat, s_lon) * radius * SS + 2 * SS
    y0 = max(0, int((py + 0.5) * SS - reach)); y1 = min(field.shape[0], int((py + 0.5) * SS + reach) + 1)
    x0 = max(0, int((px + 0.5) * SS - reach)); x1 = min(field.shape[1], int((px + 0.5) * SS + reach) + 1)
    if y0 >= y1 or x0 >= x1:
        return
    dlat = lat[y0:y1, x0:x1] - lat0
    dlon = (lon[y0:y1, x0:x1] - lon0) * np.cos(lat0)
    if tilt:
        c, s = np.cos(tilt), np.sin(tilt)
        dlon, dlat = c * dlon + s * dlat, -s * dlon + c * dlat
    field[y0:y1, x0:x1] += amp * np.exp(-0.5 * ((dlat / s_lat) ** 2 + (dlon / s_lon) ** 2))


def render_jupiter(h, w, cx, cy, radius, seed):
    """Banded planet: belts, fine zonal turbulence, ovals, a red spot,
    festoons.  Returns (3, h, w) electrons (R, G, B) with no sky, and the
    geometric disc coverage (h, w)."""
    flat = 0.935
    X, Y, Z, inside, lat, lon = _sphere_grid(h, w, cx, cy, radius, flat)
    key = rng.stream_key(seed, ST_SCENE)
    U = lambda n, _c=[0]: (_c.__setitem__(0, _c[0] + n), rng.uniform(key, _c[0] - n, n))[1]

    band = (0.80 + 0.20 * np.cos(lat * 11.0) * np.cos(lat * 3.0)
            + 0.05 * np.cos(lat * 27.0 + 0.7) + 0.03 * np.cos(lat * 41.0 + 1.9))
    belt = np.clip((0.95 - band) / 0.3, 0.0, 1.0)
    detail = np.zeros_like(X)
    # fine turbulence: 48 waves, wavenumber 8..150 rad^-1, zonally stretched
    n = 48
    u = U(4 * n).reshape(4, n)
    kmag = 8.0 * (150.0 / 8.0) ** u[0]
    ang = (u[1] - 0.5) * np.pi
    kl, kp = 0.35 * kmag * np.cos(ang), kmag * np.sin(ang) + 0.3 * kmag
    amp = kmag ** -0.5
    amp *= 0.05 / np.sqrt(0.5 * np.sum(amp ** 2))
    for i in range(n):
        detail += amp[i] * np.cos(kl[i] * lon + kp[i] * lat + 2 * np.pi * u[2, i])
    detail *= 0.4 + belt
    # ovals and barges
    n = 90
    u = U(6 * n).reshape(6, n)
    for i in range(n):
        lat0 = np.arcsin(1.8 * u[0, i] - 0.9)
        lon0 = (u[1, i] - 0.5) * 3.2
        s = 0.008 * (0.05 / 0.008) ** u[2, i]
        sign = 1.0 if u[4, i] < 0.6 else -1.0
        _add_blob(detail, lat, lon, lat0, lon0, s, s * (1.3 + 1.2 * u[3, i]),
                  sign * (0.08 + 0.14 * u[5, i]), cy, cx, radius, flat)
    # great red spot: dark core, bright collar
    _add_blob(detail, lat, lon, -0.38, 0.35, 0.07, 0.12, 0.10, cy, cx, radius, flat)
    _add_blob(detail, lat, lon, -0.38, 0.35, 0.045, 0.08, -0.22, cy, cx, radius, flat)
    # festoons: dark tilted streaks hanging from a belt edge
    n = 16
    u = U(3 * n).reshape(3, n)
    for i in range(n):
        lon0 = -1.4 + 2.8 * (i + 0.5 * u[0, i]) / n
        _add_blob(detail, lat, lon, 0.10 + 0.03 * u[1, i], lon0, 0.010, 0.05, -0.16, cy, cx, radius, flat,
                  tilt=0.5 + 0.5 * u[2, i])
    limb = 1.0 - 0.55 * (1.0 - Z)
    lum = band + detail
    colour_base = np.array([1.0, 0.87, 0.70])
    colour_gain = np.array([0.8, 1.0, 1.3])      # belts and spots redder: deeper in blue
    rgb = np.empty((3,) + X.shape)
    for c in range(3):
        rgb[c] = colour_base[c] * limb * (1.0 + colour_gain[c] * (lum - 1.0)) * inside
    rgb = np.clip(rgb, 0, None) * PEAK_E
    return _downsample(rgb), _downsample(inside.astype(float))


def render_moon(h, w, cx, cy, radius, seed, phase_deg=100.0, tilt_deg=20.0):
    """Cratered crescent: Lambert-lit sphere with a crater height field (bowl,
    raised rim) and maria; the terminator makes crater relief stand out.
    Returns (3, h, w) electrons and the geometric disc coverage."""
    X, Y, Z, inside, lat, lon = _sphere_grid(h, w, cx, cy, radius)
    key = rng.stream_key(seed, ST_SCENE)
    U = lambda n, _c=[0]: (_c.__setitem__(0, _c[0] + n), rng.uniform(key, _c[0] - n, n))[1]
    height = np.zeros_like(X)       # in units of the radius
    albedo = np.ones_like(X)
    n = 2000
    u = U(4 * n).reshape(4, n)
    rmin, rmax = 0.006, 0.14
    for i in range(n):
        rc = min(rmax, rmin * (1.0 - u[2, i]) ** -0.5)          # N(>r) ~ r^-2
        lat0 = np.arcsin(1.9 * u[0, i] - 0.95)
        lon0 = (u[1, i] - 0.5) * np.pi
        px = cx + radius * np.cos(lat0) * np.sin(lon0)
        py = cy - radius * np.sin(lat0)
        reach = 1.8 * rc * radius * SS + 2 * SS
        y0 = max(0, int((py + 0.5) * SS - reach)); y1 = min(X.shape[0], int((py + 0.5) * SS + reach) + 1)
        x0 = max(0, int((px + 0.5) * SS - reach)); x1 = min(X.shape[1], int((px + 0.5) * SS + reach) + 1)
        if y0 >= y1 or x0 >= x1:
            continue
        r = np.hypot(lat[y0:y1, x0:x1] - lat0, (lon[y0:y1, x0:x1] - lon0) * np.cos(lat0)) / rc
        depth = 0.4 * rc * (0.6 + 0.8 * u[3, i])
        prof = np.where(r < 1.0, depth * (r * r - 1.0), 0.0) + 0.35 * depth * np.exp(-((r - 1.0) / 0.25) ** 2)
        height[y0:y1, x0:x1] += prof
    n = 7                            # maria: large, smooth, dark
    u = U(4 * n).reshape(4, n)
    for i in range(n):
        _add_blob(albedo, lat, lon, np.arcsin(1.4 * u[0, i] - 0.7), (u[1, i] - 0.5) * 2.8,
                  0.15 + 0.15 * u[2, i], 0.15 + 0.2 * u[3, i], -0.3, cy, cx, radius)
    n = 400                          # small albedo features: bright ejecta, dark floors
    u = U(5 * n).reshape(5, n)
    for i in range(n):
        s = 0.006 * (0.03 / 0.006) ** u[2, i]
        _add_blob(albedo, lat, lon, np.arcsin(1.9 * u[0, i] - 0.95), (u[1, i] - 0.5) * np.pi,
                  s, s * (1 + u[3, i]), 0.25 * (u[4, i] - 0.4), cy, cx, radius)
    # height along the line of sight of the bumpy sphere, its slopes -> normal
    F = Z * (1.0 + height)
    step = 1.0 / (radius * SS)
    Fy, Fx = np.gradient(F, step)
    Fy = -Fy                          # rows go down, Y goes up
    lim = 8.0
    Fx, Fy = np.clip(Fx, -lim, lim), np.clip(Fy, -lim, lim)
    nrm = np.sqrt(Fx * Fx + Fy * Fy + 1.0)
    a, t = np.radians(phase_deg), np.radians(tilt_deg)
    L = np.array([np.sin(a) * np.cos(t), np.sin(a) * np.sin(t), np.cos(a)])
    shade = np.clip((-Fx * L[0] - Fy * L[1] + L[2]) / nrm, 0.0, None)
    lum = np.clip(albedo, 0.2, None) * shade * inside * 1.25
    rgb = np.stack([lum * c for c in (1.0, 0.95, 0.88)]) * PEAK_E
    return _downsample(np.clip(rgb, 0, None)), _downsample(inside.astype(float))


# ------------------------------------------------------------------ seeing
def logistic(x):
    return 1.0 / (1.0 + np.exp(-x))


def seeing_series(n, seed, warp=True):
    """Per-frame atmosphere: Strehl-like share S of the core, halo sigma,
    rms warp displacement, crop residual (ex, ey), cloud factor, cloud kind.

      u_t = 0.85 u_{t-1} + sqrt(1-0.85^2) N        (u_0 = N)   seeing state
      v_t = 0.85 v_{t-1} + sqrt(1-0.85^2) N                    warp state
      S_t       = 0.05 + 0.55 * logistic(1.7 u_t)             0.05 .. 0.6
      sigma_h   = 2.0 + 2.5 * (0.6 - S_t) / 0.55              2.0 .. 4.5 px
      A_t (rms) = 0.3 + 1.7 * logistic(-1.7 (0.6 u_t + 0.8 v_t))   0.3 .. 2 px
      e_t       = (U - 0.5) + 0.3 N per axis                  crop residual
      cloud: a thin episode (factor 0.6 + 0.3 U, 3 + floor(10 U) frames)
             starts with probability 0.015, a thick one (0.1 + 0.3 U,
             2 + floor(7 U) frames) with 0.010, when no episode runs
             (cu[t,0] < 0.015 thin, else < 0.025 thick).
    """
    key = rng.stream_key(seed, ST_SEEING)
    nu = rng.normal(key, 0, 2 * n).reshape(n, 2)
    r, k = 0.85, np.sqrt(1 - 0.85 ** 2)
    u = np.empty(n); v = np.empty(n)
    u[0], v[0] = nu[0]
    for t in range(1, n):
        u[t] = r * u[t - 1] + k * nu[t, 0]
        v[t] = r * v[t - 1] + k * nu[t, 1]
    S = 0.05 + 0.55 * logistic(1.7 * u)
    sigma_h = 2.0 + 2.5 * (0.6 - S) / 0.55
    A = 0.3 + 1.7 * logistic(-1.7 * (0.6 * u + 0.8 * v)) if warp else np.zeros(n)
    ok = rng.stream_key(seed, ST_OFFSET)
    eu = rng.uniform(ok, 0, 2 * n).reshape(n, 2)
    en = rng.normal(ok, 2 * n, 2 * n).reshape(n, 2)
    offset = (eu - 0.5) + 0.3 * en
    ck = rng.stream_key(seed, ST_CLOUD)
    cu = rng.uniform(ck, 0, 4 * n).reshape(n, 4)
    cloud = np.ones(n); kind = np.zeros(n, int)     # 0 clear, 1 thin, 2 thick
    left, f, kd = 0, 1.0, 0
    for t in range(n):
        if left == 0:
            if cu[t, 0] < 0.015:
                left, f, kd = 3 + int(10 * cu[t, 2]), 0.6 + 0.3 * cu[t, 1], 1
            elif cu[t, 0] < 0.025:
                left, f, kd = 2 + int(7 * cu[t, 2]), 0.1 + 0.3 * cu[t, 1], 2
        if left > 0:
            cloud[t], kind[t] = f, kd
            left -= 1
    return dict(S=S, sigma_h=sigma_h, A=A, offset=offset, cloud=cloud, kind=kind)


def bspline_basis(npx, cell):
    """(npx, m) matrix of cubic B-spline weights: displacement at pixel p is
    sum_j c_j B(p / cell - j + 1); m = ceil(npx / cell) + 3 control points."""
    m = int(np.ceil(npx / cell)) + 3
    x = np.arange(npx)[:, None] / cell - (np.arange(m)[None, :] - 1)
    ax = np.abs(x)
    return np.where(ax < 1, 2 / 3 - ax ** 2 + ax ** 3 / 2, np.where(ax < 2, (2 - ax) ** 3 / 6, 0.0))


def moffat_kernel(h, w, sigma, beta=MOFFAT_BETA):
    """Moffat of FWHM 2.355 sigma, centred at (0,0) with wrap-around, sum 1."""
    fwhm = 2.3548 * sigma
    alpha = fwhm / (2 * np.sqrt(2 ** (1 / beta) - 1))
    y = np.minimum(np.arange(h), h - np.arange(h))[:, None]
    x = np.minimum(np.arange(w), w - np.arange(w))[None, :]
    k = (1 + (x * x + y * y) / alpha ** 2) ** -beta
    return k / k.sum()


def gauss_ft(h, w, sigma):
    fy = np.fft.fftfreq(h)[:, None]
    fx = np.fft.rfftfreq(w)[None, :]
    return np.exp(-2 * np.pi ** 2 * sigma ** 2 * (fx * fx + fy * fy))


# ------------------------------------------------------------------ DoG / truth
def dog(img, s1=1.0, s2=3.0):
    return ndimage.gaussian_filter(img, s1, mode="nearest") - ndimage.gaussian_filter(img, s2, mode="nearest")


def truth_quality(frame, ref_dog, mask):
    d = dog(frame)[mask]
    r = ref_dog[mask]
    d = d - d.mean(); r = r - r.mean()
    return float(np.dot(d, r) / np.sqrt(np.dot(d, d) * np.dot(r, r)))


# ------------------------------------------------------------------ capture
class Capture:
    """A rendered capture: observed frames (uint8 or uint16 array, mono
    (n, h, w), or an RGGB mosaic), truth q, cloud kind, series."""


def make_capture(obj="jupiter", diameter=120, crop=180, frames=400, seed=1, warp=True,
                 depths=(8, 16), bayer=False, erode_truth=8, keep_truth_frames=False):
    H = W = crop + 2 * MARGIN
    c = (H - 1) / 2.0
    radius = diameter / 2.0
    render = render_jupiter if obj == "jupiter" else render_moon
    rgb, disc = render(H, W, c, c, radius, seed)
    mono = rgb.mean(axis=0)
    chans = rgb if bayer else mono[None]
    ser = seeing_series(frames, seed, warp)
    sl = slice(MARGIN, MARGIN + crop)

    # reference (perfect frame) and the truth mask: the object (disc, or the lit
    # part for a crescent) eroded by erode_truth px
    core_ft = gauss_ft(H, W, CORE_SIGMA)
    ref = np.fft.irfft2(np.fft.rfft2(mono) * core_ft, s=(H, W))
    refc = ref[sl, sl]
    lit = refc > 0.25 * np.percentile(refc[disc[sl, sl] > 0.5], 99)
    tmask = ndimage.binary_erosion(lit, np.ones((2 * erode_truth + 1,) * 2))
    ref_dog = dog(refc)

    # warp field: cubic B-spline control points on cells of diameter/4 px
    cell = diameter / 4.0
    B = bspline_basis(H, cell)
    m = B.shape[1]
    wk = rng.stream_key(seed, ST_WARP)
    coeff = rng.normal(wk, 0, m * m * 2).reshape(2, m, m)
    rho_w = 0.75
    inner = disc > 0.5
    yy, xx = np.mgrid[0:H, 0:W].astype(float)
    fy = np.fft.fftfreq(H)[:, None]; fx = np.fft.rfftfreq(W)[None, :]
    nk = rng.stream_key(seed, ST_NOISE)

    n_out = {d: np.empty((frames, crop, crop), np.uint8 if d == 8 else np.uint16) for d in depths}
    q = np.empty(frames)
    truth_frames = [] if keep_truth_frames else None
    for t in range(frames):
        if t > 0:
            coeff = rho_w * coeff + np.sqrt(1 - rho_w ** 2) * rng.normal(wk, t * m * m * 2, m * m * 2).reshape(2, m, m)
        if ser["A"][t] > 0:
            dy = B @ coeff[0] @ B.T
            dx = B @ coeff[1] @ B.T
            dy -= dy[inner].mean(); dx -= dx[inner].mean()
            s = ser["A"][t] / np.sqrt(np.mean(dy[inner] ** 2 + dx[inner] ** 2))
            coords = np.array([yy + s * dy, xx + s * dx])
        psf_ft = ser["S"][t] * core_ft + (1 - ser["S"][t]) * np.fft.rfft2(moffat_kernel(H, W, ser["sigma_h"][t]))
        ey, ex = ser["offset"][t]
        shift_ft = np.exp(-2j * np.pi * (fy * ey + fx * ex))
        obs = []
        for ch in range(chans.shape[0]):
            src = chans[ch]
            if ser["A"][t] > 0:
                src = ndimage.map_coordinates(src, coords, order=3, mode="nearest")
            F = np.fft.rfft2(src) * psf_ft
            obs.append(np.fft.irfft2(F * shift_ft, s=(H, W))[sl, sl])
            if not bayer:
                tr = np.fft.irfft2(F, s=(H, W))[sl, sl]
        if bayer:
            # truth on the mono luminance: the mean of the three channels
            src = mono if ser["A"][t] == 0 else ndimage.map_coordinates(mono, coords, order=3, mode="nearest")
            tr = np.fft.irfft2(np.fft.rfft2(src) * psf_ft, s=(H, W))[sl, sl]
            yb, xb = np.mgrid[0:crop, 0:crop]
            # RGGB: red at (even row, even col), blue at (odd, odd)
            sig = np.where((yb % 2 == 0) & (xb % 2 == 0), obs[0],
                           np.where((yb % 2 == 1) & (xb % 2 == 1), obs[2], obs[1]))
        else:
            sig = obs[0]
        q[t] = truth_quality(tr, ref_dog, tmask)
        if truth_frames is not None:
            truth_frames.append(tr.astype(np.float32))
        e = np.clip(sig, 0, None) * ser["cloud"][t] + SKY_E
        noise = rng.normal(nk, t * crop * crop, crop * crop).reshape(crop, crop)
        e = e + np.sqrt(e + READ_E ** 2) * noise
        for d in depths:
            if d == 8:
                n_out[d][t] = np.clip(np.floor(e / E_PER_ADU8 + 0.5), 0, 255)
            else:   # 12 significant bits, left-aligned in 16
                n_out[d][t] = np.clip(np.floor(e * (16 / E_PER_ADU8) + 0.5), 0, 4095).astype(np.uint16) << 4
    cap = Capture()
    cap.frames = n_out; cap.q = q; cap.series = ser; cap.kind = ser["kind"]; cap.bayer = bayer
    cap.ref = refc; cap.tmask = tmask; cap.truth_frames = truth_frames
    cap.desc = dict(obj=obj, diameter=diameter, crop=crop, frames=frames, warp=warp, seed=seed)
    return cap
