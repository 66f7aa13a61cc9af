#pragma once
/// @file What a motion-JPEG packet takes from the decoder's state and what it
/// leaves there, so that two decoders can take turns on a stream.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace tessavo {

/// The parts of a motion-JPEG packet, before its picture data, that FFmpeg's
/// MJPEG decoder keeps for the packets after it.
struct MjpegPacketTables {
    /// The application and comment segments, byte for byte, with any marker
    /// of no known use: they set lasting switches (colour range, flipping).
    /// Of an "AVI1" segment only the field polarity, which FFmpeg reads.
    std::vector<uint8_t> settings;
    uint8_t quantDefined = 0;    ///< bit i: the packet defines quantisation table i
    uint8_t quantUsed = 0;       ///< bit i: its picture uses quantisation table i
    uint8_t huffmanDefined = 0;  ///< bit 4 × class + index: defines that Huffman table
    uint8_t huffmanUsed = 0;     ///< bit 4 × class + index: its scan uses that table
};

/// Reads a packet's tables and settings; nullopt unless the packet is one
/// self-contained baseline picture of `width` × `height`:
/// - it starts with a start-of-image marker;
/// - before its scan: well-formed segments, one frame header, baseline or
///   extended sequential (SOF0, SOF1), of that size, and no end of image;
/// - one scan, of every component, after which come only restart markers up
///   to the end-of-image marker (or the end of the packet), and no marker
///   after end of image.
/// Such a packet decodes the same on any decoder whose lasting settings and
/// tables agree on what the packet uses but does not define. Segments that
/// FFmpeg reads whole are stepped over by their length; elsewhere markers
/// are found as FFmpeg finds them: 0xFF followed by a byte from 0xC0 to 0xFE.
std::optional<MjpegPacketTables> ReadMjpegPacketTables(std::span<const uint8_t> packet, int32_t width,
                                                       int32_t height);

}  // namespace tessavo
