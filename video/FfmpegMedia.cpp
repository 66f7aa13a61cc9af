#include "video/FfmpegMedia.h"

#include <utility>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
}

#include "run/RunError.h"
#include "video/AviFrameSource.h"
#include "video/CAVIFile.h"
#include "video/CodecRegistry.h"
#include "video/ImageFolderList.h"
#include "video/ImageFolderSource.h"

namespace tessavo {

namespace {

class FfmpegMediaBackend : public MediaBackend {
public:
    std::unique_ptr<AviSource> OpenAviSource(const std::string& path) override
    {
        auto source = std::make_unique<AviFrameSource>(path);
        // A damaged or hostile header can claim any size; FFmpeg's decoders
        // refuse pictures beyond its own limit with a bare "Invalid
        // argument", so the size is named here, before any decoder opens.
        const int32_t width = source->frameWidth();
        const int32_t height = source->frameHeight();
        if (width > 0 && height > 0 &&
            av_image_check_size(static_cast<unsigned>(width), static_cast<unsigned>(height), 0, nullptr) < 0)
            throw RunError("'" + path + "' has frames of " + std::to_string(width) + " × " +
                           std::to_string(height) +
                           " pixels by its header: more than FFmpeg decodes in one picture");
        return source;
    }

    std::vector<std::string> ListImageFolder(const std::string& folder) override
    {
        return tessavo::ListImageFolder(folder);
    }

    std::unique_ptr<FrameSource> OpenImageFolder(const std::string& folder,
                                                 const std::vector<std::string>& names) override
    {
        return std::make_unique<ImageFolderSource>(folder, names);
    }

    std::unique_ptr<FrameWriter> CreateWriter(const std::string& path,
                                              CodecChooser chooseCodec) override
    {
        return std::make_unique<CAVIFile>(path, -1, -1, std::move(chooseCodec));
    }

    std::vector<CodecInfo> Codecs() const override
    {
        std::vector<CodecInfo> codecs;
        for (const CodecEntry& entry : AvailableCodecs())
            codecs.push_back(entry.info);
        return codecs;
    }
};

/// FFmpeg reads every AVI chunk into a newly allocated packet, about a
/// frame's size, and frees it a frame or two later. glibc's default policy
/// hands such blocks back to the system and faults them in again at almost
/// every frame (measured: a 640 × 480 run took four times as long as the
/// ffmpeg tool's crop); fixed thresholds keep the blocks for reuse.
void KeepFrameSizedBlocks()
{
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
#endif
}

}  // namespace

std::unique_ptr<MediaBackend> MakeFfmpegMediaBackend()
{
    av_log_set_level(AV_LOG_FATAL);
    KeepFrameSizedBlocks();
    return std::make_unique<FfmpegMediaBackend>();
}

}  // namespace tessavo
