#pragma once
/// @file An uncompressed AVI written byte by byte, as capture programs write
/// them, without the project's own writers: a sample made by a faulty
/// writer would hide that fault from the tests that read it.

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace tessavo::sample {

/// What the stream's frames hold.
struct AviFormat {
    /// The FourCC of a camera's own samples ("Y800", "Y16 ", "BY8 ", "GRBG"
    /// …), rows top first without padding; empty: 24-bit BGR (BI_RGB), rows
    /// from the bottom, each padded to 4 bytes, as every Video for Windows
    /// reader takes it.
    std::string fourcc;
    int bitCount = 24;  ///< bits a pixel: 24, 16 or 8
    int width = 0;
    int height = 0;
    int fps = 30;
};

/// Writes the header, then each frame as it is added. A capture of more than
/// about 1 GiB is split into RIFF parts with OpenDML indexes, as large
/// captures are; a smaller one is a plain AVI with an idx1 index. Every
/// failure throws std::runtime_error.
class AviOut {
public:
    /// `frames`: how many frames will be added, which sizes the header.
    AviOut(const std::string& path, const AviFormat& format, int frames);

    /// Bytes of one frame as the file holds it: BGR rows padded, camera rows
    /// not.
    size_t frameBytes() const { return frameBytes_; }
    /// One frame, `frameBytes()` bytes in the file's order.
    void Add(const uint8_t* frame);
    /// Writes the indexes and the sizes; the file is complete after it.
    void Finish();

private:
    struct Part {
        uint64_t riffSizeAt = 0;       ///< where its RIFF's size field stands
        uint64_t moviSizeAt = 0;       ///< where its movi list's size field stands
        uint64_t moviAt = 0;           ///< where its "movi" stands: idx1 counts from it
        std::vector<uint64_t> chunks;  ///< where each frame's chunk stands
    };
    /// A finished part's standard index (ix00): where it stands, its size,
    /// its frames.
    struct PartIndex {
        uint64_t at;
        uint32_t size;
        uint32_t frames;
    };

    void WriteHeader();
    void StartPart();
    void EndPart();
    /// Writes `tag` and a size to be patched by Close; returns where the size stands.
    uint64_t Open(const char* tag);
    void Close(uint64_t sizeAt);
    void Tag(const char* tag);
    void Put8(uint32_t v);
    void Put16(uint32_t v);
    void Put32(uint32_t v);
    void Put64(uint64_t v);
    void Patch32(uint64_t at, uint32_t v);
    uint64_t At();
    void Check(const char* what);

    std::ofstream file_;
    std::string path_;
    AviFormat format_;
    uint32_t frameBytes_ = 0;
    uint32_t chunkBytes_ = 0;  ///< a frame's chunk: header, data, pad byte
    bool openDml_ = false;
    uint32_t framesPerPart_ = 0;
    uint32_t indexSlots_ = 0;  ///< entries the super index has room for
    uint64_t riffSizeAt_ = 0, avihFramesAt_ = 0, strhLengthAt_ = 0, superIndexAt_ = 0, dmlhFramesAt_ = 0;
    std::vector<Part> parts_;
    std::vector<PartIndex> indexes_;
    uint32_t framesAdded_ = 0;
};

}  // namespace tessavo::sample
