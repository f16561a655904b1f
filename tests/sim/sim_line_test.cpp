// The line itself: the link to the slave, pacing losses, split and delayed replies, the end of
// the program, and a PC side that closes and opens the port again.

#include "tests/sim/knownreader.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

namespace simtest {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Returns the link's target as written, or an empty string when the path is missing, is not a
// link, or cannot be read, so a comparison with sim.slave() fails instead of throwing.
std::string linkTarget(const std::string& path) {
    std::error_code ec;
    const auto target = fs::read_symlink(path, ec);
    return ec ? std::string() : target.string();
}

// The link is made before "ready", so it already names the slave that the program reported at
// startup. A SIGTERM stop must exit with 0 and take the link away.
TEST(Link, PointsAtTheSlaveAndGoesAtTheEnd) {
    TempDir dir;
    const std::string link = dir.file("COM1");
    SimProcess sim({"--link", link});
    ASSERT_TRUE(sim.started());
    EXPECT_EQ(linkTarget(link), sim.slave());
    PortClient port(link);
    ASSERT_TRUE(port.isOpen());
    EXPECT_EQ(port.ask("V", 1), std::vector<std::string>{kVersion});
    EXPECT_EQ(sim.stop(SIGTERM), 0);
    EXPECT_FALSE(fs::is_symlink(link));
}

// A leftover link that names a pseudo-terminal path which no longer exists does not block startup.
// It is pointed at the new slave and is removed when SIGINT ends the program.
TEST(Link, AStaleLinkIsReplaced) {
    TempDir dir;
    const std::string link = dir.file("COM1");
    fs::create_symlink("/dev/pts/does-not-exist", link);
    SimProcess sim({"--link", link});
    ASSERT_TRUE(sim.started());
    EXPECT_EQ(linkTarget(link), sim.slave());
    EXPECT_EQ(sim.stop(SIGINT), 0);
    EXPECT_FALSE(fs::is_symlink(link));
}

// An ordinary file at the link path makes startup fail with exit status 1, and the file keeps its
// content.
TEST(Link, AnOrdinaryFileIsNotReplaced) {
    TempDir dir;
    const std::string path = dir.file("COM1");
    writeFile(path, "keep me");
    SimProcess sim({"--link", path});
    EXPECT_FALSE(sim.started());
    EXPECT_EQ(sim.wait(), 1);
    EXPECT_EQ(readFile(path), "keep me");
}

// What a folder holds, entry by entry: the target of a link, the content of a file, "fifo".
std::map<std::string, std::string> holdings(const std::string& folder) {
    std::map<std::string, std::string> held;
    // Links are tested first because directory_entry's is_fifo and is_regular_file follow links,
    // so a link to a FIFO or file is still recorded as a link with its target.
    for (const fs::directory_entry& e : fs::directory_iterator(folder)) {
        const std::string name = e.path().filename().string();
        if (e.is_symlink())
            held[name] = "link to " + linkTarget(e.path().string());
        else if (e.is_fifo())
            held[name] = "fifo";
        else if (e.is_regular_file())
            held[name] = "file " + readFile(e.path().string());
        else
            held[name] = "other";
    }
    return held;
}

// One row of the LinkPath table. The name is both the test name and what PrintTo shows, and
// started is whether "ready" must appear.
struct LinkCase {
    const char* name;
    // Puts what the case needs into the folder, around the link's path.
    std::function<void(const TempDir& dir, const std::string& link)> make;
    bool started; // the program takes the path
};

// Makes gtest print a failing case by its name instead of dumping the struct's bytes.
void PrintTo(const LinkCase& c, std::ostream* os) {
    *os << c.name;
}

class LinkPath : public testing::TestWithParam<LinkCase> {};

// The program removes or replaces nothing but a link it made, or one an earlier run left
// naming a pseudo-terminal; whatever else is in the folder stays as it was.
TEST_P(LinkPath, WhatTheProgramDidNotMakeStays) {
    const LinkCase& c = GetParam();
    TempDir dir;
    // The stderr capture lives in a second folder, so the file does not show up in holdings() of
    // the folder under test.
    TempDir errors;
    const std::string link = dir.file("COM1");
    c.make(dir, link);
    // The snapshot is taken after the case has set up the folder and before the program runs, so
    // only the program's changes can make the final comparison differ.
    std::map<std::string, std::string> before = holdings(dir.path());
    {
        // The SimProcess lives in a block so that its destructor stops any program still running
        // before the folder is compared again.
        SimProcess sim({"--link", link}, errors.file("stderr"));
        ASSERT_EQ(sim.started(), c.started) << readFile(errors.file("stderr"));
        if (c.started) {
            EXPECT_EQ(linkTarget(link), sim.slave());
            EXPECT_EQ(sim.stop(SIGTERM), 0);
            // The program's own link is gone after stop, and so is any stale link the case put at
            // COM1, so that entry is dropped from the expected holdings. Erasing a key that is not
            // there does nothing.
            before.erase("COM1");
        } else {
            EXPECT_EQ(sim.wait(), 1);
            // A refusal must explain itself on stderr with the words "not replaced". The captured
            // text is printed if it does not.
            EXPECT_NE(readFile(errors.file("stderr")).find("not replaced"), std::string::npos)
                << readFile(errors.file("stderr"));
        }
    }
    // Every other entry, such as a file named after the link plus ".new", must still have the same
    // kind and content.
    EXPECT_EQ(holdings(dir.path()), before);
}

// The first two rows point the link at something other than a missing pseudo-terminal and expect a
// refusal. The last two expect startup, and a ".new" file beside the link must survive it.
INSTANTIATE_TEST_SUITE_P(Link, LinkPath,
                         testing::Values(LinkCase{"LinkToAnotherDevice",
                                                  [](const TempDir&, const std::string& link) {
                                                      fs::create_symlink("/dev/null", link);
                                                  },
                                                  false},
                                         LinkCase{"LinkToAFile",
                                                  [](const TempDir& dir, const std::string& link) {
                                                      writeFile(dir.file("notes"), "keep me");
                                                      fs::create_symlink(dir.file("notes"), link);
                                                  },
                                                  false},
                                         LinkCase{"FileWithTheNameOfATemporaryLink",
                                                  [](const TempDir&, const std::string& link) {
                                                      writeFile(link + ".new", "keep me");
                                                  },
                                                  true},
                                         LinkCase{"StaleLinkBesideAFileWithTheNameOfATemporaryLink",
                                                  [](const TempDir&, const std::string& link) {
                                                      fs::create_symlink("/dev/pts/does-not-exist",
                                                                         link);
                                                      writeFile(link + ".new", "keep me");
                                                  },
                                                  true}),
                         [](const auto& p) { return std::string(p.param.name); });

// "quit" on standard input is answered with "ok", and the program then exits with 0.
TEST(Link, QuitControlEndsTheProgram) {
    SimProcess sim({});
    ASSERT_TRUE(sim.started());
    EXPECT_EQ(sim.control("quit"), std::vector<std::string>{"ok"});
    EXPECT_EQ(sim.wait(), 0);
}

// The first client is closed at the end of its block before the second opens the same slave, which
// must open and still answer "L" with "03" and "LOK".
TEST(Link, ThePortCanBeClosedAndOpenedAgain) {
    SimProcess sim({});
    ASSERT_TRUE(sim.started());
    {
        PortClient port(sim.slave());
        EXPECT_EQ(port.ask("L", 2), (std::vector<std::string>{"03", "LOK"}));
    }
    PortClient again(sim.slave());
    ASSERT_TRUE(again.isOpen());
    EXPECT_EQ(again.ask("L", 2), (std::vector<std::string>{"03", "LOK"}));
}

// With a minimum gap of 100 ms, pieces written 300 ms apart all count, and every character of a
// piece after its first is lost.
struct Paced {
    // Test name, as printed by operator<< and used by the name generator.
    std::string name;
    // Written one after another with the gap between them, and never before the first.
    std::vector<std::string> pieces;
    // Only the first reply line is compared.
    std::string expect;
};

std::ostream& operator<<(std::ostream& os, const Paced& p) {
    return os << p.name;
}

class MinGap : public ::testing::TestWithParam<Paced> {};

// Each row traces the 100 ms rule. With "VV" then "\r", the second V follows the first at once and
// is lost, leaving "V\r", so the answer is kVersion. With "AB96" only the A counts, so "A\r" gives
// "ANO". With "L\r" the carriage return is lost, and the later "\r" completes "L", giving "03".
TEST_P(MinGap, CharactersArrivingTooSoonAreLost) {
    KnownReader reader(kKnownState, {"--min-gap", "100"});
    ASSERT_TRUE(reader.ready());
    reader.port->writePaced(GetParam().pieces, 300ms);
    EXPECT_EQ(reader.port->line(), GetParam().expect);
}

INSTANTIATE_TEST_SUITE_P(
    Reader, MinGap,
    ::testing::Values(Paced{"PacedCommandIsAnswered", {"A", "B", "\r"}, "96AOK"},
                      Paced{"SecondLetterLost", {"VV", "\r"}, kVersion},
                      Paced{"UnpacedCommandLosesItsTail", {"AB96", "\r"}, "ANO"},
                      Paced{"LostCarriageReturnJoinsTheNextCommand", {"L\r", "\r"}, "03"},
                      Paced{"ModeSwitchWithDoublePause", {"\x1A", "0", "\r"}, "ZELMAR MODE"}),
    [](const auto& row) { return row.param.name; });

// Without --min-gap, two commands sent in one write are both kept and answered with "19AOK".
TEST(MinGap, WithoutAGapNothingIsLost) {
    KnownReader reader;
    ASSERT_TRUE(reader.ready());
    reader.port->write("AB19\rAB\r");
    EXPECT_EQ(reader.port->lines(2), (std::vector<std::string>{"19AOK", "19AOK"}));
}

// "split 4 80" makes the reply arrive in pieces of at most four bytes. The 20-byte reply below
// comes as exactly five of them.
TEST(ReplyShape, SplitDeliversRepliesInPieces) {
    KnownReader reader;
    ASSERT_TRUE(reader.ready());
    ASSERT_EQ(reader.sim->control("split 4 80"), std::vector<std::string>{"ok"});
    reader.port->write("AX\r");
    std::string whole;
    std::size_t pieces = 0;
    // The loop runs until the terminating carriage return has been read. An empty chunk means a
    // timeout and fails the test instead of looping forever.
    while (whole.find('\r') == std::string::npos) {
        const std::string piece = reader.port->chunk();
        ASSERT_FALSE(piece.empty());
        EXPECT_LE(piece.size(), 4u);
        whole += piece;
        ++pieces;
    }
    EXPECT_EQ(whole, "4E4F20524541440DAOK\r");
    EXPECT_EQ(pieces, 5u);
}

// With "delay 300", a single "V" round trip cannot finish in less than 300 ms.
TEST(ReplyShape, DelayHoldsEachReplyBack) {
    KnownReader reader;
    ASSERT_TRUE(reader.ready());
    ASSERT_EQ(reader.sim->control("delay 300"), std::vector<std::string>{"ok"});
    const auto start = Clock::now();
    EXPECT_EQ(reader.port->ask("V", 1), std::vector<std::string>{kVersion});
    EXPECT_GE(Clock::now() - start, 300ms);
}

// Each unknown control word, and each known one with its argument missing or malformed, must get
// exactly one line. That line starts with "error: ", and rfind at position 0 checks this prefix.
TEST(ReplyShape, UnknownControlIsAnError) {
    SimProcess sim({});
    ASSERT_TRUE(sim.started());
    for (const std::string bad : {"frobnicate", "split", "split x", "delay", "refuse"}) {
        const auto answer = sim.control(bad);
        ASSERT_EQ(answer.size(), 1u) << bad;
        EXPECT_EQ(answer[0].rfind("error: ", 0), 0u) << bad;
    }
}

// The reader is stopped at the end of its block before the log is read. The log must show the
// input "<< VX", the dropped "lost X", and the reply with its carriage return written as "<0D>".
TEST(Log, KeepsBothDirectionsAndLosses) {
    TempDir dir;
    const std::string log = dir.file("sim.log");
    {
        KnownReader reader(kKnownState, {"--log", log, "--min-gap", "100"});
        ASSERT_TRUE(reader.ready());
        reader.port->writePaced({"VX", "\r"}, 300ms);
        // The optional line must hold a value, meaning a reply arrived before the timeout.
        ASSERT_TRUE(reader.port->line());
        EXPECT_EQ(reader.sim->stop(SIGTERM), 0);
    }
    const std::string text = readFile(log);
    EXPECT_NE(text.find("<< VX"), std::string::npos) << text;
    EXPECT_NE(text.find("lost X"), std::string::npos) << text;
    EXPECT_NE(text.find(std::string(">> ") + kVersion + "<0D>"), std::string::npos) << text;
}

// With --control, the program creates the FIFO itself and removes it again at stop.
TEST(Control, FifoTakesControlLines) {
    TempDir dir;
    const std::string fifo = dir.file("control");
    KnownReader reader(kKnownState, {"--control", fifo});
    ASSERT_TRUE(reader.ready());
    ASSERT_TRUE(fs::is_fifo(fifo));
    {
        // The stream is closed at the end of the block, so the program sees the writer go away
        // after the line.
        std::ofstream out(fifo);
        out << "refuse V\n";
    }
    // The answer goes to standard output; wait for it before sending the command.
    ASSERT_EQ(reader.sim->outputLine(), "ok");
    EXPECT_EQ(reader.port->ask("V", 1), std::vector<std::string>{"VNO"});
    EXPECT_EQ(reader.sim->stop(SIGTERM), 0);
    EXPECT_FALSE(fs::exists(fifo));
}

// A FIFO made beforehand by the same user with mode 0600 is accepted, read like the program's own
// FIFO, and left in place at stop.
TEST(Control, AnExistingFifoOfTheUserIsReadAndKept) {
    TempDir dir;
    const std::string fifo = dir.file("control");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    KnownReader reader(kKnownState, {"--control", fifo});
    ASSERT_TRUE(reader.ready());
    {
        std::ofstream out(fifo);
        out << "refuse V\n";
    }
    ASSERT_EQ(reader.sim->outputLine(), "ok");
    EXPECT_EQ(reader.port->ask("V", 1), std::vector<std::string>{"VNO"});
    EXPECT_EQ(reader.sim->stop(SIGTERM), 0);
    EXPECT_TRUE(fs::is_fifo(fifo)) << "not the program's to remove";
}

// One row of the ControlFifo table. The says field is the text expected after "px708-sim: <path>:
// " on stderr.
struct ControlCase {
    const char* name;
    // Makes the FIFO the program is given at path; false when the test cannot make it here.
    std::function<bool(const TempDir& dir, const std::string& path)> make;
    const char* says;
};

void PrintTo(const ControlCase& c, std::ostream* os) {
    *os << c.name;
}

// The FIFO is made with 0600 and then chmod sets the exact mode, because mkfifo's mode is reduced
// by the umask. For example, 0666 under umask 022 would come out as 0644.
bool fifoWithMode(const std::string& path, mode_t mode) {
    return ::mkfifo(path.c_str(), 0600) == 0 && ::chmod(path.c_str(), mode) == 0;
}

class ControlFifo : public testing::TestWithParam<ControlCase> {};

// Control lines drive the reader: a FIFO that someone else could write into, a link, or no FIFO
// at all is refused, and left where it is.
TEST_P(ControlFifo, IsRefusedAndLeftWhereItIs) {
    const ControlCase& c = GetParam();
    TempDir dir;
    TempDir errors;
    const std::string path = dir.file("control");
    // Only the "OwnedByAnotherUser" row can return false, when the test does not run as root.
    if (!c.make(dir, path))
        GTEST_SKIP() << "only root can give a FIFO to another user";
    const std::map<std::string, std::string> before = holdings(dir.path());
    SimProcess sim({"--control", path}, errors.file("stderr"));
    // Refusal happens before "ready", and the program exits with status 1.
    EXPECT_FALSE(sim.started());
    EXPECT_EQ(sim.wait(), 1);
    const std::string said = readFile(errors.file("stderr"));
    EXPECT_NE(said.find("px708-sim: " + path + ": " + c.says), std::string::npos) << said;
    // Refusing must not remove or change the FIFO, link, or file the case prepared.
    EXPECT_EQ(holdings(dir.path()), before);
}

// The link case creates the link before its target exists and then makes the FIFO there. The
// ordinary file holds "quit\n", which would end the program if it were ever read as control lines.
INSTANTIATE_TEST_SUITE_P(
    Control, ControlFifo,
    testing::Values(ControlCase{"OwnedByAnotherUser",
                                [](const TempDir&, const std::string& path) {
                                    return ::geteuid() == 0 && fifoWithMode(path, 0600) &&
                                           ::chown(path.c_str(), 4321, 4321) == 0;
                                },
                                "belongs to user 4321"},
                    ControlCase{"WritableByTheGroup",
                                [](const TempDir&, const std::string& path) {
                                    return fifoWithMode(path, 0620);
                                },
                                "others than its owner may write it (mode 0620)"},
                    ControlCase{"WritableByAll",
                                [](const TempDir&, const std::string& path) {
                                    return fifoWithMode(path, 0666);
                                },
                                "others than its owner may write it (mode 0666)"},
                    ControlCase{"SymbolicLinkToAFifo",
                                [](const TempDir& dir, const std::string& path) {
                                    fs::create_symlink(dir.file("real"), path);
                                    return fifoWithMode(dir.file("real"), 0600);
                                },
                                "is a symbolic link; not followed"},
                    ControlCase{"OrdinaryFile",
                                [](const TempDir&, const std::string& path) {
                                    writeFile(path, "quit\n");
                                    return true;
                                },
                                "exists and is not a FIFO"}),
    [](const auto& p) { return std::string(p.param.name); });

} // namespace
} // namespace simtest
