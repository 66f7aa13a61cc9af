#pragma once
/// @file The seeing model: frame after frame of a planet as a telescope shows
/// it through moving air, and how good each frame truly is. The model (its
/// numbers and why) is docs/quality.md, section 3; bench/quality/sim.py is
/// its reference, which this follows step for step:
///
///   pristine P    the scene, drawn once (sample/Planets)
///   warped        P sampled at p + w_t(p), w_t a smooth random field of
///                 0.3 … 2 px rms across the disc (none when blur only)
///   truth frame   warped ⊛ PSF_t, PSF_t = S_t core + (1 − S_t) halo_t
///   planet light  the truth frame shifted by a sub-pixel amount
///   quality       Pearson correlation, over the planet, of the truth frame's
///                 and a perfect frame's (P ⊛ core) band-pass detail
///
/// Sky, cloud, noise and quantisation are the caller's (sample/SeeingFrames).
/// Lengths in pixels, rows from the top, light in electrons. Floating point:
/// the same options give the same frames on one machine, and on others up to
/// the rounding of their maths library.

#include <cstdint>
#include <memory>
#include <vector>

#include "sample/Planets.h"

namespace tessavo::sample {

/// The atmosphere of one frame.
struct SeeingState {
    double strehl = 1;     ///< the share of light in the sharp core, 0.05 … 0.6
    double haloSigma = 0;  ///< the halo's width, 2 … 4.5 px
    double warpRms = 0;    ///< rms displacement of the warp over the disc, 0.3 … 2 px; 0: none
    double offsetY = 0;    ///< a crop's sub-pixel residual (rows), for captures of crops only
    double offsetX = 0;    ///< the same along the row
    double cloud = 1;      ///< how much of the planet's light gets through, 0.1 … 1
    int cloudKind = 0;     ///< 0 clear, 1 thin cloud, 2 thick cloud
};

/// The states of frames 0 … `frames` − 1 of the capture of `seed`: without
/// `warp` every warpRms is 0, without `clouds` every frame is clear; neither
/// changes the other draws.
std::vector<SeeingState> SeeingSeries(int frames, uint64_t seed, bool warp, bool clouds);

struct SeeingSettings {
    PlanetKind planet = PlanetKind::Jupiter;
    double diameter = 120;  ///< the planet's width at the equator, pixels
    int crop = 192;         ///< the square drawn; crop + 64 must be a power of two
    uint64_t seed = 1;
    int channels = 1;  ///< 1: the mono scene (the mean of the colours); 3: red, green, blue
};

/// The planet's light of each frame, on a square canvas of crop + 64 px with
/// the planet's centre at the canvas's middle ((canvas − 1) / 2 both ways)
/// before the shift. The quality is measured on the middle `crop` × `crop`
/// (the reference's crop); the 32 px beyond hold the halo's far light.
class SeeingModel {
public:
    /// Draws the scene and the perfect frame; throws std::invalid_argument
    /// for a crop + 64 that is not a power of two, a diameter below 8 px, or
    /// a lit part too thin to hold pixels 8 px from its edge (a crescent
    /// below about 100 px).
    explicit SeeingModel(const SeeingSettings& settings);
    ~SeeingModel();
    SeeingModel(const SeeingModel&) = delete;
    SeeingModel& operator=(const SeeingModel&) = delete;

    int crop() const;
    int canvas() const;
    /// The next frame (the warp evolves frame by frame, so frames come in
    /// order from 0) under `state`, shifted by (`shiftY`, `shiftX`) pixels:
    /// its light per channel into `planet` (canvas² each, no sky, no cloud),
    /// and its quality in −1 … 1, 1 a perfect frame.
    double Next(const SeeingState& state, double shiftY, double shiftX, std::vector<double> (&planet)[3]);

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};

}  // namespace tessavo::sample
