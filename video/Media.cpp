#include "video/Media.h"

#include <cstdarg>
#include <utility>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

extern "C" {
#include <libavutil/log.h>
}

#include "video/avi/AviFrameSource.h"
#include "video/avi/CAVIFile.h"
#include "video/avi/CodecRegistry.h"
#include "video/images/ImageFolderList.h"
#include "video/images/ImageFolderSource.h"
#include "video/mapped/MappingGuard.h"
#include "video/OutputFile.h"
#include "video/spool/TempFileSpool.h"
#include "video/ser/SerHeader.h"
#include "video/ser/SerReader.h"

namespace tessavo {

namespace {

/// FFmpeg's own log lines ("[mjpeg @ 0x…] …") are not the program's words:
/// every failure reaches the user as a fact carrying FFmpeg's reason.
void DropLibraryLog(void*, int, const char*, va_list) {}

void KeepFrameSizedBlocks();

class Media : public MediaBackend {
public:
    /// The process-wide settings the backend's libraries need, made once by
    /// the one backend a program owns (again by each test's: the same).
    explicit Media(KernelCopy kernelCopy) : kernelCopy_(std::move(kernelCopy))
    {
        av_log_set_level(AV_LOG_QUIET);
        av_log_set_callback(&DropLibraryLog);
        KeepFrameSizedBlocks();
        // A mapped capture that shrinks under a run ends that capture, not
        // the process: the handler is in place before the first is opened.
        MappingGuard::Install();
    }

    std::unique_ptr<VideoSource> OpenVideoSource(const std::string& path) override
    {
        // SER files are read in place by our own reader: FFmpeg's takes the
        // byte-order flag literally and gives only 8 bits of each sample.
        if (LooksLikeSer(path))
            return std::make_unique<SerReader>(path);
        return std::make_unique<AviFrameSource>(path);
    }

    FolderListing ListImageFolder(const std::string& folder) override { return tessavo::ListImageFolder(folder); }

    std::unique_ptr<FrameSource> OpenImageFolder(const std::string& folder,
                                                 const std::vector<std::string>& names) override
    {
        return std::make_unique<ImageFolderSource>(folder, names);
    }

    std::unique_ptr<FrameWriter> CreateWriter(const std::string& path, CodecChooser chooseCodec,
                                              const OutputOptions& options) override
    {
        return std::make_unique<OutputFile>(path, std::move(chooseCodec), options, kernelCopy_);
    }

    std::unique_ptr<FrameSpool> CreateSpool(const std::string& folder) override
    {
        return std::make_unique<TempFileSpool>(folder);
    }

    std::vector<CodecInfo> Codecs() const override
    {
        std::vector<CodecInfo> codecs{{kTiffCodecName, "TIFF pictures in a folder, 8 or 16-bit (lossless)", true},
                                      {kFitsCodecName,
                                       "FITS pictures in a folder, 8 or 16-bit, with each frame's time (lossless)",
                                       true},
                                      {kPngCodecName, "PNG pictures in a folder, 8 or 16-bit (lossless)", true},
                                      {kSerCodecName, "SER, the camera's own samples (lossless)", true}};
        // The picture entries take their names: FFmpeg's PNG encoder for AVI
        // is not offered under the name that now means a folder of PNGs.
        for (const CodecEntry& entry : AvailableCodecs())
            if (!IsPictureCodec(entry.info.name))
                codecs.push_back(entry.info);
        return codecs;
    }

private:
    KernelCopy kernelCopy_;
};

/// FFmpeg reads every AVI chunk into a newly allocated packet, about a
/// frame's size, and frees it a frame or two later. glibc's default policy
/// hands such blocks back to the system and faults them in again at almost
/// every frame, which costs more than the decoding; fixed thresholds keep
/// the blocks for reuse.
void KeepFrameSizedBlocks()
{
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
#endif
}

}  // namespace

std::unique_ptr<MediaBackend> MakeMediaBackend(KernelCopy kernelCopy)
{
    return std::make_unique<Media>(std::move(kernelCopy));
}

}  // namespace tessavo
