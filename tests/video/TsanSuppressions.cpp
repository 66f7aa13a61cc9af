// ThreadSanitizer's settings for the video tests.
//
// FFmpeg's slice threads (swscale's bands, the decoders' slices) run in
// libavutil's thread pool, which is not built with ThreadSanitizer: it hands
// work back through atomic counters ThreadSanitizer cannot see, and only part
// of its locking is visible. Left alone, ThreadSanitizer reports every banded
// conversion as a race on swscale's memcpy calls, flags the pool's own locks
// as held twice or in the wrong order, and its lock-order bookkeeping
// overflows. Races in our own code stay checked.
//
// A capture that shrinks under a run has the lost part of its mapping
// replaced by zero pages, by the SIGBUS handler of the thread that met it
// (MappingGuard). ThreadSanitizer takes that mmap for a write of the range,
// racing with any other thread reading frames there (the preview, the
// tracker, the sum of the next frame); those reads see the file's bytes or
// zeros, and the frame they belong to is then left out as lost
// (lastFrameLost), which the shrinking-input tests check.

extern "C" const char* __tsan_default_options() { return "detect_deadlocks=0"; }

extern "C" const char* __tsan_default_suppressions()
{
    return "called_from_lib:libswscale.so.6\n"
           "mutex:libavutil.so.57\n"
           "race:OnSigbus\n";
}
