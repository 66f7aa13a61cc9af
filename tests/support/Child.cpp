/*
 * Starts a program in a forked child with standard input from /dev/null and both outputs
 * redirected into files of a fresh temporary folder, then reaps it and reads those files back. The
 * constructor prepares every string, argv pointer and limit before fork, because the child may
 * then call only async-signal-safe functions. running and Signal act on the live child without
 * reaping it. Wait reaps it exactly once and sets waited_. The destructor kills and reaps a child
 * that was never waited for, then removes the folder.
 */
#include "Child.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "TextFiles.h"

namespace tessavo::test {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

/// `program` as exec takes it: a name without a slash looked up on PATH,
/// here, since the child may call nothing but async-signal-safe functions.
std::string ProgramPath(const std::string& program)
{
    if (program.find('/') != std::string::npos)
        return program;
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/local/bin:/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        // An empty PATH entry stands for the current folder: with PATH ":/bin", "prog" tries
        // "./prog" and then "/bin/prog".
        const std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + program;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    // With no executable found, the bare name reaches execv, which fails, so the child exits 127.
    return program;
}

// A child ended by SIGKILL decodes to exited false, exitCode -1, signal 9; one that called exit(3)
// decodes to exited true, exitCode 3, signal 0.
void Decode(int status, ChildResult& result)
{
    result.exited = WIFEXITED(status);
    result.exitCode = result.exited ? WEXITSTATUS(status) : -1;
    result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

}  // namespace

Child::Child(std::vector<std::string> args, ChildOptions options) : args_(std::move(args)), options_(options)
{
    // Every early return leaves pid_ at -1, so started() is false and Wait gives a result whose
    // started is false.
    if (args_.empty()) {
        ADD_FAILURE() << "a child needs a program";
        return;
    }
    std::string folder = (fs::temp_directory_path() / "tessavo-child-XXXXXX").string();
    if (!mkdtemp(folder.data())) {
        ADD_FAILURE() << "mkdtemp failed: " << std::strerror(errno);
        return;
    }
    // outputs_ is set only once the folder exists, so the destructor removes nothing it did not
    // make.
    outputs_ = folder;
    // Everything the child needs is made here: after fork it may only call
    // async-signal-safe functions.
    const std::string program = ProgramPath(args_[0]);
    const std::string outPath = (outputs_ / "out").string(), errPath = (outputs_ / "err").string();
    const std::string dir = options_.workingDir.string();
    // argv points into args_, which lives as long as this object; building it after fork would
    // allocate in the child.
    std::vector<char*> argv;
    for (std::string& arg : args_)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    const rlimit limit{options_.fileSizeLimit.value_or(RLIM_INFINITY),
                       options_.fileSizeLimit.value_or(RLIM_INFINITY)};
    const bool limited = options_.fileSizeLimit.has_value();

    pid_ = fork();
    if (pid_ < 0) {
        ADD_FAILURE() << "fork failed: " << std::strerror(errno);
        return;
    }
    if (pid_ == 0) {
        // Exit status 126 marks a failed setup and 127 a failed exec, so Wait can tell them apart.
        const int in = open("/dev/null", O_RDONLY);
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0)
            _exit(126);
        if (!dir.empty() && chdir(dir.c_str()) != 0)
            _exit(126);
        sigset_t none;
        sigemptyset(&none);
        // The forking thread's signal mask is inherited across fork and exec, so it is cleared to
        // give the program no blocked signals.
        pthread_sigmask(SIG_SETMASK, &none, nullptr);
        if (limited) {
            // With SIGXFSZ ignored, a write past RLIMIT_FSIZE fails with EFBIG instead of killing
            // the child.
            struct sigaction ignore {};
            ignore.sa_handler = SIG_IGN;
            sigemptyset(&ignore.sa_mask);
            if (sigaction(SIGXFSZ, &ignore, nullptr) != 0 || setrlimit(RLIMIT_FSIZE, &limit) != 0)
                _exit(126);
        }
        execv(program.c_str(), argv.data());
        _exit(127);
    }
}

Child::~Child()
{
    // Reaping after the kill keeps the child from staying a zombie.
    if (started() && !waited_) {
        kill(pid_, SIGKILL);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
    if (!outputs_.empty()) {
        std::error_code ignored;
        fs::remove_all(outputs_, ignored);
    }
}

bool Child::running() const
{
    if (!started() || waited_)
        return false;
    siginfo_t ended{};
    // WNOWAIT: the child stays for Wait to reap.
    return waitid(P_PID, id_t(pid_), &ended, WEXITED | WNOHANG | WNOWAIT) == 0 && ended.si_pid == 0;
}

// After Wait the pid may belong to another process, so no signal is sent then.
bool Child::Signal(int signal) const { return started() && !waited_ && kill(pid_, signal) == 0; }

ChildResult Child::Wait()
{
    ChildResult result;
    if (!started() || waited_)
        return result;
    // Set before polling, so even a failed waitpid keeps the destructor from killing and waiting
    // again.
    waited_ = true;
    result.started = true;
    const Clock::time_point deadline = Clock::now() + options_.timeLimit;
    int status = 0;
    for (;;) {
        // Polling every 2 ms instead of blocking lets the time limit be enforced; EINTR simply
        // retries.
        const pid_t done = waitpid(pid_, &status, WNOHANG);
        if (done == pid_)
            break;
        if (done < 0 && errno != EINTR) {
            ADD_FAILURE() << "waitpid failed: " << std::strerror(errno);
            return result;
        }
        if (Clock::now() > deadline) {
            kill(pid_, SIGKILL);
            // After SIGKILL the blocking wait reaps the child, so a timed-out result also reports
            // signal 9.
            waitpid(pid_, &status, 0);
            result.timedOut = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    Decode(status, result);
    // The files are read only after the child has ended, so they hold all it wrote.
    result.out = ReadText(outputs_ / "out");
    result.err = ReadText(outputs_ / "err");
    // A program that itself exits 127 with nothing on stderr gets the same message.
    if (result.exitCode == 127 && result.err.empty())
        result.err = "cannot run '" + args_[0] + "'";
    return result;
}

ChildResult Run(std::vector<std::string> args, ChildOptions options)
{
    // The Child's destructor removes the output folder once Wait has copied the outputs into
    // strings.
    Child child(std::move(args), std::move(options));
    return child.Wait();
}

std::vector<std::string> Words(const std::string& text)
{
    std::vector<std::string> words;
    std::string word;
    // A quote sets inWord, so "a '' b" gives "a", "", "b", and "-vf 'x y'" gives "-vf", "x y".
    bool inWord = false, quoted = false;
    for (char c : text) {
        if (c == '\'') {
            quoted = !quoted;
            inWord = true;
        } else if (c == ' ' && !quoted) {
            if (inWord)
                words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord)
        words.push_back(word);
    return words;
}

int RunInFork(const std::function<int()>& body)
{
    const pid_t child = fork();
    if (child < 0) {
        ADD_FAILURE() << "fork failed: " << std::strerror(errno);
        return -1;
    }
    if (child == 0) {
        // Stays 125 when body throws.
        int code = 125;
        try {
            code = body();
        } catch (...) {}
        // _exit runs no atexit handlers or static destructors and flushes no stdio buffers.
        _exit(code);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child)
        return -1;
    // Gives -1 both when the wait fails and when the child ended by a signal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace tessavo::test
