#include "run/PrepareRun.h"

#include <cstdint>
#include <filesystem>
#include <system_error>

#include "run/FrameWriter.h"
#include "run/OutputPaths.h"
#include "frame/PackedDib.h"
#include "frame/RunError.h"
#include "run/QualityRun.h"
#include "run/SettingsText.h"
#include "tracking/ExactProduct.h"

namespace tessavo {
namespace {

void ReadCropSize(RunSettings& settings, RunControls& controls)
{
    settings.cropWidth = ReadIntegerField(Field::CropWidth, controls.text(Field::CropWidth));
    settings.cropHeight = ReadIntegerField(Field::CropHeight, controls.text(Field::CropHeight));
    settings.cropWidth = MakeEven(Field::CropWidth, settings.cropWidth);
    settings.cropHeight = MakeEven(Field::CropHeight, settings.cropHeight);
    controls.setText(Field::CropWidth, std::to_string(settings.cropWidth));
    controls.setText(Field::CropHeight, std::to_string(settings.cropHeight));
}

void ReadFactors(RunSettings& settings, const RunControls& controls)
{
    settings.searchFactor = ReadDecimalField(Field::SearchFactor, controls.text(Field::SearchFactor));
    settings.fallFactor = ReadDecimalField(Field::FallFactor, controls.text(Field::FallFactor));
    settings.brightnessFactor = ReadDecimalField(Field::BrightnessFactor, controls.text(Field::BrightnessFactor));
    settings.dropFallFactor = ReadDecimalField(Field::DropFallFactor, controls.text(Field::DropFallFactor));
}

void ReadQualityChoice(RunSettings& settings, const RunControls& controls)
{
    settings.bestFrames = ReadBestFrames(controls.text(Field::BestFrames));
    settings.bestFirst = controls.checked(Switch::BestFirst);
    settings.measureQuality = !controls.checked(Switch::SkipQuality);
}

void DeriveSearchWindow(RunSettings& settings)
{
    settings.searchWidth = TruncatedProduct(settings.cropWidth, settings.searchFactor);
    settings.searchHeight = TruncatedProduct(settings.cropHeight, settings.searchFactor);
    settings.marginX = static_cast<int32_t>((int64_t{settings.searchWidth} - settings.cropWidth) / 2);
    settings.marginY = static_cast<int32_t>((int64_t{settings.searchHeight} - settings.cropHeight) / 2);
}

/// An output file that is the input video would be replaced at the first
/// frame while the rest of the capture is still to be read: the capture
/// would be lost. Each output may still become a SER file (STEM.ser for
/// STEM.avi) when the codec is chosen, so both names are checked.
void RefuseOutputOverInput(const std::vector<std::string>& outputs, const std::vector<std::string>& serOutputs,
                           const std::string& input)
{
    std::vector<std::string> names;
    for (size_t i = 0; i < outputs.size(); ++i) {
        names.push_back(outputs[i]);
        names.push_back(serOutputs[i]);
    }
    for (const std::string& output : names) {
        std::error_code error;
        if (std::filesystem::equivalent(output, input, error)) {
            ErrorFacts facts;
            facts.kind = ErrorKind::OutputIsInput;
            facts.file = output;
            facts.other = input;
            throw RunError(facts);
        }
    }
}

/// Image-folder input. A confirmed choice replaces the list of an earlier
/// run; a cancelled one ends the run and leaves it.
bool OpenFolderSource(ProcessState& state, RunControls& controls, MediaBackend& media)
{
    const std::optional<std::string> folder = controls.chooseImageFolder(controls.text(Field::OutputStem));
    if (!folder)
        return false;
    FolderListing listing = media.ListImageFolder(*folder);
    state.imageFolder = ImageFolderChoice{*folder, std::move(listing.names), listing.otherFiles};
    state.run.source = media.OpenImageFolder(state.imageFolder->chosenFolder, state.imageFolder->fileNames);
    state.run.frameCount = state.run.source->frameCount();
    return true;
}

/// Video input (AVI, SER, any video FFmpeg reads). A cancelled chooser ends the run: nothing of an earlier run is
/// opened again.
VideoSource* OpenVideoSource(ProcessState& state, RunControls& controls, MediaBackend& media)
{
    const std::optional<std::string> file = controls.chooseVideoFile();
    if (!file)
        return nullptr;
    state.chosenVideoFile = *file;
    std::unique_ptr<VideoSource> source = media.OpenVideoSource(*state.chosenVideoFile);
    RunState& run = state.run;
    run.frameWidth = source->frameWidth();
    run.frameHeight = source->frameHeight();
    if (run.frameWidth <= 0 || run.frameHeight <= 0) {
        ErrorFacts facts;
        facts.kind = ErrorKind::NoPixels;
        facts.file = *state.chosenVideoFile;
        facts.width = run.frameWidth;
        facts.height = run.frameHeight;
        throw RunError(facts);
    }
    if (state.settings.fullFrameMode) {
        // Full frame: the crop takes the frame's size as it is, odd or not;
        // the search window keeps the one derived from the typed size. A
        // folder's frames have a size only once the first one is decoded
        // (the frame step takes it then).
        state.settings.cropWidth = run.frameWidth;
        state.settings.cropHeight = run.frameHeight;
        controls.setText(Field::CropWidth, std::to_string(run.frameWidth));
        controls.setText(Field::CropHeight, std::to_string(run.frameHeight));
    }
    run.frameCount = source->frameCount();
    VideoSource* opened = source.get();
    run.source = std::move(source);
    return opened;
}

}  // namespace

// Found at the first write instead, an unwritable crop would leave a
// header-less stub file behind.
void RefuseUnwritableCrop(const RunSettings& settings)
{
    ErrorFacts facts;
    facts.width = settings.cropWidth;
    facts.height = settings.cropHeight;
    if (settings.cropWidth <= 0 || settings.cropHeight <= 0) {
        facts.kind = ErrorKind::CropEmpty;
        throw RunError(facts);
    }
    if (settings.cropWidth > kLargestAviSide || settings.cropHeight > kLargestAviSide) {
        facts.kind = ErrorKind::CropSideTooLarge;
        facts.limit = kLargestAviSide;
        throw RunError(facts);
    }
    const uint32_t bitCount = settings.channelMode == ChannelMode::ColourMode ? 24 : 8;
    if (!DibDescribable(static_cast<uint64_t>(settings.cropWidth), settings.cropHeight, bitCount)) {
        facts.kind = ErrorKind::CropTooManyBytes;
        facts.bytes = uint64_t{DibRowStride(static_cast<uint32_t>(settings.cropWidth), bitCount)} *
                      static_cast<uint64_t>(settings.cropHeight);
        throw RunError(facts);
    }
}

bool PrepareRun(ProcessState& state, RunControls& controls, Preview& preview, MediaBackend& media)
{
    RunSettings& settings = state.settings;
    RunState& run = state.run;
    // Nothing of an earlier run reaches this one: the same input and settings
    // give the same result whatever ran before in the process.
    state.tracker = TrackerForNewRun();
    preview.SetOverlayPen();
    settings.channelMode =
        controls.checked(Switch::PerChannel) ? ChannelMode::PerChannelMode : ChannelMode::ColourMode;
    ReadCropSize(settings, controls);
    ReadFactors(settings, controls);
    ReadQualityChoice(settings, controls);
    settings.framesPerSecond = ReadFrameRate(controls.text(Field::FramesPerSecond));
    DeriveSearchWindow(settings);
    RefuseUnwritableCrop(settings);

    settings.fullFrameMode = controls.checked(Switch::FullFrame);
    settings.imageFolderInput = controls.checked(Switch::ImageFolderInput);
    VideoSource* video = nullptr;
    if (settings.imageFolderInput) {
        if (!OpenFolderSource(state, controls, media))
            return false;
    } else {
        video = OpenVideoSource(state, controls, media);
        if (!video)
            return false;
    }
    run.frameIndex = 0;
    settings.outputBase = controls.text(Field::OutputStem);
    if (video)
        video->OpenFrameDecoder();

    const std::vector<std::string> outputs = OutputPaths(settings.outputBase, settings.channelMode);
    const std::vector<std::string> serOutputs =
        OutputPaths(settings.outputBase, settings.channelMode, kSerCodecName);
    if (video)
        RefuseOutputOverInput(outputs, serOutputs, *state.chosenVideoFile);
    const RunPlan plan{video ? run.frameWidth : 0, video ? run.frameHeight : 0, settings.cropWidth,
                       settings.cropHeight, outputs};
    if (!controls.confirmRun(plan))
        return false;
    CodecChooser chooseCodec = [&controls](const std::string& path, int32_t bitCount) {
        return controls.chooseCodec(path, bitCount);
    };
    OutputOptions options{run.source->captureFacts(), controls.checked(Switch::Debayer), settings.framesPerSecond};
    const std::vector<std::string> pictureFolders =
        OutputPaths(settings.outputBase, settings.channelMode, kTiffCodecName);
    for (size_t i = 0; i < outputs.size(); ++i) {
        options.serPath = serOutputs[i];
        options.pictureFolder = pictureFolders[i];
        run.writers.push_back(media.CreateWriter(outputs[i], chooseCodec, options));
    }
    StartQuality(run, settings, media);
    return true;
}

}  // namespace tessavo
