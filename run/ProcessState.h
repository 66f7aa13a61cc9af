#pragma once
/// @file Everything a run leaves for the next run of the same process. The
/// program owns one ProcessState for its lifetime and hands it to each run;
/// each test makes a fresh one.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "run/CropKeeper.h"
#include "run/CropStore.h"
#include "run/FrameSource.h"
#include "run/FrameWriter.h"
#include "run/QualityRecorder.h"
#include "run/RunOutcome.h"
#include "run/RunSettings.h"
#include "run/TotalAhead.h"
#include "tracking/TrackerState.h"

namespace tessavo {

/// The state of the run in progress.
struct RunState {
    uint32_t frameIndex = 0;  ///< 0-based index of the frame being processed
    uint32_t frameCount = 0;  ///< frames the source promises
    int32_t frameWidth = 0;   ///< size of the current frame
    int32_t frameHeight = 0;
    int32_t droppedCount = 0;      ///< frames dropped in this run
    bool sourceExhausted = false;  ///< the source delivered fewer frames than it promised
    uint32_t framesProcessed = 0;
    std::vector<FrameFault> frameFaults;  ///< as RunOutcome::frameFaults
    std::unique_ptr<FrameSource> source;
    /// ColourMode: the colour writer; PerChannelMode: red, green, blue.
    std::vector<std::unique_ptr<FrameWriter>> writers;
    /// The last kept frame's cut-outs; their blocks serve the next frame's.
    std::vector<PackedDib> crops;
    /// A full-frame run's next total, summed while this frame is written;
    /// made at the first. It reads the source's frames: declared after the
    /// source, so that it ends first, and told to forget before the source
    /// is closed.
    std::unique_ptr<TotalAhead> totalAhead;
    /// What the run hands its crops and times to as it goes (RunHooks); not
    /// owned, null when the front end wants none.
    CropKeeper* cropKeeper = nullptr;
    /// Every position logged so far, for RunOutcome::frames.
    std::vector<FrameRecord> records;
    /// Set when the run measures quality: what pass one found of each frame
    /// the rules kept.
    std::unique_ptr<QualityRecorder> quality;
    /// Per-channel mode: the colour crop quality is measured on.
    std::vector<PackedDib> qualityCrop;
    /// Set when the run writes only once it has chosen by quality: the crops
    /// of each frame the rules kept, in the order quality->frames() has them.
    std::unique_ptr<CropStore> chosenLater;
    /// Why the run stopped measuring quality (its spool failed) while it
    /// went on writing; as RunOutcome::qualityLost.
    std::optional<ErrorFacts> qualityLost;
};

/// The folder chosen for image-folder input and its sorted image names; kept
/// until a later confirmed choice replaces it, never used again unchosen.
struct ImageFolderChoice {
    std::string chosenFolder;
    std::vector<std::string> fileNames;
    uint32_t otherFiles = 0;  ///< entries left out: not PNG, JPEG or FITS by their names, or hidden
};

struct ProcessState {
    RunSettings settings;
    RunState run;
    TrackerState tracker;
    std::optional<std::string> chosenVideoFile;  ///< what the file chooser last confirmed
    std::optional<ImageFolderChoice> imageFolder;
};

}  // namespace tessavo
