#pragma once
/// @file The tests' seam into the AVI decoders: what only tests and the
/// fuzz target use, kept out of the production headers, which name this
/// struct as a friend and nothing more.

#include <memory>
#include <string>
#include <vector>

#include "frame/RunError.h"
#include "video/avi/AviDecoder.h"
#include "video/avi/ParallelMjpegDecoder.h"

namespace tessavo {

struct AviTestAccess {
    /// An AviDecoder over an AVI file's bytes in memory, read as AVI (no
    /// other format is guessed at), `name` standing for the file in
    /// messages; everything after opening is the path entry's. Throws as
    /// the path entry.
    static std::unique_ptr<AviDecoder> FromBytes(std::string name, std::vector<uint8_t> bytes)
    {
        return std::unique_ptr<AviDecoder>(new AviDecoder(std::move(name), std::move(bytes)));
    }

    /// For tests of the probe: every packet alternates between the two
    /// decoders, whatever its tables say. Call before the first next.
    static void AlternateAlways(ParallelMjpegDecoder& decoder) { decoder.alternateAlways_ = true; }

    static const AviDecoder& FileOf(const ParallelMjpegDecoder& decoder) { return decoder.file_; }
};

namespace test {

/// The positions of `decoder` (of `file`) as a caller that stops at the
/// first fault takes them: true for a picture, false at the end, empty
/// chunks passed over; throws the RunError of a damaged position.
template <class Decoder> bool DecodeNextOf(Decoder& decoder, const AviDecoder& file, AVFrame& picture)
{
    for (;;) {
        const AviDecoder::Decoded decoded = decoder.next(picture);
        switch (decoded.kind) {
        case AviDecoder::Decoded::Picture: return true;
        case AviDecoder::Decoded::End: return false;
        case AviDecoder::Decoded::Skipped: continue;
        case AviDecoder::Decoded::Damaged: throw file.damageError(decoded);
        }
    }
}

inline bool DecodeNext(AviDecoder& decoder, AVFrame& picture) { return DecodeNextOf(decoder, decoder, picture); }

inline bool DecodeNext(ParallelMjpegDecoder& decoder, AVFrame& picture)
{
    return DecodeNextOf(decoder, AviTestAccess::FileOf(decoder), picture);
}

}  // namespace test
}  // namespace tessavo
