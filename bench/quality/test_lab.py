#!/usr/bin/python3
"""Tests of the lab's pieces that, if wrong, would make the numbers lie.

  /usr/bin/python3 -m unittest test_lab        (from bench/quality)
"""
import os
import sys
import unittest

import numpy as np
from scipy import ndimage

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import measures as M  # noqa: E402
import rng  # noqa: E402
import sim  # noqa: E402


def disc_scene(size=96, diameter=56, detail=True, seed=3):
    """A limb-less textured disc on a dark sky, float, in 8-bit-like units."""
    yy, xx = np.mgrid[0:size, 0:size] - (size - 1) / 2
    inside = np.hypot(yy, xx) < diameter / 2
    tex = np.zeros((size, size))
    if detail:
        r = np.random.default_rng(seed)
        tex = ndimage.gaussian_filter(r.normal(size=(size, size)), 1.5) * 60
    return 6 + inside * (150 + tex)


class RngTest(unittest.TestCase):
    def test_counter_form_is_sequential_splitmix64(self):
        seed = 0x1234
        state, seq = seed, []
        for _ in range(5):
            state = (state + rng.GOLDEN) & rng.MASK
            seq.append(rng.mix64(state))
        self.assertEqual([int(v) for v in rng.bits(seed, 0, 5)], seq)
        self.assertEqual(int(rng.bits(seed, 3, 1)[0]), seq[3])

    def test_normal_has_unit_variance(self):
        n = rng.normal(rng.stream_key(1, 2), 0, 200000)
        self.assertAlmostEqual(n.mean(), 0, delta=0.01)
        self.assertAlmostEqual(n.std(), 1, delta=0.01)


class TruthTest(unittest.TestCase):
    def test_truth_is_one_for_the_reference_and_ignores_brightness(self):
        ref = ndimage.gaussian_filter(disc_scene(), 1.0)
        mask = ndimage.binary_erosion(ref > 60, np.ones((9, 9)))
        rd = sim.dog(ref)
        for scale, offset in [(1, 0), (0.2, 0), (0.7, 30), (256, 0)]:
            self.assertAlmostEqual(sim.truth_quality(ref * scale + offset, rd, mask), 1.0, places=9)

    def test_truth_falls_with_blur_and_with_warp(self):
        ref = ndimage.gaussian_filter(disc_scene(), 1.0)
        mask = ndimage.binary_erosion(ref > 60, np.ones((9, 9)))
        rd = sim.dog(ref)
        blurred = [sim.truth_quality(ndimage.gaussian_filter(ref, s), rd, mask) for s in (0.5, 1.0, 2.0, 3.0)]
        self.assertTrue(all(a > b for a, b in zip(blurred, blurred[1:])), blurred)
        shifted = [sim.truth_quality(ndimage.shift(ref, (0, d), order=3), rd, mask) for d in (0.25, 0.5, 1.0)]
        self.assertTrue(all(a > b for a, b in zip(shifted, shifted[1:])), shifted)


class MeasureTest(unittest.TestCase):
    NORMALISED = ["DoG/b2", "DoG-n/b2", "DoG-n/b2*snr", "LoG-n/b2", "Ten-n/b2", "Bren-n/b2"]

    def scores(self, x):
        return M.single_scores(M.analyse(x))

    def test_16_bit_scores_as_8_bit_times_256(self):
        x = np.floor(disc_scene() + np.random.default_rng(1).normal(0, 4, (96, 96)))
        a, b = self.scores(x), self.scores(x * 256)
        for m in self.NORMALISED:
            self.assertAlmostEqual(a[m] / b[m], 1.0, places=6, msg=m)

    def test_score_does_not_depend_on_crop_size_beyond_the_object(self):
        noise = np.random.default_rng(2).normal(0, 3, (160, 160))
        big = disc_scene(160) + noise
        small = big[32:128, 32:128]        # same disc, 96 px crop instead of 160
        a, b = self.scores(big), self.scores(small)
        for m in self.NORMALISED:
            self.assertAlmostEqual(a[m] / b[m], 1.0, delta=0.03, msg=m)

    def test_limb_is_not_counted(self):
        # a featureless disc: whatever the blur of its edge, no detail
        for s in (0.5, 1.0, 2.0, 3.0):
            x = ndimage.gaussian_filter(disc_scene(detail=False), s)
            self.assertLess(self.scores(x)["DoG/b2"], 1e-5, msg=s)   # real detail: >= 4e-4

    def test_noise_bias_is_removed_and_cloud_is_not_promoted(self):
        # featureless disc + Poisson-like noise: the raw /b2 energy grows as
        # the cloud dims the disc, the debiased one stays near zero
        r = np.random.default_rng(4)
        flat = disc_scene(detail=False)
        for cloud in (1.0, 0.5, 0.2):
            e = (flat - 6) * cloud * 4 + 24
            x = np.floor((e + np.sqrt(e + 9) * r.normal(size=e.shape)) / 4 + 0.5)
            info = M.analyse(x)
            expected = np.mean(e[info["mask"]] + 9) / 16
            self.assertAlmostEqual(info["sigma_n2"] / expected, 1.0, delta=0.15, msg=cloud)
            s = M.single_scores(info)
            self.assertLess(abs(s["DoG-n/b2"]), 0.1 * s["DoG/b2"], msg=cloud)

    def test_sharper_frames_score_higher(self):
        base = disc_scene()
        for m in ["LoG-n/b2", "Ten-n/b2", "Bren-n/b2", "DoG-n/b2", "DoG-n/b2*snr"]:
            s = [self.scores(ndimage.gaussian_filter(base, g))[m] for g in (0.8, 1.5, 2.5)]
            self.assertTrue(s[0] > s[1] > s[2], (m, s))

    def test_bayer_binning_scores_the_luminance(self):
        # a textured disc of colour (R, G, B) = (1, .87, .7) as an RGGB
        # mosaic: binned, it scores exactly as the binned grey scene does
        lum = disc_scene(192, 112) - 6
        yy, xx = np.mgrid[0:192, 0:192]
        gain = np.where((yy % 2 == 0) & (xx % 2 == 0), 1.0, np.where((yy % 2 == 1) & (xx % 2 == 1), 0.7, 0.87))
        a = self.scores(M.bin2x2(6 + lum * gain))
        b = self.scores(M.bin2x2(6 + lum * (1 + 0.87 * 2 + 0.7) / 4))
        for m in self.NORMALISED:
            self.assertAlmostEqual(a[m] / b[m], 1.0, delta=0.05, msg=m)


class TwoPassTest(unittest.TestCase):
    def test_peak_correlation_finds_a_subpixel_shift(self):
        x = disc_scene(detail=True)
        info = M.analyse(x)
        for dy, dx in [(0.0, 0.0), (0.4, -0.3), (1.3, 0.6), (-2.2, 1.0)]:
            moved = M.fourier_shift(x, -dy, -dx)        # moved(p) = x(p - d)
            peak, fy, fx = M.peak_correlation(M._dog(moved), info["dog"], info["mask"])
            self.assertAlmostEqual(fy, dy, delta=0.15)
            self.assertAlmostEqual(fx, dx, delta=0.15)
            self.assertGreater(peak, 0.97)


if __name__ == "__main__":
    unittest.main()
