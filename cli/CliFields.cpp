/*
 * Gives each run setting and each switch its command-line option name, without the leading dashes,
 * and its help line. ParseCommandLine reads these pairs to declare the options and flags, so a
 * name changed here changes what users type. The views point at string literals, so they stay
 * valid for the whole program.
 */
#include "cli/CliFields.h"

namespace tessavo::cli {

OptionWords WordsOf(Field field)
{
    switch (field) {
    case Field::CropWidth: return {"crop-width", "crop width in pixels (odd values are made even)"};
    case Field::CropHeight: return {"crop-height", "crop height in pixels (odd values are made even)"};
    case Field::BrightnessFactor: return {"brightness-factor", "threshold = brightest pixel of frame 0 × this"};
    case Field::OutputStem:
        // Adjacent literals join into one help string. The escaped quotes print as plain quotes in
        // the help.
        return {
            "output",
            "output stem; \".avi\" (or \"r.avi\", \"g.avi\", \"b.avi\"; \".ser\" with --codec ser) is appended; "
            "--codec tiff, fits or png write the folder STEM (or STEMr, STEMg, STEMb) of pictures STEM_00001.tif "
            "…"};
    case Field::FramesPerSecond: return {"fps", "frames per second of the output"};
    case Field::SearchFactor: return {"search-factor", "search window = crop size × this"};
    case Field::FallFactor:
        return {"fall-factor", "search the whole frame when the window sum falls below last sum × this"};
    case Field::Threshold: return {"threshold", "the threshold of the run"};
    case Field::DropFallFactor: return {"drop-fall-factor", "mark a frame whose sum falls below last sum × this"};
    case Field::BestFrames:
        // The embedded newline breaks this help text across two lines when it is printed.
        return {"best", "keep the N best frames, or with P% the best P percent, of those the other\n"
                        "rules keep (default: all)"};
    }
    // Reached only when the value matches no case above; both words are then empty.
    return {"", ""};
}

OptionWords WordsOf(Switch option)
{
    switch (option) {
    case Switch::PerChannel: return {"per-channel", "three 8-bit outputs, one per colour channel"};
    case Switch::DropOutOfBounds: return {"drop-out-of-bounds", "drop frames whose crop window leaves the frame"};
    case Switch::DropOnFall: return {"drop-on-fall", "drop frames marked for a fall in brightness"};
    case Switch::FullFrame: return {"full-frame", "no tracking: fixed window, dropping by total brightness"};
    // ParseCommandLine makes no flag from these words, because it tells a folder input from a file
    // by the input path itself.
    case Switch::ImageFolderInput: return {"image-folder", "the input is a folder of JPEG/PNG images"};
    case Switch::Debayer:
        return {"debayer", "a Bayer mosaic capture goes into an AVI as colour (default: its samples as grey)"};
    case Switch::SkipQuality: return {"no-quality", "do not measure the frames' quality"};
    // ParseCommandLine declares --order on its own as a choice between "time" and "quality", using
    // only this help text, and turns the word into the BestFirst switch after parsing.
    case Switch::BestFirst:
        return {"order", "the order of the kept frames in the output: time or quality (best first)"};
    }
    // Reached only when the value matches no case above; both words are then empty.
    return {"", ""};
}

}  // namespace tessavo::cli
