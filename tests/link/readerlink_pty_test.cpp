// The link over a real pseudo-terminal: a TComPort opened on the slave, the reader scripted
// on the master, deliveries received through the Qt event loop.

#include "link/readerlink.h"
#include "serial/comport.h"
#include "serial/portmap.h"
#include "tests/link/recordingview.h"
#include "tests/support/ptypeer.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>

using namespace std::chrono_literals;

namespace px708 {
namespace {

using test::PtyPeer;
using test::RecordingView;
using test::settle;
using test::waitFor;

// SetUp maps this COM number to the slave's path, so opening the port reaches the pseudo-terminal.
constexpr int kPort = 7;
// The event that RecordingView records when show_message replaces "x" with kRefusalText; several
// expected event lists below contain it.
const std::string kRefusalShown = "message " + std::string(kRefusalText);
using test::kRecord;

class LinkOverPty : public ::testing::Test {
protected:
    // The port map is set before the COM number and the handler before the open, so the first
    // batch the peer writes is counted and handed to the link.
    void SetUp() override {
        setPortMap({{kPort, peer.slavePath()}});
        port.setComNumber(kPort);
        port.setBaud(9600);
        // Counting each delivery before passing it on lets deliver() and the nested-loop tests
        // wait until the port has actually announced bytes.
        port.OnTriggerAvail = [this](TComPort& cp, std::uint16_t n) {
            ++deliveries;
            link.Com1TriggerAvail(cp, n);
        };
        port.setOpen(true);
        // A zero pause keeps every send fast; Pacing and the connect timing test set their own.
        link.setPause(0ms);
        // Every flow the link fires is logged in view.events, so cases can expect flows next to
        // memo and radio events.
        view.recordFlows(link.flows());
    }

    // Writes one batch as the reader and waits until the port has announced it.
    void deliver(std::string_view bytes) {
        // The count is read before the write so that a delivery which arrives quickly is still
        // seen as new.
        const int before = deliveries;
        peer.write(bytes);
        ASSERT_TRUE(waitFor([&] { return deliveries > before; })) << "no delivery";
        // Gives the link time to finish the batch, including its memo echoes, before the test
        // looks.
        settle(60ms);
    }

    // Member order matters: peer exists before SetUp asks for slavePath, and link is built after
    // the port and view it refers to and destroyed before them.
    PtyPeer peer;
    TComPort port;
    RecordingView view;
    ReaderLink link{port, view};
    int deliveries = 0;
};

struct Batch {
    std::string bytes;
    std::vector<std::string> memo1After; // the port buffer view once the batch is handled
};

// One case: the starting state, the batches with the Memo1 lines expected after each, and the
// events, state, reply buffer and count of ENQ bytes expected at the end.
struct AssemblyCase {
    const char* name;
    std::int32_t state;
    bool fetchFirst; // start with "Fetch Readings" instead of only setting the state
    std::vector<Batch> batches;
    std::vector<std::string> events;
    std::int32_t finalState;
    std::string finalBuffer;
    std::size_t enqSent;
};

void PrintTo(const AssemblyCase& c, std::ostream* os) {
    *os << c.name;
}

class LineAssembly : public LinkOverPty, public ::testing::WithParamInterface<AssemblyCase> {};

TEST_P(LineAssembly, AssemblesAndHandsOnLines) {
    const AssemblyCase& c = GetParam();
    // fetchReadings must itself leave the link in c.state; the assertion below checks that before
    // any batch is sent.
    if (c.fetchFirst)
        link.fetchReadings();
    else
        link.setState(c.state);
    ASSERT_EQ(link.state(), c.state);
    for (std::size_t i = 0; i < c.batches.size(); ++i) {
        deliver(c.batches[i].bytes);
        EXPECT_EQ(view.lines("Memo1"), c.batches[i].memo1After) << "after batch " << i;
    }
    EXPECT_EQ(view.events, c.events);
    EXPECT_EQ(link.state(), c.finalState);
    EXPECT_EQ(link.replyBuffer(), c.finalBuffer);
    // With enqSent 0 this returns at once; the settle that follows lets any unexpected byte arrive
    // before the count.
    ASSERT_TRUE(peer.waitForBytes(c.enqSent, 500ms));
    settle(30ms);
    const std::string sent = peer.received();
    // Checking both the ENQ count and the total size fails on any byte other than ENQ.
    EXPECT_EQ(std::count(sent.begin(), sent.end(), '\x05'), static_cast<long>(c.enqSent));
    EXPECT_EQ(sent.size(), c.enqSent) << "only ENQ bytes go out";
}

// In state 20 a line ends only at CR, and FF ends a line that stays in the buffer. In state 0, FF
// is ordinary text and two CRs give an empty line. In state 4 a lone ACK ends the download and
// returns to state 0, while bytes after it in the batch wait for the next delivery (55 appears
// only when 66 arrives). In state 7 an unmatched line prefixes the next, so 96aok and then 96AOK
// give 96aok96AOK.
const AssemblyCase kAssembly[] = {
    {"lines_split_over_batches_in_state_22",
     22,
     false,
     {{"05\r", {"05"}}, {"LOK\r", {"05", "LOK"}}},
     {"caption Labellot Current Lot No", "text lot 05", "caption Labellot Current Lot No"},
     22,
     "",
     0},
    {"line_completes_only_at_the_carriage_return",
     20,
     false,
     {{"0JOK", {}}, {"\r", {"0JOK"}}},
     {"radio rghexdec 0"},
     20,
     "",
     0},
    {"FF_completes_a_line_that_stays_in_the_buffer",
     20,
     false,
     {{"0JOK\xFF", {"0JOK\xFF"}}},
     {},
     20,
     "0JOK\xFF",
     0},
    {"unmatched_line_prefixes_the_next",
     7,
     false,
     {{"96aok\r", {"96aok"}}, {"96AOK\r", {"96aok", "96aok96AOK"}}},
     {},
     7,
     "96aok96AOK",
     0},
    {"two_carriage_returns_give_an_empty_live_line",
     0,
     false,
     {{"12345\r\r", {"12345", ""}}},
     {"memo Memo3 12345", "memo Memo3 "},
     0,
     "",
     0},
    {"FF_is_no_line_end_for_live_readings",
     0,
     false,
     {{"12\xFF"
       "34\r",
       {"12\xFF"
        "34"}}},
     {"memo Memo3 12\xFF"
      "34"},
     0,
     "",
     0},
    {"lone_ACK_ends_the_download_store",
     4,
     false,
     {{"\x06", {}}},
     {"memo Memo4 Download completed"},
     0,
     "",
     0},
    {"ACK_leaves_the_rest_of_the_batch_unread",
     4,
     false,
     {{"\x06"
       "55\r",
       {}},
      {"66\r", {"55", "66"}}},
     {"memo Memo4 Download completed", "memo Memo3 55", "memo Memo3 66"},
     0,
     "",
     0},
    {"short_store_line_asks_for_nothing_and_is_joined",
     4,
     false,
     {{"ABC\r", {"ABC"}}, {"DEF\r", {"ABC", "ABCDEF"}}},
     {"memo Memo4 ABC", "memo Memo4 ABCDEF"},
     4,
     "ABCDEF",
     0},
    {"reading_asks_for_the_next_until_ACK",
     4,
     true,
     {{"0006A1B2C3\r", {"0006A1B2C3"}}, {"\x06", {"0006A1B2C3"}}},
     {"memo Memo4 0006A1B2C3", "memo Memo4 Download completed"},
     0,
     "",
     2},
    {"MNO_then_01MOK_in_one_batch_leaves_01MOK_unread",
     5,
     false,
     {{"MNO\r01MOK\r", {"MNO"}}, {"11MOK\r", {"MNO", "01MOK", "11MOK"}}},
     {kRefusalShown, "radio Rgmodesave 0", "radio rgmodeseek 1", "radio Rgmodesave 0",
      "radio rgmodeseek 0"},
     5,
     "",
     0},
    {"mode_switch_shows_and_discards", 99, false, {{"Z0OK\rxy\r", {"Z0OK", "xy"}}}, {}, 99, "", 0},
    {"AOK_alone_empties_the_text_and_ends_the_batch",
     14,
     false,
     {{"AOK\r4142AOK\r", {"AOK"}}, {"\r", {"AOK", "4142AOK", ""}}},
     {"text messag ", "text messag A"},
     14,
     "",
     0},
    {"accepted_keylot_record_ends_the_batch",
     32,
     false,
     {{"SOK\rX\r", {"SOK"}}, {"Y\r", {"SOK", "X", "Y"}}},
     {"flow do_csv_download SOK", "memo Memo2 X", "memo Memo2 Y"},
     32,
     "",
     0},
    // A carriage return lost after a record: what follows the record is a line of its own at
    // once, never joined to the next line.
    {"dump_record_and_NOK_in_one_line_are_both_taken",
     24,
     false,
     {{kRecord + "NOK\r", {kRecord + "NOK"}}, {"\r", {kRecord + "NOK", ""}}},
     {"flow dumpRecord " + kRecord, "memo Memo5 Download completed", "flow dumpCompleted NOK"},
     24,
     "",
     0},
    {"two_records_in_one_line_are_both_stored",
     30,
     false,
     {{kRecord + kRecord + "\r", {kRecord + kRecord}}},
     {"flow tableRecord " + kRecord, "flow tableRecord " + kRecord},
     30,
     "",
     0},
    {"record_then_noise_in_one_line_tells_the_noise",
     30,
     false,
     {{kRecord + "x\r", {kRecord + "x"}}},
     {"flow tableRecord " + kRecord, "flow tableLineRefused x"},
     30,
     "",
     0},
    {"record_ended_by_FF_takes_the_FF_as_its_end",
     30,
     false,
     {{kRecord + "\xFF", {kRecord + "\xFF"}}},
     {"flow tableRecord " + kRecord},
     30,
     "",
     0},
    {"short_record_line_is_told_and_not_joined_to_the_next",
     30,
     false,
     {{kRecord.substr(0, 31) + "\r" + kRecord + "\r", {kRecord.substr(0, 31), kRecord}}},
     {"flow tableLineRefused " + kRecord.substr(0, 31), "flow tableRecord " + kRecord},
     30,
     "",
     0},
    {"short_dump_line_is_told_and_not_joined_to_the_next",
     24,
     false,
     {{kRecord.substr(1) + "\r", {kRecord.substr(1)}},
      {kRecord + "\r", {kRecord.substr(1), kRecord}}},
     {"flow dumpLineRefused " + kRecord.substr(1), "flow dumpRecord " + kRecord},
     24,
     "",
     0},
};

INSTANTIATE_TEST_SUITE_P(Cases, LineAssembly, ::testing::ValuesIn(kAssembly),
                         [](const auto& row) { return std::string(row.param.name); });

// A device that never ends a line, or whose lines never match (a scale on the reader's port),
// cannot grow the reply buffer past its limit in any state; the newest characters are kept.
struct FloodCase {
    const char* name;
    std::int32_t state;
    // Repeated until the stream is at least three times the buffer limit.
    std::string line; // repeated; the stream ends with "END"
    bool ended;       // the stream ends with a carriage return
};

void PrintTo(const FloodCase& c, std::ostream* os) {
    *os << c.name;
}

class ReplyBufferBound : public LinkOverPty, public ::testing::WithParamInterface<FloodCase> {};

TEST_P(ReplyBufferBound, KeepsTheNewestCharactersWithinTheLimit) {
    const FloodCase& c = GetParam();
    link.setState(c.state);
    std::string stream;
    // Three times the limit guarantees that the buffer has to drop characters at least twice over.
    while (stream.size() < 3 * ReaderLink::kReplyBufferLimit)
        stream += c.line;
    stream += c.ended ? "END\r" : "END";
    std::size_t largest = 0;
    // Tracks the longest line echoed into any memo, so an overlong echo fails even if the buffer
    // is later trimmed.
    view.onLine = [&](const std::string& line) { largest = std::max(largest, line.size()); };
    peer.write(stream);
    // When ended, the last Memo1 line must end in END; otherwise the reply buffer must end in END,
    // showing that the newest characters survived.
    ASSERT_TRUE(waitFor([&] {
        const auto memo1 = view.lines("Memo1");
        return c.ended ? !memo1.empty() && memo1.back().ends_with("END")
                       : link.replyBuffer().ends_with("END");
    }));
    settle(60ms);
    EXPECT_LE(link.replyBuffer().size(), ReaderLink::kReplyBufferLimit);
    EXPECT_LE(largest, ReaderLink::kReplyBufferLimit) << "no echoed line passes the limit";
    if (!c.ended) {
        // Trimming may drop up to half the limit, but what remains must be the tail of the stream.
        EXPECT_GE(link.replyBuffer().size(), ReaderLink::kReplyBufferLimit / 2);
        EXPECT_TRUE(std::string_view(stream).ends_with(link.replyBuffer()));
    }
}

// States 0 and 30 get text with no line end. The last two rows send lines that never match: state
// 7 joins them, and state 30 consumes them.
INSTANTIATE_TEST_SUITE_P(
    Streams, ReplyBufferBound,
    ::testing::Values(FloodCase{"live_readings_without_line_end", 0, "0006A1B2C3", false},
                      FloodCase{"command_state_without_line_end", 30, "0006A1B2C3", false},
                      FloodCase{"unmatched_lines_joined_in_state_7", 7, "ST,GS,+0001.25kg\r", true},
                      FloodCase{"unmatched_lines_consumed_in_state_30", 30, "ST,GS,+0001.25kg\r",
                                true}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(LinkOverPty, FlowMaySendTheNextCommandFromInsideTheHandler) {
    // Sends S2 from inside the do_download handler while the link is still handling the SOK line.
    view.onFlow = [this](Flow f, const std::string&) {
        if (f == Flow::do_download)
            link.command(31, "S2");
    };
    // Sends "S1\r", the 3 bytes awaited next, and sets state 31.
    link.command(31, "S1");
    ASSERT_TRUE(peer.waitForBytes(3, 1000ms));
    // SOK in state 31 runs do_download, which sends S2; 6 bytes in all then reach the peer.
    deliver("SOK\r");
    ASSERT_TRUE(peer.waitForBytes(6, 1000ms));
    EXPECT_EQ(peer.received(), "S1\rS2\r");
    EXPECT_EQ(link.state(), 31);
    // The SOK line is consumed, so nothing is left in the buffer after the nested command.
    EXPECT_EQ(link.replyBuffer(), "");
}

// A modal dialog or a flow runs a nested event loop; once the port's delivery limit has passed,
// the next delivery is handled inside it, before the outer handler returns.
TEST_F(LinkOverPty, DeliveryDuringTheRefusalDialogIsNotJoinedToTheRefusedLine) {
    // In state 5 the line MNO is refused, and the refusal is shown through showMessage.
    link.setState(5);
    // Writes 11MOK while the outer handler is inside showMessage, so the next delivery is handled
    // within that call.
    view.onMessage = [this] {
        const int outer = deliveries;
        peer.write("11MOK\r");
        // Waits up to 8 s for the port's delivery limit to pass and the nested delivery to happen.
        ASSERT_TRUE(waitFor([&] { return deliveries > outer; }, 8000ms));
        settle(60ms);
    };
    // 01MOK, left unread by the outer handler, must be handled on its own rather than joined to
    // MNO or 11MOK.
    deliver("MNO\r01MOK\r");
    EXPECT_EQ(view.lines("Memo1"), (std::vector<std::string>{"MNO", "01MOK", "11MOK"}));
    EXPECT_EQ(view.events,
              (std::vector<std::string>{kRefusalShown, "radio Rgmodesave 0", "radio rgmodeseek 1",
                                        "radio Rgmodesave 0", "radio rgmodeseek 0"}));
    EXPECT_EQ(link.replyBuffer(), "");
}

TEST_F(LinkOverPty, HandlerStopsQuietlyWhenANestedDeliveryTookItsBytes) {
    // State 31, in which SOK runs do_download.
    link.setState(31);
    view.onFlow = [this](Flow f, const std::string&) {
        if (f != Flow::do_download)
            return;
        const int outer = deliveries;
        // The nested delivery takes the X bytes that remain from the outer batch together with the
        // new Y, so they are joined into XY.
        peer.write("Y\r");
        ASSERT_TRUE(waitFor([&] { return deliveries > outer; }, 8000ms));
        settle(60ms);
    };
    // The outer handler must return without throwing once its remaining bytes have been taken.
    EXPECT_NO_THROW(deliver("SOK\rX\r"));
    EXPECT_EQ(view.lines("Memo1"), (std::vector<std::string>{"SOK", "X", "XY"}));
    EXPECT_EQ(link.replyBuffer(), "XY");
}

// Pacing: the pause after every character, twice the pause when the marker is in the
// command, none after the carriage return.
struct PacingCase {
    const char* name;
    std::string command;
    // Expected sleep time divided by the pause.
    int pausesExpected; // in units of the pause
};

void PrintTo(const PacingCase& c, std::ostream* os) {
    *os << c.name;
}

class Pacing : public LinkOverPty, public ::testing::WithParamInterface<PacingCase> {};

TEST_P(Pacing, SleepsThePauseAfterEveryCharacter) {
    const PacingCase& c = GetParam();
    constexpr auto pause = 40ms;
    link.setPause(pause);
    const auto start = std::chrono::steady_clock::now();
    // sendit blocks while it paces, so timing the call measures the pauses.
    link.sendit(c.command);
    const auto took = std::chrono::steady_clock::now() - start;

    const std::string wire = c.command + "\r";
    ASSERT_TRUE(peer.waitForBytes(wire.size(), 2000ms));
    EXPECT_EQ(peer.received(), wire);

    // For example, "ABCDE" gives 5 × 40 ms = 200 ms, and "\x1A" followed by "0" gives two
    // characters at a doubled pause, 4 × 40 ms = 160 ms.
    const auto expected = c.pausesExpected * pause;
    if (expected == 0ms) {
        // With the CR alone there is no pause, so the call must take less than one.
        EXPECT_LT(took, pause);
        return;
    }
    const double ratio = std::chrono::duration<double>(took) / expected;
    // The lower bound of 0.98 allows only timer rounding below the expected sleep; the upper bound
    // of 1.8 leaves room for a slow machine.
    EXPECT_GE(ratio, 0.98);
    EXPECT_LE(ratio, 1.8);
    // Seen from the reader: the carriage return follows the first character by the pauses.
    const auto times = peer.arrivals();
    const double spread = std::chrono::duration<double>(times.back() - times.front()) / expected;
    EXPECT_GE(spread, 0.8);
    EXPECT_LE(spread, 1.8);
}

INSTANTIATE_TEST_SUITE_P(Commands, Pacing,
                         ::testing::Values(PacingCase{"one_character", "T", 1},
                                           PacingCase{"five_characters", "ABCDE", 5},
                                           PacingCase{"marker_doubles_the_pause",
                                                      "\x1A"
                                                      "0",
                                                      4},
                                           PacingCase{"marker_anywhere_doubles", "AB\x1A", 6},
                                           PacingCase{"empty_sends_the_carriage_return_alone", "",
                                                      0}),
                         [](const auto& row) { return std::string(row.param.name); });

// The mode operations: wire form at the reader, command state and the label `mode`.
enum class ModeAction { connect, zelmar, online };

struct ModeCase {
    const char* name;
    ModeAction action;
    // Used only by the connect action.
    int page;
    // The bytes expected after "L\r".
    std::string wire;
    std::int32_t state;
    // The whole caption history of the `mode` label; the last entry is also the label the
    // operation returns.
    std::vector<std::string> labels;
};

void PrintTo(const ModeCase& c, std::ostream* os) {
    *os << c.name;
}

std::string_view run(ReaderLink& link, const ModeCase& c) {
    switch (c.action) {
    case ModeAction::connect:
        return link.connectForPage(c.page);
    case ModeAction::zelmar:
        return link.setZelmarMode();
    case ModeAction::online:
        return link.setOnlineMode();
    }
    // Reached only for a value outside the three enumerators, and gives an empty label.
    return {};
}

class ModeCommands : public LinkOverPty, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(ModeCommands, SendMarkerAndDigit) {
    const ModeCase& c = GetParam();
    // Puts the link in state 22 and sends "L\r"; the cover row expects that state to remain.
    link.command(22, "L");
    ASSERT_TRUE(peer.waitForBytes(2, 1000ms));
    // "3" has no line end, so it stays in the reply buffer, which the mode operations must leave
    // untouched.
    deliver("3");
    const std::string_view label = run(link, c);
    EXPECT_EQ(label, c.labels.back());
    EXPECT_EQ(view.captions["mode"], c.labels);
    EXPECT_EQ(link.state(), c.state);
    EXPECT_EQ(link.replyBuffer(), "3") << "the mode operations keep the reply buffer";
    const std::string expected = "L\r" + c.wire;
    ASSERT_TRUE(peer.waitForBytes(expected.size(), 1000ms));
    settle(30ms);
    EXPECT_EQ(peer.received(), expected);
}

// String copies of the label constants, so they compare directly with the recorded captions.
const std::string kOff(kModeOffLine), kZelmar(kModeZelmar), kOnline(kModeOnline);

// Connecting first shows the off-line label. The settings, data and keylot pages send the marker
// and 0 and end in state 99, while onlineSettings3 sends the marker and 1 and ends in state 0. The
// cover page sends nothing. The online button sends the same bytes as the onlineSettings3 connect
// but leaves state 99.
INSTANTIATE_TEST_SUITE_P(
    Operations, ModeCommands,
    ::testing::Values(
        ModeCase{"connect_settings",
                 ModeAction::connect,
                 page::settings1,
                 "\x1A"
                 "0\r",
                 99,
                 {kOff, kZelmar}},
        ModeCase{"connect_zelmar_page",
                 ModeAction::connect,
                 page::zelmarSettings2,
                 "\x1A"
                 "0\r",
                 99,
                 {kOff, kZelmar}},
        ModeCase{"connect_online_settings_4",
                 ModeAction::connect,
                 page::onlineSettings4,
                 "\x1A"
                 "0\r",
                 99,
                 {kOff, kZelmar}},
        ModeCase{"connect_data",
                 ModeAction::connect,
                 page::data,
                 "\x1A"
                 "0\r",
                 99,
                 {kOff, kZelmar}},
        ModeCase{"connect_keylot",
                 ModeAction::connect,
                 page::keylotUpload,
                 "\x1A"
                 "0\r",
                 99,
                 {kOff, kZelmar}},
        ModeCase{"connect_online_readings",
                 ModeAction::connect,
                 page::onlineSettings3,
                 "\x1A"
                 "1\r",
                 0,
                 {kOff, kOnline}},
        ModeCase{"connect_cover_sends_nothing", ModeAction::connect, page::cover, "", 22, {kOff}},
        ModeCase{"zelmar_button",
                 ModeAction::zelmar,
                 0,
                 "\x1A"
                 "0\r",
                 99,
                 {kZelmar}},
        ModeCase{"online_button_sets_99",
                 ModeAction::online,
                 0,
                 "\x1A"
                 "1\r",
                 99,
                 {kOnline}}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(LinkOverPty, AfterTheOnlineButtonReadingsShowOnlyInThePortBuffer) {
    // This leaves state 0, but the online button that follows sets 99, so the reading is no longer
    // treated as a live reading.
    link.connectForPage(page::onlineSettings3);
    link.setZelmarMode();
    link.setOnlineMode();
    deliver("0006A1B2C3\r");
    EXPECT_EQ(view.lines("Memo1"), std::vector<std::string>{"0006A1B2C3"});
    // A live reading would go to Memo3; here it is only echoed to Memo1 and consumed.
    EXPECT_TRUE(view.lines("Memo3").empty());
    EXPECT_EQ(link.replyBuffer(), "");
}

TEST_F(LinkOverPty, ConnectToAZelmarPageTakesTwoDoubledPauses) {
    link.setPause(40ms);
    const auto start = std::chrono::steady_clock::now();
    link.connectForPage(page::data);
    const double ratio =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start) / (4 * 40ms);
    EXPECT_GE(ratio, 0.98);
    EXPECT_LE(ratio, 1.8);
}

// A closed port: the guards and what a failed send leaves behind.
class ClosedPort : public ::testing::Test {
protected:
    // As on the window: a closed port does not open itself on a write.
    void SetUp() override { port.setAutoOpen(false); }

    // Never opened; with auto-open off, every send throws.
    TComPort port;
    RecordingView view;
    ReaderLink link{port, view};
};

TEST_F(ClosedPort, ConnectKeepsTheOffLineLabelWhenTheSendFails) {
    // The off-line caption and state 99 are set before the send, so both remain after the
    // exception.
    EXPECT_THROW(link.connectForPage(page::settings1), EComPortException);
    EXPECT_EQ(view.captions["mode"], std::vector<std::string>{kOff});
    EXPECT_EQ(link.state(), 99);
}

TEST_F(ClosedPort, ModeButtonKeepsTheLabelWhenTheSendFails) {
    EXPECT_THROW(link.setOnlineMode(), EComPortException);
    // The mode button writes its caption only after a successful send, so it records none here.
    EXPECT_TRUE(view.captions["mode"].empty());
}

TEST_F(ClosedPort, CommandSetsTheStateBeforeTheSendFails) {
    link.setState(99);
    // command sets the state first, so it reads 18 even though the send fails.
    EXPECT_THROW(link.command(18, "F"), ECommNotOpen);
    EXPECT_EQ(link.state(), 18);
}

TEST_F(ClosedPort, FetchInStateZeroAsksToConnect) {
    // In state 0 the link reports the port as not online, so fetchReadings asks the user to
    // connect instead of sending.
    EXPECT_FALSE(link.activeport_online());
    EXPECT_NO_THROW(link.fetchReadings());
    // The box is shown twice, and the state stays 0.
    EXPECT_EQ(view.events,
              (std::vector<std::string>{"box Click on CONNECT!", "box Click on CONNECT!"}));
    EXPECT_EQ(link.state(), 0);
    EXPECT_TRUE(link.activeport());
}

TEST_F(ClosedPort, FetchInAnotherStateGoesToThePort) {
    link.setState(22);
    // Any state other than 0 counts as online, so the fetch tries the closed port and throws, with
    // no box shown.
    EXPECT_TRUE(link.activeport_online());
    EXPECT_THROW(link.fetchReadings(), ECommNotOpen);
    EXPECT_TRUE(view.events.empty());
}

TEST_F(ClosedPort, ShowMessageReplacesOnlyTheMarkerText) {
    // Only the exact text "x" is replaced by the refusal text; "No read" and the capital "X" are
    // shown as given.
    link.show_message("x");
    link.show_message("No read");
    link.show_message("X");
    EXPECT_EQ(view.events,
              (std::vector<std::string>{kRefusalShown, "message No read", "message X"}));
}

} // namespace
} // namespace px708

int main(int argc, char** argv) {
    // The port's deliveries come through the Qt event loop, which waitFor and settle rely on, so
    // the application object must exist before any test runs.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
