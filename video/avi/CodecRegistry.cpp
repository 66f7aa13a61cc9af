/*
 * Builds, once per process, the list of AVI codecs this FFmpeg build can use, and looks entries up
 * by name. A fixed candidate list is filtered: a candidate is kept only when its encoder exists,
 * takes each pixel format the entry names, and the AVI muxer reports it can carry that codec. The
 * uncompressed "raw" entry comes first and is always present; kept candidates follow in candidate
 * order.
 */
#include "video/avi/CodecRegistry.h"

#include <algorithm>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace tessavo {

namespace {

// One encoder to try: its name, whether it is lossless, the formats for 24-bit, 8-bit and
// odd-sized frames (NONE: no separate odd-size format), its options, whether every frame is a key
// frame, and a fixed quantiser (0: none).
struct Candidate {
    const char* name;
    bool lossless;
    AVPixelFormat colour;
    AVPixelFormat plane;
    AVPixelFormat oddSize;
    std::vector<std::pair<std::string, std::string>> options;
    bool everyFrameKey;
    int fixedQuality = 0;
};

/// Each checked by writing and reading back through FFmpeg: the lossless ones
/// give back every crop and plane exactly in the formats chosen here.
std::vector<Candidate> Candidates()
{
    // Only mjpeg and mpeg4 set a fixed quantiser (2), only ffv1 makes every frame a key frame, and
    // only libx264 has an odd-size format (4:4:4 instead of 4:2:0).
    return {
        {"ffv1", true, AV_PIX_FMT_BGR0, AV_PIX_FMT_GRAY8, AV_PIX_FMT_NONE, {}, true},
        {"ffvhuff", true, AV_PIX_FMT_RGB24, AV_PIX_FMT_GRAY8, AV_PIX_FMT_NONE, {}, false},
        {"magicyuv", true, AV_PIX_FMT_GBRP, AV_PIX_FMT_GRAY8, AV_PIX_FMT_NONE, {}, false},
        {"png", true, AV_PIX_FMT_RGB24, AV_PIX_FMT_GRAY8, AV_PIX_FMT_NONE, {}, false},
        {"utvideo", true, AV_PIX_FMT_GBRP, AV_PIX_FMT_GBRP, AV_PIX_FMT_NONE, {}, false},
        {"huffyuv", true, AV_PIX_FMT_RGB24, AV_PIX_FMT_RGB24, AV_PIX_FMT_NONE, {}, false},
        {"libx264rgb", true, AV_PIX_FMT_BGR24, AV_PIX_FMT_BGR24, AV_PIX_FMT_NONE, {{"qp", "0"}}, false},
        {"mjpeg", false, AV_PIX_FMT_YUVJ420P, AV_PIX_FMT_YUVJ420P, AV_PIX_FMT_NONE, {}, false, 2},
        {"mpeg4", false, AV_PIX_FMT_YUV420P, AV_PIX_FMT_YUV420P, AV_PIX_FMT_NONE, {}, false, 2},
        {"libx264", false, AV_PIX_FMT_YUV420P, AV_PIX_FMT_YUV420P, AV_PIX_FMT_YUV444P, {{"crf", "16"}}, false},
    };
}

// An encoder that lists no pixel formats is taken to accept any.
bool Supports(const AVCodec* encoder, AVPixelFormat format)
{
    if (!encoder->pix_fmts)
        return true;
    for (const AVPixelFormat* f = encoder->pix_fmts; *f != AV_PIX_FMT_NONE; ++f)
        if (*f == format)
            return true;
    return false;
}

std::vector<CodecEntry> BuildRegistry()
{
    std::vector<CodecEntry> entries;
    // The raw entry needs no encoder check: BGR24 for colour frames, PAL8 for 8-bit planes, every
    // frame a key frame.
    entries.push_back(CodecEntry{CodecInfo{kRawCodecName, "Uncompressed (full frames)", true},
                                 AV_PIX_FMT_BGR24,
                                 AV_PIX_FMT_PAL8,
                                 AV_PIX_FMT_NONE,
                                 {},
                                 true,
                                 0});

    // Without FFmpeg's AVI muxer every candidate is skipped, leaving only the raw entry.
    const AVOutputFormat* avi = av_guess_format("avi", nullptr, nullptr);
    for (Candidate& c : Candidates()) {
        const AVCodec* encoder = avcodec_find_encoder_by_name(c.name);
        if (!encoder || !Supports(encoder, c.colour) || !Supports(encoder, c.plane) ||
            (c.oddSize != AV_PIX_FMT_NONE && !Supports(encoder, c.oddSize)))
            continue;
        // avformat_query_codec returns 1 only when the muxer can store the codec; 0 or a negative
        // error both reject it.
        if (!avi || avformat_query_codec(avi, encoder->id, FF_COMPLIANCE_NORMAL) != 1)
            continue;
        std::string description = encoder->long_name ? encoder->long_name : c.name;
        description += c.lossless ? " (lossless)" : " (lossy)";
        // The options can be moved out because each candidate comes from the temporary vector
        // returned by Candidates(), which lives until the loop ends.
        entries.push_back(CodecEntry{CodecInfo{c.name, description, c.lossless}, c.colour, c.plane, c.oddSize,
                                     std::move(c.options), c.everyFrameKey, c.fixedQuality});
    }
    return entries;
}

}  // namespace

const std::vector<CodecEntry>& AvailableCodecs()
{
    // A function-local static is built once, on first use, and C++ guarantees that initialisation
    // is thread-safe.
    static const std::vector<CodecEntry> registry = BuildRegistry();
    return registry;
}

std::optional<CodecEntry> FindCodec(const std::string& name)
{
    const auto& all = AvailableCodecs();
    // A linear search; names are unique in practice, so the first match is the only one.
    auto it = std::find_if(all.begin(), all.end(), [&](const CodecEntry& e) { return e.info.name == name; });
    if (it == all.end())
        return std::nullopt;
    // Returns a copy, so callers may keep it past any later lookups.
    return *it;
}

}  // namespace tessavo
