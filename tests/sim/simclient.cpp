/*
 * These helpers let tests run the simulator and talk to it. SimProcess spawns the program at
 * PX708_SIM_PATH with pipes on its standard input and output, reads startup lines until
 * "px708-sim: ready", and keeps the slave path reported along the way. Control lines then go down
 * the same input pipe, their answers are read from the output pipe, and wait and stop reap the
 * child. PortClient opens the slave or a link to it in raw, non-blocking mode, buffers what it
 * reads, and splits replies at carriage returns. TempDir and the file helpers give each test a
 * scratch folder that is removed on destruction.
 */
#include "tests/sim/simclient.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <utility>

// Passed to posix_spawn so the child inherits the test's environment.
extern char** environ;

namespace simtest {

namespace {

using Clock = std::chrono::steady_clock;

// Clamped at zero because a negative poll timeout would mean waiting forever. A past deadline
// instead makes poll check once and return.
int remainingMs(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

// An interrupted poll is retried with the time left recomputed. Returns false on timeout or error.
// A hang-up also counts as readable, and the following read then returns 0.
bool waitReadable(int fd, Clock::time_point deadline) {
    pollfd p{fd, POLLIN, 0};
    for (;;) {
        const int r = ::poll(&p, 1, remainingMs(deadline));
        if (r < 0 && errno == EINTR)
            continue;
        return r > 0;
    }
}

} // namespace

SimProcess::SimProcess(std::vector<std::string> args, const std::string& errorFile) {
    int inPipe[2];
    int outPipe[2];
    // Close-on-exec keeps all four pipe ends out of the child. The dup2 copies placed on
    // descriptors 0 and 1 do not carry that flag, so only they survive exec.
    if (::pipe2(inPipe, O_CLOEXEC) != 0 || ::pipe2(outPipe, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, inPipe[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
    // Without an error file, the child shares the test's stderr.
    if (!errorFile.empty())
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorFile.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // The program path also serves as argv[0].
    args.insert(args.begin(), PX708_SIM_PATH);
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const int rc = posix_spawn(&pid_, PX708_SIM_PATH, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(inPipe[0]);
    ::close(outPipe[1]);
    in_ = inPipe[1];
    out_ = outPipe[0];
    // If the spawn fails, pid_ is -1 and started_ stays false. The pipe ends are still kept so
    // that the destructor closes them.
    if (rc != 0) {
        pid_ = -1;
        return;
    }
    // Each startup line may take up to 5 s. On a timeout or end of output, the loop ends with
    // started_ still false.
    while (auto l = outputLine(5s)) {
        startLines_.push_back(*l);
        if (l->rfind("px708-sim: slave ", 0) == 0)
            slave_ = l->substr(17);
        if (*l == "px708-sim: ready") {
            started_ = true;
            break;
        }
    }
}

// A child that is still running is stopped, and escalated to SIGKILL if needed, before the pipes
// are closed.
SimProcess::~SimProcess() {
    if (pid_ > 0)
        stop(SIGTERM);
    if (in_ >= 0)
        ::close(in_);
    if (out_ >= 0)
        ::close(out_);
}

// The first buffered line is returned without its newline, and any later text stays buffered for
// the next call. Returns nullopt on timeout, end of output, or a read error, keeping any partial
// line.
std::optional<std::string> SimProcess::outputLine(std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        const auto end = outBuffer_.find('\n');
        if (end != std::string::npos) {
            std::string l = outBuffer_.substr(0, end);
            outBuffer_.erase(0, end + 1);
            return l;
        }
        if (!waitReadable(out_, deadline))
            return std::nullopt;
        char buffer[4096];
        const ssize_t n = ::read(out_, buffer, sizeof buffer);
        if (n <= 0)
            return std::nullopt;
        outBuffer_.append(buffer, static_cast<std::size_t>(n));
    }
}

// Reads lines until one is "ok", begins with "ok ", or begins with "error: ". Lines before it are
// returned too. A short write returns nothing, and a timeout returns what was read so far.
std::vector<std::string> SimProcess::control(const std::string& line) {
    const std::string text = line + "\n";
    if (::write(in_, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
        return {};
    std::vector<std::string> answer;
    while (auto l = outputLine(kReplyTimeout)) {
        answer.push_back(*l);
        if (*l == "ok" || l->rfind("ok ", 0) == 0 || l->rfind("error: ", 0) == 0)
            break;
    }
    return answer;
}

// Polls waitpid without blocking every 5 ms. A normal exit gives its code and a signal gives 128
// plus its number, so SIGKILL (9) gives 137. A timeout or an already reaped child gives -1.
int SimProcess::wait(std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (pid_ > 0) {
        int status = 0;
        const pid_t r = ::waitpid(pid_, &status, WNOHANG);
        if (r == pid_) {
            pid_ = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        if (Clock::now() >= deadline)
            return -1;
        std::this_thread::sleep_for(5ms);
    }
    return -1;
}

// If the signal does not end the child within wait's default timeout, it is killed with SIGKILL
// and reaped. The result is still the first status, -1 in that case.
int SimProcess::stop(int signal) {
    if (pid_ <= 0)
        return -1;
    ::kill(pid_, signal);
    const int status = wait();
    if (status == -1 && pid_ > 0) {
        ::kill(pid_, SIGKILL);
        wait();
    }
    return status;
}

// O_NOCTTY keeps the slave from becoming the test's controlling terminal. If the open fails, fd_
// stays negative.
PortClient::PortClient(const std::string& path) {
    fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0)
        return;
    termios t{};
    tcgetattr(fd_, &t);
    // Raw mode turns off echo and line editing, and stops carriage returns being translated, so
    // bytes pass through exactly as written.
    cfmakeraw(&t);
    tcsetattr(fd_, TCSANOW, &t);
}

PortClient::~PortClient() {
    if (fd_ >= 0)
        ::close(fd_);
}

// Partial writes are continued from where they stopped. EAGAIN and EINTR are retried at once. Any
// other error gives up silently with the rest unwritten.
void PortClient::write(const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
        if (n > 0)
            done += static_cast<std::size_t>(n);
        else if (n < 0 && errno != EAGAIN && errno != EINTR)
            return;
    }
}

void PortClient::writePaced(const std::vector<std::string>& pieces, std::chrono::milliseconds gap) {
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (i > 0)
            std::this_thread::sleep_for(gap);
        write(pieces[i]);
    }
}

// Appends at most one read's worth of bytes. Returns false on timeout, end of file, or a read
// error.
bool PortClient::fill(Clock::time_point deadline) {
    if (!waitReadable(fd_, deadline))
        return false;
    char buffer[4096];
    const ssize_t n = ::read(fd_, buffer, sizeof buffer);
    if (n <= 0)
        return false;
    buffer_.append(buffer, static_cast<std::size_t>(n));
    return true;
}

// Replies end with a carriage return, which is dropped from the returned line. A partial reply
// stays buffered when the call times out.
std::optional<std::string> PortClient::line(std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        const auto end = buffer_.find('\r');
        if (end != std::string::npos) {
            std::string l = buffer_.substr(0, end);
            buffer_.erase(0, end + 1);
            return l;
        }
        if (!fill(deadline))
            return std::nullopt;
    }
}

// Stops at the first timeout, so fewer than n lines mean the rest never arrived.
std::vector<std::string> PortClient::lines(std::size_t n) {
    std::vector<std::string> out;
    while (out.size() < n) {
        auto l = line();
        if (!l)
            break;
        out.push_back(*l);
    }
    return out;
}

// Reads from the port only when nothing is buffered already.
std::optional<char> PortClient::byte(std::chrono::milliseconds timeout) {
    if (buffer_.empty() && !fill(Clock::now() + timeout))
        return std::nullopt;
    const char c = buffer_.front();
    buffer_.erase(0, 1);
    return c;
}

// Always waits for new bytes, even if some are buffered. It then returns everything buffered and
// empties the buffer. An empty string means the timeout ran out.
std::string PortClient::chunk(std::chrono::milliseconds timeout) {
    if (!fill(Clock::now() + timeout))
        return {};
    return std::exchange(buffer_, {});
}

std::vector<std::string> PortClient::ask(const std::string& command, std::size_t n) {
    write(command + "\r");
    return lines(n);
}

TempDir::TempDir() {
    // mkdtemp replaces the XXXXXX in this array itself and creates the folder with mode 0700.
    char pattern[] = "/tmp/px708-simtest-XXXXXX";
    const char* made = ::mkdtemp(pattern);
    if (made == nullptr)
        throw std::runtime_error("mkdtemp");
    path_ = made;
}

TempDir::~TempDir() {
    std::error_code ignored;
    // Errors are ignored so that the destructor never throws.
    std::filesystem::remove_all(path_, ignored);
}

void writeFile(const std::string& path, const std::string& text) {
    // The temporary stream is flushed and closed at the end of the statement.
    std::ofstream(path, std::ios::binary) << text;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    // A file that cannot be opened yields an empty string.
    text << in.rdbuf();
    return text.str();
}

} // namespace simtest
