#pragma once
/// @file Mapped inputs that shrink under the process end a run instead of
/// killing it.
///
/// A capture read in place from a mapping of its file (a SER capture, a raw
/// AVI: both through MappedCapture) can lose pages while it is read: the
/// capture program rewrites it, a drive is pulled out. The kernel answers a
/// read of a page past the file's new end with SIGBUS, and a size check
/// before each frame cannot close the gap: the file can shrink between the
/// check and the analysis reading the frame.
///
/// The mechanism: the mapping stays (frames are still read in place, at no
/// cost while nothing shrinks), and the process's SIGBUS handler knows the
/// address ranges of the mapped inputs. When a fault lands in one of them,
/// the handler maps zero pages over the range from the faulting page to its
/// end (MAP_FIXED | MAP_ANONYMOUS: the pages behind the file's new end are
/// gone anyway) and marks the range as shrunk; the interrupted read then
/// reads zeros and goes on. The mark is asked after the frame has been
/// analysed and cut and before it is written (the frame step asks the
/// source's lastFrameLost, which asks MappedCapture::lastReadLost): a frame
/// that read a zero page is not written but ends the run as the end of the
/// capture, so outputs hold only bytes of the file. A fault at any other
/// address goes to the handler that was there before (the sanitizers', or
/// the default one, which ends the process as without this guard).
///
/// The handler is installed once per process, by the media backend when it
/// is made, and by the first watch when readers are used without a backend
/// (tests); installing it again does nothing. The table of ranges is a fixed
/// array of atomics, so that the handler reads it without locks.
///
/// A watch may also say which file and offset its range maps; a writer then
/// asks Find whether the bytes of a frame it writes are such a view and has
/// the kernel copy them from the file (copy_file_range, KernelCopier)
/// instead of reading them through the mapping: the AVI writer (through
/// its byte stream) and the SER writer do so for the whole frames they
/// take as read.

#include <cstddef>
#include <cstdint>
#include <optional>

namespace tessavo {

/// True when the file `fd` still reaches `end` bytes: a mapping's bytes
/// before that are still the file's.
bool FileHolds(int fd, uint64_t end);

class MappingGuard {
public:
    /// Installs the process's SIGBUS handler; later calls do nothing.
    static void Install();

    /// One mapped range, watched while this object lives. An empty watch
    /// (no free place in the table) watches nothing: the reader must then
    /// not read the mapping.
    class Watch {
    public:
        Watch() = default;
        ~Watch();
        Watch(Watch&& other) noexcept : slot_(other.slot_) { other.slot_ = -1; }
        Watch& operator=(Watch&& other) noexcept;
        Watch(const Watch&) = delete;
        Watch& operator=(const Watch&) = delete;

        bool watching() const { return slot_ >= 0; }
        /// True once a read of the range found the file shorter than the
        /// mapping: the range from the faulting page on reads as zeros.
        bool shrunk() const;
        /// True when a byte before `end` reads as zeros (shrunk, and the
        /// first page mapped over lies before `end`): the bytes before the
        /// first faulting page are still the file's.
        bool zeroedBefore(const void* end) const;

    private:
        friend class MappingGuard;
        explicit Watch(int slot) : slot_(slot) {}
        int slot_ = -1;
    };

    /// Watches [begin, begin + size), a mapping that lives longer than the
    /// returned watch (unmap it only after the watch is gone). Installs the
    /// handler first if needed. `fd` (open while the watch lives) and
    /// `fileOffset` say where the mapping's first byte lies in its file, so
    /// that a writer can have the kernel copy mapped bytes from the file
    /// itself (Find); −1 keeps the range out of Find.
    static Watch Add(const void* begin, size_t size, int fd = -1, uint64_t fileOffset = 0);

    /// Where bytes read in place lie in their file.
    struct FileBytes {
        int fd = -1;          ///< the watch's descriptor, open while the watch lives
        uint64_t offset = 0;  ///< of the first byte
    };

    /// The file bytes [at, at + size) are a view of, when they lie wholly in
    /// one watched mapping that was given its file, and no page of them has
    /// been replaced by zeros; nullopt otherwise. Meant for bytes the caller knows to be mapped
    /// while it uses the answer (a frame of its own source).
    static std::optional<FileBytes> Find(const void* at, size_t size);
};

}  // namespace tessavo
