/*
 * Runs the virtual reader on one thread. A poll loop watches a self-pipe for stop signals, the
 * control inputs (standard input and an optional FIFO) and the serial line, which is either a
 * pseudo-terminal master or a device. Bytes from the line pass through receiver_ and become
 * events. handle asks reader_ for the reply, and schedule cuts it into timed pieces in output_,
 * which writeDue writes once each piece is due. Control lines change the reader or the delivery
 * timing and answer on the output stream. Before installStopHandlers runs, stopPipe[0] is -1, an
 * entry that poll ignores.
 */
#include "sim/simulator.h"

#include "sim/simhex.h"
#include "sim/simline.h"
#include "sim/simreader.h"
#include "sim/simreceiver.h"
#include "sim/simstate.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <optional>
#include <ostream>
#include <poll.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace px708::sim {

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// While nobody has the slave open the master reports a hang-up on every poll, so it is left out
// of the poll set and looked at again this often.
constexpr auto kHangupRecheck = 20ms;
// The default pause between pieces of one split reply; a split_ of 0 sends each reply as one
// piece.
constexpr auto kDefaultSplitGap = 60ms;

// A self-pipe: the handler writes to [1], and run polls [0] as its first entry and stops on any
// byte. Nothing reads from it.
int stopPipe[2] = {-1, -1};

extern "C" void onStopSignal(int) {
    // errno is kept because write may change it under the interrupted code. write is one of the
    // calls allowed in a signal handler, and the non-blocking pipe keeps it from blocking when the
    // pipe is full.
    const int saved = errno;
    const char byte = 's';
    [[maybe_unused]] const auto n = ::write(stopPipe[1], &byte, 1);
    errno = saved;
}

std::string timestamp() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    // Milliseconds within the second, giving for example "14:30:05.042" in local time.
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
        1000;
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03d", local.tm_hour, local.tm_min,
                  local.tm_sec, static_cast<int>(millis));
    return text;
}

std::vector<std::string> words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> out;
    // Splits on any run of whitespace, so "  read  0A " gives "read" and "0A".
    for (std::string w; in >> w;)
        out.push_back(w);
    return out;
}

std::optional<long> number(const std::string& text, long max) {
    // A limit of nine characters keeps std::stol within even a 32-bit long; values above max, such
    // as 65536 against 65535, give nothing.
    if (text.empty() || text.size() > 9 || !isDigits(text))
        return std::nullopt;
    const long value = std::stol(text);
    return value <= max ? std::optional<long>(value) : std::nullopt;
}

// One source of control lines: standard input or the FIFO.
struct ControlInput {
    Fd fd;
    bool owned = true; // false for standard input, which is not closed
    // Bytes after the last newline, kept until the rest of the line arrives.
    std::string pending;
    // Releasing rather than closing leaves descriptor 0 open when standard input is dropped.
    ~ControlInput() {
        if (!owned)
            fd.release();
    }
};

class Simulator {
public:
    // reader_ is built from initialState, which reads options_; options_ is declared before
    // reader_, so it is already bound at that point.
    Simulator(const Options& options, std::ostream& out)
        : options_(options), out_(out), receiver_(options.minGap), reader_(initialState()) {}

    ~Simulator() {
        // Only the FIFO this program made goes, not what may have taken its name since.
        struct stat st {};
        // lstat keeps a symbolic link at the path from being followed, and the device and inode
        // must match the FIFO that mkfifo made in this run.
        if (createdFifo_ && ::lstat(options_.controlPath.c_str(), &st) == 0 &&
            st.st_dev == createdFifo_->first && st.st_ino == createdFifo_->second)
            ::unlink(options_.controlPath.c_str());
    }

    int run();

private:
    ReaderState initialState();
    void openLine();
    void openControl();
    static void checkControlFifo(const std::string& path, const struct stat& st);
    void log(std::string_view what);
    void saveIfChanged();

    void readLine();
    void onHangup();
    void checkReconnected();
    void handle(const Received& event);
    void schedule(std::string bytes);
    void writeDue();
    Clock::time_point nextDue() const;

    bool readControl(ControlInput& input);
    void control(const std::string& line);

    struct Chunk {
        Clock::time_point due;
        std::string bytes;
    };

    const Options& options_;
    std::ostream& out_;
    Receiver receiver_;
    Reader reader_;
    Fd line_;
    bool pseudoTerminal_ = false;
    bool hungUp_ = false;
    std::unique_ptr<SymbolicLink> link_;
    std::ofstream log_;
    std::vector<std::unique_ptr<ControlInput>> controls_;
    // The device and inode of the FIFO this program made, once it is open.
    std::optional<std::pair<dev_t, ino_t>> createdFifo_;
    Fd fifoWriter_; // keeps the FIFO open so that a writer closing it does not read as its end
    std::deque<Chunk> output_;
    Clock::time_point lastDue_{};
    std::chrono::milliseconds delay_{0};
    std::size_t split_ = 0;
    std::chrono::milliseconds splitGap_{kDefaultSplitGap};
    bool quit_ = false;
    std::string failure_;
};

ReaderState Simulator::initialState() {
    ReaderState state = freshState();
    // A fill always saves. So does a state path whose file does not load, so that a fresh state is
    // written there. Without a state path, nothing is saved.
    bool save = options_.fill >= 0;
    if (!options_.statePath.empty()) {
        if (auto loaded = loadState(options_.statePath))
            state = std::move(*loaded);
        else
            save = true;
    }
    if (options_.fill >= 0)
        fillMemory(state, options_.fill, defaultFillLots(options_.fill));
    if (save && !options_.statePath.empty())
        saveState(options_.statePath, state);
    return state;
}

void Simulator::openLine() {
    if (!options_.device.empty()) {
        line_ = openDevice(options_.device, options_.baud);
        out_ << "px708-sim: device " << options_.device << '\n';
        return;
    }
    PseudoTerminal pty = openPseudoTerminal();
    line_ = std::move(pty.master);
    pseudoTerminal_ = true;
    // hungUp_ stays true until checkReconnected sees the master without POLLHUP, so the line stays
    // out of the poll set until then; a device never starts hung up.
    hungUp_ = true; // nobody has the slave open yet
    out_ << "px708-sim: slave " << pty.slaveName << '\n';
    if (!options_.link.empty()) {
        // link_ lives as long as the simulator; its destruction lets SymbolicLink remove the link
        // if it still names this slave.
        link_ = std::make_unique<SymbolicLink>(options_.link, pty.slaveName);
        out_ << "px708-sim: link " << options_.link << '\n';
    }
}

void Simulator::openControl() {
    auto in = std::make_unique<ControlInput>();
    // Standard input is always the first control input. It is wrapped but not owned, so dropping
    // it never closes descriptor 0.
    in->fd = Fd(STDIN_FILENO);
    in->owned = false;
    controls_.push_back(std::move(in));
    if (options_.controlPath.empty())
        return;
    const std::string& path = options_.controlPath;
    struct stat st {};
    bool created = false;
    // lstat rather than stat, so a symbolic link at the path is seen and refused instead of
    // followed; a missing path is made into a FIFO with mode 0600.
    if (::lstat(path.c_str(), &st) == 0) {
        checkControlFifo(path, st);
    } else if (errno != ENOENT) {
        throw LineError(path + ": " + std::strerror(errno));
    } else if (::mkfifo(path.c_str(), 0600) != 0) {
        throw LineError(path + ": " + std::strerror(errno));
    } else {
        created = true;
    }
    // The FIFO opened is judged again: the path may have been replaced since it was looked at.
    auto fifo = std::make_unique<ControlInput>();
    // O_NONBLOCK lets a read-only open of a FIFO return without a writer, and O_NOFOLLOW refuses a
    // link put there since the lstat.
    fifo->fd = Fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
    if (!fifo->fd)
        throw LineError(path + ": " + std::strerror(errno));
    struct stat opened {};
    if (::fstat(fifo->fd.get(), &opened) != 0)
        throw LineError(path + ": " + std::strerror(errno));
    checkControlFifo(path, opened);
    // Only a FIFO made here is recorded, so the destructor never removes one that existed before.
    if (created)
        createdFifo_.emplace(opened.st_dev, opened.st_ino);
    // The write end is opened after the read end, because a non-blocking write-only open of a FIFO
    // that has no reader fails; its device and inode must match those of the read end.
    fifoWriter_ = Fd(::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
    struct stat writer {};
    if (!fifoWriter_ || ::fstat(fifoWriter_.get(), &writer) != 0 ||
        writer.st_dev != opened.st_dev || writer.st_ino != opened.st_ino)
        throw LineError(path + ": changed while it was being opened; not read");
    controls_.push_back(std::move(fifo));
}

void Simulator::checkControlFifo(const std::string& path, const struct stat& st) {
    // Control lines drive the reader (what it stores, what it refuses): they are taken only
    // from a FIFO of the user running the program that nobody else can write.
    if (S_ISLNK(st.st_mode))
        throw LineError(path + ": is a symbolic link; not followed for control lines");
    if (!S_ISFIFO(st.st_mode))
        throw LineError(path + ": exists and is not a FIFO");
    if (st.st_uid != ::geteuid())
        throw LineError(path + ": belongs to user " + std::to_string(st.st_uid) +
                        ", not to this user (" + std::to_string(::geteuid()) +
                        "); not read for control lines");
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
        throw LineError(path + ": others than its owner may write it (mode " + mode +
                        "); not read for control lines (chmod go-w it, or name a new one)");
    }
}

void Simulator::log(std::string_view what) {
    // std::endl flushes each line, so the file stays current while the simulator runs.
    if (log_.is_open())
        log_ << timestamp() << ' ' << what << std::endl;
}

void Simulator::saveIfChanged() {
    if (reader_.takeChanged() && !options_.statePath.empty())
        saveState(options_.statePath, reader_.state());
}

int Simulator::run() {
    if (!options_.logPath.empty()) {
        log_.open(options_.logPath, std::ios::app);
        if (!log_)
            throw LineError(options_.logPath + ": cannot open the log");
    }
    openLine();
    openControl();
    out_ << "px708-sim: ready" << std::endl;
    log("started");

    while (!quit_) {
        // The poll set is rebuilt on each pass: the stop pipe at 0, then one entry per control
        // input in controls_ order, then the line unless it is hung up.
        std::vector<pollfd> fds;
        fds.push_back({stopPipe[0], POLLIN, 0});
        const std::size_t firstControl = fds.size();
        for (const auto& c : controls_)
            fds.push_back({c->fd.get(), POLLIN, 0});
        const bool watchLine = !hungUp_;
        const std::size_t lineIndex = fds.size();
        if (watchLine) {
            short events = POLLIN;
            // POLLOUT is asked for only when the front piece is due; asking while still waiting
            // would wake poll at once on a writable line and spin.
            if (!output_.empty() && output_.front().due <= Clock::now())
                events |= POLLOUT;
            fds.push_back({line_.get(), events, 0});
        }

        // A reply piece that is due waits for POLLOUT; one that is not yet due sets the timeout.
        int timeout = -1;
        if (!output_.empty() && nextDue() > Clock::now()) {
            // Rounded up so that poll does not wake just before the due time and loop again: 2.3
            // ms left gives a timeout of 3.
            const auto wait =
                std::chrono::ceil<std::chrono::milliseconds>(nextDue() - Clock::now());
            timeout = static_cast<int>(wait.count());
        }
        // While the line is hung up, the master is outside the poll set, so checkReconnected looks
        // for a new opener at least every 20 ms.
        if (hungUp_ && (timeout < 0 || timeout > kHangupRecheck.count()))
            timeout = static_cast<int>(kHangupRecheck.count());

        if (::poll(fds.data(), fds.size(), timeout) < 0) {
            if (errno == EINTR)
                continue;
            throw LineError(std::string("poll: ") + std::strerror(errno));
        }
        if (fds[0].revents != 0) {
            log("stopped by signal");
            // break leaves the loop, so the state is still saved below.
            break;
        }
        if (watchLine && fds[lineIndex].revents != 0)
            readLine();
        if (hungUp_)
            checkReconnected();
        for (std::size_t i = 0; i < controls_.size() && !quit_; ++i) {
            // After an erase, the indices of later entries no longer match fds, so the loop stops
            // here; their input is read on the next pass.
            if (fds[firstControl + i].revents != 0 && !readControl(*controls_[i])) {
                // End of standard input: the program keeps running until told to stop.
                controls_.erase(controls_.begin() + static_cast<std::ptrdiff_t>(i));
                break;
            }
        }
        // Saved before the reply goes out: whatever the PC has seen acknowledged is in the file.
        saveIfChanged();
        writeDue();
        // A device error recorded by readLine or writeDue ends the run here, and runSimulator
        // prints it.
        if (!failure_.empty())
            throw LineError(failure_);
    }
    // Saved again whichever way the loop ended, by quit or by signal.
    if (!options_.statePath.empty())
        saveState(options_.statePath, reader_.state());
    log("ended");
    return 0;
}

void Simulator::readLine() {
    char buffer[1024];
    // Reads until the non-blocking line has nothing left, feeding each piece to receiver_ with its
    // arrival time and handling the resulting events in order.
    for (;;) {
        const ssize_t n = ::read(line_.get(), buffer, sizeof buffer);
        if (n > 0) {
            const std::string_view bytes(buffer, static_cast<std::size_t>(n));
            log("<< " + printable(bytes));
            std::vector<Received> events;
            receiver_.feed(bytes, Clock::now(), events);
            for (const auto& e : events)
                handle(e);
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            return;
        // The master reads EIO (or end of file) once the last opener of the slave has gone.
        if (pseudoTerminal_) {
            onHangup();
            return;
        }
        // On a device, end of file or any other read error ends the run through failure_.
        failure_ = options_.device + ": " + (n == 0 ? "end of file" : std::strerror(errno));
        return;
    }
}

void Simulator::onHangup() {
    // Logged only on the change to closed. The receiver's partial input and every undelivered
    // piece are dropped, so a later opener starts afresh.
    if (!hungUp_) {
        if (!output_.empty())
            log("line closed; " + std::to_string(output_.size()) + " reply pieces not delivered");
        else
            log("line closed");
    }
    hungUp_ = true;
    receiver_.reset();
    output_.clear();
}

void Simulator::checkReconnected() {
    pollfd p{line_.get(), POLLIN, 0};
    if (::poll(&p, 1, 0) < 0)
        return;
    // A zero-timeout poll: the absence of POLLHUP means someone has opened the slave again.
    if ((p.revents & POLLHUP) == 0) {
        hungUp_ = false;
        log("line opened");
    }
    // What arrived meanwhile is taken now; from a short-lived opener that has already closed
    // again it is answered into the void, as a real reader would.
    if ((p.revents & POLLIN) != 0)
        readLine();
}

void Simulator::handle(const Received& event) {
    switch (event.kind) {
    case Received::Kind::Lost:
        log("lost " + printable(event.text));
        return;
    case Received::Kind::Enq:
        schedule(reader_.enquiry());
        return;
    case Received::Kind::Command:
        schedule(reader_.command(event.text));
        return;
    }
}

void Simulator::schedule(std::string bytes) {
    if (bytes.empty())
        return;
    if (hungUp_) {
        log("not delivered (line closed): " + printable(bytes));
        return;
    }
    // Each piece falls due no sooner than the delay and no earlier than the last piece queued, so
    // replies keep their order. With split 10, a gap of 60 ms and a 25-byte reply at time t,
    // pieces of 10, 10 and 5 bytes fall due at t, t+60 and t+120, and lastDue_ ends at t+120.
    auto due = std::max(Clock::now() + delay_, lastDue_);
    const std::size_t piece = split_ == 0 ? bytes.size() : split_;
    for (std::size_t pos = 0; pos < bytes.size(); pos += piece) {
        output_.push_back({due, bytes.substr(pos, piece)});
        lastDue_ = due;
        due += splitGap_;
    }
}

Clock::time_point Simulator::nextDue() const {
    // Callers test output_ for emptiness first, since front() of an empty deque is not allowed.
    return output_.front().due;
}

void Simulator::writeDue() {
    while (!output_.empty() && !hungUp_ && output_.front().due <= Clock::now()) {
        auto& chunk = output_.front();
        // A short write erases what went out and keeps the rest at the front; EAGAIN leaves it for
        // a later pass.
        const ssize_t n = ::write(line_.get(), chunk.bytes.data(), chunk.bytes.size());
        if (n < 0) {
            if (errno == EAGAIN || errno == EINTR)
                return;
            if (pseudoTerminal_ && errno == EIO) {
                onHangup();
                return;
            }
            failure_ = options_.device + ": " + std::strerror(errno);
            return;
        }
        log(">> " +
            printable(std::string_view(chunk.bytes).substr(0, static_cast<std::size_t>(n))));
        chunk.bytes.erase(0, static_cast<std::size_t>(n));
        if (chunk.bytes.empty())
            output_.pop_front();
    }
}

bool Simulator::readControl(ControlInput& input) {
    char buffer[512];
    // One read per wakeup; anything left over is reported by the next poll.
    const ssize_t n = ::read(input.fd.get(), buffer, sizeof buffer);
    // Returns false on end of input or on a real read error, and run then drops this input.
    if (n < 0)
        return errno == EAGAIN || errno == EINTR;
    if (n == 0)
        return false;
    input.pending.append(buffer, static_cast<std::size_t>(n));
    // Each complete line runs in turn, with a '\r' before the newline removed; after a quit, the
    // remaining lines are not run.
    for (auto end = input.pending.find('\n'); end != std::string::npos && !quit_;
         end = input.pending.find('\n')) {
        std::string line = input.pending.substr(0, end);
        input.pending.erase(0, end + 1);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        control(line);
    }
    return true;
}

void Simulator::control(const std::string& line) {
    const auto w = words(line);
    if (w.empty())
        return;
    log("control: " + line);
    const std::string& verb = w[0];
    // Each non-blank control line ends with exactly one answer line, "ok ..." or "error: ...",
    // flushed at once.
    auto answer = [&](const std::string& text) { out_ << text << std::endl; };
    auto error = [&](const std::string& text) { answer("error: " + text); };

    if (verb == "read") {
        std::string code;
        char type = '0';
        std::string country = "000";
        if (w.size() >= 2) {
            const auto c = transponderCode(w[1]);
            if (!c)
                return error("a code is ten hexadecimal digits");
            code = *c;
        }
        // Accepts "read", "read CODE" or "read CODE TYPE COUNTRY", for example "read 0123456789 4
        // 3E7"; three words are refused. Without a code, an empty one goes to present with type
        // '0' and country "000".
        if (w.size() == 4) {
            if (w[2].size() != 1 || !isUpperHex(w[2]) || w[3].size() != 3 || !isUpperHex(w[3]))
                return error("type is one hexadecimal digit, country three");
            type = w[2][0];
            country = w[3];
        } else if (w.size() != 1 && w.size() != 2) {
            return error("usage: read [CODE [TYPE COUNTRY]]");
        }
        std::string note;
        schedule(reader_.present(code, type, country, note));
        return answer("ok " + note);
    }
    if (verb == "fill") {
        const auto n = w.size() >= 2 ? number(w[1], kMaxCapacity) : std::nullopt;
        const auto lots =
            w.size() == 3 ? number(w[2], 254) : std::optional<long>(n ? defaultFillLots(*n) : 0);
        if (!n || !lots || *lots < 1 || w.size() > 3)
            return error("usage: fill N [LOTS] (N 0 to 65535 readings, LOTS 1 to 254)");
        reader_.fill(static_cast<int>(*n), static_cast<int>(*lots));
        const auto& readings = reader_.state().readings;
        if (readings.empty())
            return answer("ok memory empty");
        return answer("ok " + std::to_string(readings.size()) + " readings in lots " +
                      lotText(readings.front().lot) + " to " + lotText(readings.back().lot));
    }
    if (verb == "fillstore" || verb == "burst") {
        const auto n = w.size() == 2 ? number(w[1], kMaxCapacity) : std::nullopt;
        if (!n)
            return error("usage: " + verb + " N (0 to 65535)");
        // Made-up codes numbered on from what the memory holds, so that they differ from it.
        const int first = static_cast<int>(reader_.state().readings.size());
        if (verb == "fillstore") {
            for (int i = 0; i < *n; ++i)
                reader_.addToStore(madeUpCode(first + i));
            return answer("ok " + std::to_string(reader_.state().store.size()) +
                          " readings in the download store");
        }
        // All the lines go out as one reply: the reader at full speed.
        std::string bytes;
        std::string note;
        // burst joins every present reply into one schedule call, so with split 0 they all go out
        // as a single piece.
        for (int i = 0; i < *n; ++i)
            bytes += reader_.present(madeUpCode(first + i), '0', "000", note);
        schedule(std::move(bytes));
        return answer("ok " + std::to_string(*n) + " transponders: " + note);
    }
    if (verb == "store" || verb == "queue") {
        const auto c = w.size() == 2 ? transponderCode(w[1]) : std::nullopt;
        if (!c)
            return error("usage: " + verb + " CODE (ten hexadecimal digits)");
        if (verb == "store")
            reader_.addToStore(*c);
        else
            reader_.addToQueue(*c);
        return answer("ok");
    }
    if (verb == "refuse") {
        if (w.size() != 2)
            return error("usage: refuse COMMAND (for example S or AB)");
        reader_.refuseNext(w[1]);
        return answer("ok");
    }
    if (verb == "split") {
        // Allows at most 4096 bytes per piece and a gap of up to 60 s; an N of 0 sets whole-reply
        // delivery.
        const auto n = w.size() >= 2 ? number(w[1], 4096) : std::nullopt;
        const auto gap =
            w.size() == 3 ? number(w[2], 60000) : std::optional<long>(kDefaultSplitGap.count());
        if (!n || !gap || w.size() > 3)
            return error("usage: split N [MS] (N 0 delivers replies whole)");
        split_ = static_cast<std::size_t>(*n);
        splitGap_ = std::chrono::milliseconds(*gap);
        return answer("ok");
    }
    if (verb == "delay") {
        const auto ms = w.size() == 2 ? number(w[1], 600000) : std::nullopt;
        if (!ms)
            return error("usage: delay MS");
        delay_ = std::chrono::milliseconds(*ms);
        return answer("ok");
    }
    if (verb == "state") {
        out_ << formatState(reader_.state());
        out_ << "mode " << (reader_.mode() == Mode::Zelmar ? "zelmar" : "online") << '\n';
        out_ << "clock " << clockText(reader_.now()) << '\n';
        return answer("ok");
    }
    if (verb == "help") {
        out_ << "read [CODE [TYPE COUNTRY]]  burst N  store CODE  fillstore N  fill N [LOTS]\n"
                "queue CODE  refuse COMMAND  split N [MS]  delay MS  state  help  quit\n";
        return answer("ok");
    }
    if (verb == "quit") {
        // Lines after quit in the same read are not run, and run's loop ends after this pass.
        quit_ = true;
        return answer("ok");
    }
    error("unknown control \"" + verb + "\"; try help");
}

} // namespace

void installStopHandlers() {
    // The pipe is made only once. If pipe2 fails, no handler is installed and SIGINT and SIGTERM
    // keep their default action.
    if (stopPipe[0] < 0 && ::pipe2(stopPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART is set, so a poll in progress returns EINTR and the loop goes round to see the
    // stop byte.
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    // A write to a line or pipe whose reader has gone then fails with EPIPE instead of ending the
    // process.
    std::signal(SIGPIPE, SIG_IGN);
}

int runSimulator(const Options& options, std::ostream& out, std::ostream& err) {
    // Every std::exception, LineError included, becomes one message and exit code 1; a simulator
    // already built is destroyed first, which removes its FIFO and link as described above.
    try {
        Simulator simulator(options, out);
        return simulator.run();
    } catch (const std::exception& e) {
        err << "px708-sim: " << e.what() << std::endl;
        return 1;
    }
}

} // namespace px708::sim
