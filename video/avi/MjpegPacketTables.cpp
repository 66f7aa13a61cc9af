#include "video/avi/MjpegPacketTables.h"

#include <algorithm>

#include "frame/ByteOrder.h"

namespace tessavo {

namespace {

constexpr uint8_t kSof0 = 0xC0;
constexpr uint8_t kSof1 = 0xC1;
constexpr uint8_t kDht = 0xC4;
constexpr uint8_t kLastFrameHeader = 0xCF;
constexpr uint8_t kRst0 = 0xD0;
constexpr uint8_t kRst7 = 0xD7;
constexpr uint8_t kSoi = 0xD8;
constexpr uint8_t kEoi = 0xD9;
constexpr uint8_t kSos = 0xDA;
constexpr uint8_t kDqt = 0xDB;
constexpr uint8_t kDri = 0xDD;
constexpr uint8_t kApp0 = 0xE0;
constexpr uint8_t kApp15 = 0xEF;
constexpr uint8_t kSof48 = 0xF7;  ///< JPEG-LS
constexpr uint8_t kLse = 0xF8;    ///< JPEG-LS parameters
constexpr uint8_t kCom = 0xFE;

constexpr int kTables = 4;  ///< of each kind: indices 0 to 3

/// Frame headers of every coding but baseline and extended sequential
/// Huffman (progressive, lossless, arithmetic, hierarchical, JPEG-LS), and
/// the markers only such codings use.
bool BelongsToOtherCoding(uint8_t marker)
{
    if (marker >= kSof0 && marker <= kLastFrameHeader)
        return marker != kSof0 && marker != kSof1 && marker != kDht;
    return marker == kSof48 || marker == kLse;
}

/// Reads the packet's segments in order, as the decoder does.
class SegmentReader {
public:
    SegmentReader(std::span<const uint8_t> bytes, int32_t width, int32_t height)
        : bytes_(bytes), width_(width), height_(height)
    {}

    std::optional<MjpegPacketTables> read()
    {
        if (bytes_.size() < 2 || bytes_[0] != 0xFF || bytes_[1] != kSoi)
            return std::nullopt;
        size_t at = 2;
        int frameHeaders = 0;
        for (;;) {
            const size_t marker = nextMarker(at);
            if (marker == kNone)
                return std::nullopt;
            const uint8_t code = bytes_[marker + 1];
            // The segment's length field, when it has one, is at `body`.
            const size_t body = marker + 2;
            size_t end = body;
            bool ok = true;
            if (code == kSos) {
                return frameHeaders == 1 && readScanHeader(body) && onlyRestartsAfter(body)
                           ? std::optional(tables_)
                           : std::nullopt;
            } else if (code == kSof0 || code == kSof1) {
                ++frameHeaders;
                ok = readFrameHeader(body, end);
            } else if (code == kDqt) {
                ok = readQuantTables(body, end);
            } else if (code == kDht) {
                ok = readHuffmanTables(body, end);
            } else if (code == kDri) {
                ok = segmentEnd(body, end) && end - body == 4;
            } else if (code >= kApp0 && code <= kApp15) {
                ok = readApplicationSegment(marker, body, end);
            } else if (code == kCom) {
                ok = segmentEnd(body, end);
                if (ok)
                    keepSettings(marker, end);
            } else if (code == kEoi || BelongsToOtherCoding(code)) {
                ok = false;
            } else if (code != kSoi) {
                // Read over by the decoder; kept so that packets differing in
                // them are not taken as alike.
                keepSettings(marker, body);
            }
            if (!ok)
                return std::nullopt;
            at = end;
        }
    }

private:
    static constexpr size_t kNone = SIZE_MAX;

    size_t nextMarker(size_t from) const
    {
        for (size_t i = from; i + 1 < bytes_.size(); ++i)
            if (bytes_[i] == 0xFF && bytes_[i + 1] >= kSof0 && bytes_[i + 1] <= kCom)
                return i;
        return kNone;
    }

    uint32_t u16(size_t at) const { return LoadBe16(&bytes_[at]); }

    /// The end of the segment whose length field is at `body`, when the
    /// packet holds all of it.
    bool segmentEnd(size_t body, size_t& end) const
    {
        if (body + 2 > bytes_.size())
            return false;
        const size_t length = u16(body);
        if (length < 2 || body + length > bytes_.size())
            return false;
        end = body + length;
        return true;
    }

    void keepSettings(size_t from, size_t to)
    {
        tables_.settings.insert(tables_.settings.end(), bytes_.begin() + from, bytes_.begin() + to);
    }

    bool readApplicationSegment(size_t marker, size_t body, size_t& end)
    {
        // FFmpeg refuses one shorter than its 4-byte name and reads on from
        // its length field; a whole one it reads but for the last byte,
        // which it then looks at again for a marker.
        if (!segmentEnd(body, end) || end - body < 6)
            return false;
        // Of "AVI1" FFmpeg reads the field polarity alone; the field sizes
        // behind it change from packet to packet.
        const bool avi1 =
            end - body >= 7 && std::equal(bytes_.begin() + body + 2, bytes_.begin() + body + 6, "AVI1");
        keepSettings(marker, avi1 ? body + 7 : end);
        end -= 1;
        return true;
    }

    bool readFrameHeader(size_t body, size_t& end)
    {
        // length, precision, height, width, count, then 3 bytes a component
        if (!segmentEnd(body, end) || end - body < 8)
            return false;
        const size_t components = bytes_[body + 7];
        if (components == 0 || end - body != 8 + 3 * components ||
            u16(body + 3) != static_cast<uint32_t>(height_) || u16(body + 5) != static_cast<uint32_t>(width_))
            return false;
        components_ = components;
        for (size_t c = 0; c < components; ++c) {
            const uint8_t table = bytes_[body + 8 + 3 * c + 2];
            if (table >= kTables)
                return false;
            tables_.quantUsed |= static_cast<uint8_t>(1u << table);
        }
        return true;
    }

    bool readQuantTables(size_t body, size_t& end)
    {
        if (!segmentEnd(body, end))
            return false;
        // Each table: precision and index, then 64 values of 1 or 2 bytes.
        for (size_t at = body + 2; at < end;) {
            const uint8_t precision = bytes_[at] >> 4;
            const uint8_t table = bytes_[at] & 0x0F;
            const size_t size = 1 + 64 * (precision + 1u);
            if (precision > 1 || table >= kTables || end - at < size)
                return false;
            tables_.quantDefined |= static_cast<uint8_t>(1u << table);
            at += size;
        }
        return true;
    }

    bool readHuffmanTables(size_t body, size_t& end)
    {
        if (!segmentEnd(body, end))
            return false;
        // Each table: class and index, 16 code counts, then the symbols.
        for (size_t at = body + 2; at < end;) {
            if (end - at < 17)
                return false;
            const uint8_t tableClass = bytes_[at] >> 4;
            const uint8_t table = bytes_[at] & 0x0F;
            size_t symbols = 0;
            for (size_t i = 1; i <= 16; ++i)
                symbols += bytes_[at + i];
            if (tableClass > 1 || table >= kTables || symbols > 256 || end - at - 17 < symbols)
                return false;
            tables_.huffmanDefined |= static_cast<uint8_t>(1u << (kTables * tableClass + table));
            at += 17 + symbols;
        }
        return true;
    }

    bool readScanHeader(size_t body)
    {
        size_t end = body;
        if (!segmentEnd(body, end) || end - body < 3)
            return false;
        const size_t components = bytes_[body + 2];
        // One scan must hold every component for the picture to be whole.
        if (components != components_ || end - body != 6 + 2 * components)
            return false;
        for (size_t c = 0; c < components; ++c) {
            const uint8_t selectors = bytes_[body + 3 + 2 * c + 1];
            const uint8_t dc = selectors >> 4;
            const uint8_t ac = selectors & 0x0F;
            if (dc >= kTables || ac >= kTables)
                return false;
            tables_.huffmanUsed |= static_cast<uint8_t>((1u << dc) | (1u << (kTables + ac)));
        }
        return true;
    }

    bool onlyRestartsAfter(size_t from) const
    {
        bool ended = false;
        for (size_t at = nextMarker(from); at != kNone; at = nextMarker(at + 1)) {
            const uint8_t code = bytes_[at + 1];
            if (!ended && code == kEoi)
                ended = true;
            else if (ended || code < kRst0 || code > kRst7)
                return false;
        }
        return true;
    }

    std::span<const uint8_t> bytes_;
    int32_t width_;
    int32_t height_;
    size_t components_ = 0;
    MjpegPacketTables tables_;
};

}  // namespace

std::optional<MjpegPacketTables> ReadMjpegPacketTables(std::span<const uint8_t> packet, int32_t width,
                                                       int32_t height)
{
    return SegmentReader(packet, width, height).read();
}

}  // namespace tessavo
