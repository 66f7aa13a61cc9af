/*
 * Opens a video through the project's media backend and copies each decoded frame row by row into
 * a tightly packed buffer, so tests compare pixels without depending on the decoder's stride or
 * padding.
 */
#include "DecodedVideo.h"

#include <gtest/gtest.h>

#include <exception>

#include "video/Media.h"

namespace tessavo::test {

std::vector<DecodedFrame> DecodeVideo(const std::string& path)
{
    std::vector<DecodedFrame> frames;
    try {
        auto source = MakeMediaBackend()->OpenVideoSource(path);
        source->OpenFrameDecoder();
        // Reading stops at the first frame readFrame cannot give, so fewer than frameCount frames
        // may come back.
        for (uint32_t i = 0; i < source->frameCount(); ++i) {
            const std::optional<DibView> frame = source->readFrame(i);
            if (!frame)
                break;
            DecodedFrame decoded{frame->width, frame->height, frame->layout.bytesPerPixel(), {}};
            // Only pixel bytes are copied; a 5-pixel row at 3 bytes a pixel gives 15 bytes,
            // whatever the source stride.
            const size_t rowBytes = decoded.bytesPerPixel * size_t(frame->width);
            decoded.bytes.reserve(rowBytes * size_t(frame->height));
            for (int32_t y = 0; y < frame->height; ++y)
                decoded.bytes.insert(decoded.bytes.end(), frame->row(y), frame->row(y) + rowBytes);
            frames.push_back(std::move(decoded));
        }
    } catch (const std::exception& e) {
        // Frames read before the exception stay in the result.
        ADD_FAILURE() << "reading back '" << path << "': " << e.what();
    }
    return frames;
}

}  // namespace tessavo::test
