#pragma once
/// @file Tests only; no reader includes it. A hook into every
/// MappedCapture::read, so that a test can change a capture's file at the
/// one moment no check covers: after read() found the file holding the
/// bytes, before they are handed out and used.

#include <functional>
#include <string>

#include "video/mapped/MappedCapture.h"

namespace tessavo {

/// Runs in MappedCapture::read between the size check and the return of the
/// bytes, with the capture's path (as it was opened) and the range read.
using MappedReadHook = std::function<void(const std::string& path, ByteRange range)>;

/// Sets the hook of every capture this process reads while it lives; none
/// runs once it has gone. The hook is read without a lock: make and drop
/// this object while no capture is being read (before and after a run).
class ScopedMappedReadHook {
public:
    explicit ScopedMappedReadHook(MappedReadHook hook);
    ~ScopedMappedReadHook();
    ScopedMappedReadHook(const ScopedMappedReadHook&) = delete;
    ScopedMappedReadHook& operator=(const ScopedMappedReadHook&) = delete;
};

}  // namespace tessavo
