#pragma once
/// @file The tests' one way of starting another program: its arguments as a
/// list (no shell, so no quoting), standard input from /dev/null, both
/// outputs captured, its end as the kernel reports it, and signals sent to
/// it while it runs.
///
/// Children are started with fork and exec, which ThreadSanitizer follows.
/// Not through QProcess: it starts the child in this process's memory until
/// the child's exec, and ThreadSanitizer's state for the calling thread is
/// changed there by the child, so that afterwards that thread's locks and
/// thread starts are invisible to it and every hand-over looks like a race.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace tessavo::test {

struct ChildOptions {
    /// The child's working folder; empty: this process's.
    std::filesystem::path workingDir;
    /// The child's RLIMIT_FSIZE, with SIGXFSZ ignored, so that a write past
    /// it fails with EFBIG as on a full disk; none: no limit.
    std::optional<uint64_t> fileSizeLimit;
    /// Wait kills the child with SIGKILL when it has not ended by then.
    std::chrono::seconds timeLimit{300};
};

/// How a child ended, and what it wrote.
struct ChildResult {
    bool started = false;   ///< false: it could not be started (the test has failed)
    bool timedOut = false;  ///< killed at the time limit
    bool exited = false;    ///< ended by exit, not by a signal
    int exitCode = -1;      ///< its exit status; -1 unless it exited
    int signal = 0;         ///< the signal that ended it; 0 when it exited
    std::string out;        ///< standard output
    std::string err;        ///< standard error
};

/// A program running in a child process. `args[0]` is the program: a path,
/// or a name looked up on PATH. Its outputs go to files of a private
/// temporary folder, so that neither can hold it up while the test waits.
class Child {
public:
    explicit Child(std::vector<std::string> args, ChildOptions options = {});
    /// Kills and reaps the child if Wait was not called.
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    /// Whether the child has not ended yet; it stays for Wait to reap.
    bool running() const;
    /// Sends `signal` to the child; false when it could not be sent.
    bool Signal(int signal) const;
    /// Waits for the child to end (killing it at the time limit) and gives
    /// what it did. Call once.
    ChildResult Wait();

private:
    std::vector<std::string> args_;
    ChildOptions options_;
    std::filesystem::path outputs_;  ///< the folder of its two output files
    pid_t pid_ = -1;
    bool waited_ = false;
};

/// Starts `args` and waits for it.
ChildResult Run(std::vector<std::string> args, ChildOptions options = {});

/// The words of a command line typed as text in a table of cases
/// ("-c:v mjpeg -q:v 3"), split at blanks; single quotes keep blanks inside
/// a word and may make an empty one. Nothing else is quoted or expanded.
std::vector<std::string> Words(const std::string& text);

/// Runs `body` in a forked copy of this process, which exits with what it
/// returns without unwinding or completing anything, as a process that
/// dies does; gives that exit status, or -1 when it did not exit. For tests
/// of what is left behind by a process that never finished.
int RunInFork(const std::function<int()>& body);

}  // namespace tessavo::test
