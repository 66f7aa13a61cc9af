#pragma once
/// @file A capture file read in place: its descriptor, the mapping of the
/// whole file, the mapping's watch (MappingGuard), the letting go of the
/// pages a reader has passed, and the check that the bytes it read were
/// still the file's. The SER reader and the raw AVI reader serve their
/// frames from one.

#include <cstddef>
#include <cstdint>
#include <string>

#include "video/mapped/MappingGuard.h"

namespace tessavo {

/// How much of a mapped capture a reader lets go of at once, once the run
/// is past it (MADV_DONTNEED). Every call makes each core the process runs
/// on drop what it had cached of the range's page tables; while a frame is
/// summed on a thread of its own that is the other core, at every frame.
/// Letting go in pieces of 4 MiB makes those calls rare, and holds at most
/// this much more of the capture.
constexpr size_t kMappingPieceLetGo = size_t{4} << 20;

/// `size` bytes of a capture file from offset `at`.
struct ByteRange {
    uint64_t at = 0;
    uint64_t size = 0;
    uint64_t end() const { return at + size; }
};

/// One capture file, open and mapped whole while this object lives.
///
/// Ownership: the object owns the descriptor, the mapping and its watch;
/// bytes() and the pointers read() and look() give stay valid until it
/// goes. It goes in the order the watch needs: the watch, then the mapping,
/// then the descriptor.
///
/// Threads: the members are called on one thread, the reader's. The mapped
/// bytes may be read on any thread (a frame summed ahead on a thread of its
/// own): a fault there lands in MappingGuard's handler whatever the thread,
/// and lastReadLost() on the reader's thread sees what it did.
///
/// A file that shrinks under the mapping (a capture program rewriting it, a
/// drive pulled out) never ends the process: a read of a page the file no
/// longer holds finds zeros from that page on (MappingGuard). From then on
/// read() and look() give nothing, so that the reader's frames end there.
/// read() checks that the file still holds the bytes before it hands them
/// out, and lastReadLost() tells, after they were used, whether they may
/// have been lost in between.
///
/// The watch carries the descriptor and the mapping's place in the file, so
/// that a writer can have the kernel copy mapped bytes from the file itself
/// (MappingGuard::Find, KernelCopier).
///
/// Read-ahead: the mapping starts out read in order, the kernel reading
/// ahead of the reader as far as it likes (a reader that needs every byte
/// of every frame). A reader that needs only parts of its frames says which
/// beforehand (expect): from its first word on, the kernel reads only what
/// it is asked for or what a read meets. The let-go only ever touches pages
/// before the range read, never those at or after it.
class MappedCapture {
public:
    /// Opens `path` read-only and maps the whole file as it is now. Throws
    /// RunError (OpenInput) naming `path`, with the reason: the system's
    /// words for a failed open or fstat, "not a regular file", "mmap: " and
    /// the system's words for a failed mapping, or "too many captures are
    /// open at once" when MappingGuard has no place left to watch it. An
    /// empty file opens with nothing mapped (size() 0, bytes() null): the
    /// reader refuses it in its own words.
    explicit MappedCapture(const std::string& path);
    ~MappedCapture();
    MappedCapture(const MappedCapture&) = delete;
    MappedCapture& operator=(const MappedCapture&) = delete;

    const std::string& path() const { return path_; }
    /// The file's size when it was opened: the bytes mapped.
    uint64_t size() const { return size_; }
    /// The mapping's first byte (the file's offset 0), for a reader's own
    /// reading of its headers and index when opened; frames go through
    /// read() or look().
    const uint8_t* bytes() const { return bytes_; }
    /// The descriptor, open while this object lives: for reads beside the
    /// mapping (pread).
    int fd() const { return fd_; }

    /// The bytes of `range`, the next ones a reader serves (frames come in
    /// order): lets go of the mapping's pages before range.at in pieces of
    /// kMappingPieceLetGo (they stay in the page cache), checks that the
    /// file still holds the whole range, and remembers its end for
    /// lastReadLost(). Null when a read has met a shrink, when the file now
    /// ends before range.end(), or for a range outside the mapping: the
    /// reader's frames end there.
    const uint8_t* read(ByteRange range);

    /// The bytes of `range` as they lie now, under the same conditions as
    /// read(), without reading them: nothing let go, nothing remembered (a
    /// frame looked at before it is read, FrameSource::frameInPlace).
    const uint8_t* look(ByteRange range) const;

    /// Advice: the reader will need the bytes of `range` soon. The kernel
    /// starts reading them into the page cache now, without waiting for
    /// them. The first call also stops the kernel's reading ahead of the
    /// reader in order: from then on it reads what it is asked for here, and
    /// only what a read meets elsewhere. Never faults, whatever the file
    /// does; a range past the mapping is clipped to it.
    void expect(ByteRange range);

    /// Counts the bytes up to `end` into the last read too: bytes the frame
    /// read last takes from elsewhere in the file (a SER frame's time, from
    /// the trailer).
    void alsoRead(uint64_t end) const;

    /// True once a read of the mapping met a page the file no longer holds
    /// (the reader's own reading of its headers included): read() and
    /// look() give nothing from then on.
    bool shrunk() const { return watch_.shrunk(); }

    /// True when the bytes of the last read (and alsoRead) may hold zeros in
    /// the place of the file's: a read of the mapping met a page the file no
    /// longer holds before their end, or the file now ends before their end
    /// (the bytes past the end in the file's last page read as zeros without
    /// a fault). A shrink met only after their end (a frame summed ahead)
    /// leaves them whole. False before the first read.
    bool lastReadLost() const;

private:
    void letGoBefore(uint64_t at);

    std::string path_;
    int fd_ = -1;
    const uint8_t* bytes_ = nullptr;
    uint64_t size_ = 0;
    MappingGuard::Watch watch_;     ///< cleared before the mapping goes
    uint64_t droppedTo_ = 0;        ///< the mapping's pages before this are let go
    bool inParts_ = false;          ///< expect() has turned the reading in order off
    mutable uint64_t lastEnd_ = 0;  ///< where the bytes of the last read end
};

}  // namespace tessavo
