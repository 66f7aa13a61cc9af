#pragma once
/// @file The media backend of the real program: our own reader for SER
/// captures, FFmpeg for AVI files and other videos, TurboJPEG, libdeflate and
/// libpng for image folders.

#include <memory>

#include "run/MediaBackend.h"
#include "video/mapped/KernelCopy.h"

namespace tessavo {

/// A backend reading SER captures with SerReader, other video files with
/// AviFrameSource (decoding ahead), image folders with ImageFolderSource, and
/// writing through OutputFile: SER files (SerWriter), or AVIs (CAVIFile) with
/// the codecs of AvailableCodecs(). Silences FFmpeg's own log (nothing of it
/// reaches the terminal or the window): every failure reaches the caller as a
/// RunError, a damaged frame's facts or a writer's reason carrying FFmpeg's
/// message. With glibc, also fixes the allocator's thresholds so that
/// frame-sized blocks are reused rather than returned to the system at every
/// frame (process-wide; call it once, at start-up). Installs the SIGBUS
/// handler of MappingGuard, so that a mapped capture that shrinks ends its
/// run instead of the process. Its writers copy whole frames from a mapped
/// input through `kernelCopy` (empty: copy_file_range; see KernelCopier).
std::unique_ptr<MediaBackend> MakeMediaBackend(KernelCopy kernelCopy = {});

}  // namespace tessavo
