// The table upload against a scripted reader: the walk over the rows while the operator
// changes the table, a row that cannot be sent, and lots and tags that do not fit the record.

#include "transfer/tableupload.h"

#include "link/readerlink.h"
#include "serial/comport.h"
#include "serial/portmap.h"
#include "store/table.h"
#include "tests/link/recordingview.h"
#include "tests/store/storefixture.h"
#include "tests/support/ptypeer.h"
#include "transfer/uploadrecord.h"

#include <chrono>

using namespace std::chrono_literals;

namespace px708 {
namespace {

constexpr int kPort = 12;
// "S", the record and the carriage return.
constexpr std::size_t kCommandLength = 34;

// A scripted reader on a pseudo-terminal and an open readings table; the reader's answers
// are the test's to give.
class ScriptedReader : public test::StoreFixture {
protected:
    void SetUp() override {
        StoreFixture::SetUp();
        table = readings();
        table->open();
        setPortMap({{kPort, peer.slavePath()}});
        port.setComNumber(kPort);
        port.OnTriggerAvail = [this](TComPort& cp, std::uint16_t n) {
            try {
                link.Com1TriggerAvail(cp, n);
            } catch (const std::exception& e) {
                errors.push_back(e.what());
            }
        };
        port.setOpen(true);
        link.setPause(0ms);
    }
    void TearDown() override {
        upload.reset();
        port.setOpen(false);
        setPortMap({});
    }

    // The codes of the records sent so far, in order.
    std::vector<std::string> codesSent() const {
        const std::string bytes = peer.received();
        std::vector<std::string> codes;
        for (std::size_t at = 0; at + kCommandLength <= bytes.size(); at += kCommandLength)
            codes.push_back(bytes.substr(at + 3, 10));
        return codes;
    }
    // Waits for the n-th command to be sent whole.
    bool sent(std::size_t n) const { return peer.waitForBytes(n * kCommandLength, 2s); }
    void acknowledge() { peer.write("SOK\r"); }
    std::string labeldump() const {
        const auto it = view.captions.find("Labeldump");
        return it == view.captions.end() || it->second.empty() ? "?" : it->second.back();
    }

    test::PtyPeer peer;
    TComPort port;
    test::RecordingView view;
    ReaderLink link{port, view};
    std::unique_ptr<Table> table;
    std::unique_ptr<TableUpload> upload;
    std::vector<std::string> errors;
};

class TableUploadWalk : public ScriptedReader {
protected:
    void SetUp() override {
        ScriptedReader::SetUp();
        for (const char* tag : {"000000000A", "000000000B", "000000000C", "000000000D"})
            addRow(*table, QString::fromLatin1(tag));
        upload = std::make_unique<TableUpload>(link, *table);
    }
};

TEST_F(TableUploadWalk, RowsDeletedDuringTheUploadAreNeitherSkippedNorSentTwice) {
    upload->start(UploadChoice::All, {});
    ASSERT_TRUE(sent(1));
    acknowledge();
    ASSERT_TRUE(test::waitFor([&] { return codesSent().size() == 2; }));

    // The operator deletes a row before the one being sent (A), then the one just sent (C).
    table->moveTo(0);
    table->remove();
    acknowledge();
    ASSERT_TRUE(test::waitFor([&] { return codesSent().size() == 3; }));
    table->moveTo(1);
    table->remove();
    acknowledge();
    ASSERT_TRUE(test::waitFor([&] { return codesSent().size() == 4; }));
    acknowledge();
    ASSERT_TRUE(test::waitFor([&] { return labeldump() == "Upload completed (4)"; }))
        << labeldump();
    EXPECT_EQ(codesSent(),
              (std::vector<std::string>{"000000000A", "000000000B", "000000000C", "000000000D"}));
}

TEST_F(TableUploadWalk, CursorMovedByTheOperatorDoesNotChangeWhatIsSent) {
    table->moveTo(3);
    upload->start(UploadChoice::All, {});
    ASSERT_TRUE(sent(1));
    table->moveTo(2);
    acknowledge();
    ASSERT_TRUE(test::waitFor([&] { return codesSent().size() == 2; }));
    EXPECT_EQ(codesSent().back(), "000000000B");
    EXPECT_EQ(table->recNo(), 2);
}

TEST_F(TableUploadWalk, ClosedTableEndsTheUploadAtTheNextReply) {
    upload->start(UploadChoice::All, {});
    ASSERT_TRUE(sent(1));
    table->close();
    acknowledge();
    ASSERT_TRUE(test::waitFor([&] { return labeldump() == "Upload completed (1)"; }));
    test::settle(100ms);
    EXPECT_EQ(codesSent().size(), 1u);
    EXPECT_TRUE(errors.empty());
}

TEST_F(TableUploadWalk, RowThatCannotBeSentStopsWithItsTextAndTheDefaultCursor) {
    table->moveTo(1);
    table->edit();
    table->field(readings::C_Code).setAsString(QStringLiteral("98x"));
    table->post();
    upload->start(UploadChoice::All, {});
    ASSERT_TRUE(sent(1));
    acknowledge();
    ASSERT_TRUE(test::waitFor([&] { return !errors.empty(); }));
    EXPECT_EQ(errors.front(), "'98x' is not a valid integer value");
    EXPECT_EQ(view.events.back(), "cursor default");
    acknowledge();
    test::settle(100ms);
    EXPECT_EQ(codesSent().size(), 1u) << "nothing is sent for the row, nor after it";
}

// The PC's clock for rows without a date or time: Sunday 16 April 2023, 09:05:41.
const QDateTime kNow{QDate(2023, 4, 16), QTime(9, 5, 41)};
// The record of a good row: lot 01, code 0006E4F1A2, the PC's clock, no country code.
constexpr char kGoodCommand[] = "S010006E4F1A223041607090500000000\r";

struct FitCase {
    const char* name;
    const char* lotForAll; // datalot2
    const char* lot;       // the second row's Lot
    const char* tag;       // the second row's tag
    // The second row's command, or nullptr when it is refused with error.
    const char* command;
    const char* error;
};

void PrintTo(const FitCase& c, std::ostream* os) {
    *os << c.name;
}

// The second of two rows, on the wire or refused: a refused row stops the upload before a byte
// of it is sent, with an error that names the row.
class RecordFit : public ScriptedReader, public testing::WithParamInterface<FitCase> {};

TEST_P(RecordFit, OnlyRecordsThatKeepTheirLayoutReachTheReader) {
    const FitCase& c = GetParam();
    for (const auto& [lot, tag] : {std::pair{"01", "0006E4F1A2"}, std::pair{c.lot, c.tag}}) {
        table->append();
        table->field(readings::C_Code).setAsString(QStringLiteral("0"));
        table->field(readings::Lot).setAsString(QString::fromLatin1(lot));
        table->field(readings::tag).setAsString(QString::fromLatin1(tag));
        table->post();
    }
    upload = std::make_unique<TableUpload>(link, *table, [] { return kNow; });
    try {
        upload->start(UploadChoice::All, QString::fromLatin1(c.lotForAll));
    } catch (const std::exception& e) {
        errors.push_back(e.what());
    }
    std::string expected;
    if (errors.empty()) {
        ASSERT_TRUE(sent(1));
        expected = kGoodCommand;
        if (*c.lotForAll)
            expected.replace(1, 2, recordLot(QString::fromLatin1(c.lotForAll))->toStdString());
        acknowledge();
        if (c.command) {
            ASSERT_TRUE(test::waitFor([&] { return codesSent().size() == 2; }));
            expected += std::string(c.command) + "\r";
            acknowledge();
            ASSERT_TRUE(test::waitFor([&] { return labeldump() == "Upload completed (2)"; }))
                << labeldump();
        } else {
            ASSERT_TRUE(test::waitFor([&] { return !errors.empty(); }));
            EXPECT_EQ(view.events.back(), "cursor default");
        }
    }
    test::settle(100ms);
    EXPECT_EQ(peer.received(), expected);
    if (c.command)
        EXPECT_TRUE(errors.empty()) << errors.front();
    else
        EXPECT_EQ(errors, std::vector<std::string>{c.error});
}

INSTANTIATE_TEST_SUITE_P(
    Rows, RecordFit,
    testing::Values(
        FitCase{"LotOfOneCharacterGetsItsZero", "", "7", "0006A1B2C3",
                "S070006A1B2C323041607090500000000", nullptr},
        FitCase{"LotOfTwoDigits", "", "FE", "0006A1B2C3", "SFE0006A1B2C323041607090500000000",
                nullptr},
        FitCase{"LowerCaseLotGoesOutInUpperCase", "", "0a", "0006a1b2c3",
                "S0A0006A1B2C323041607090500000000", nullptr},
        FitCase{"LotOfThreeCharactersWouldShiftTheRecord", "", "S10", "0006A1B2C3", nullptr,
                "Row 2 is not sent: its lot 'S10' is not two hexadecimal digits (01 to FE). "
                "The upload stops here."},
        FitCase{"LotNotHexadecimal", "", "ZZ", "0006A1B2C3", nullptr,
                "Row 2 is not sent: its lot 'ZZ' is not two hexadecimal digits (01 to FE). "
                "The upload stops here."},
        FitCase{"TagWithTheModeSwitchMarker", "", "01",
                "0006A1\x1A"
                "2C3",
                nullptr,
                "Row 2 is not sent: its tag '0006A1<1A>2C3' is not a code of ten hexadecimal "
                "digits. The upload stops here."},
        FitCase{"HeaderLineAsTag", "", "01", "Transponder", nullptr,
                "Row 2 is not sent: its tag 'Transponder' is not a code of ten hexadecimal "
                "digits. The upload stops here."},
        FitCase{"LotForTheWholeUploadOverridesTheRowsMisfit", "3", "S10", "0006A1B2C3",
                "S030006A1B2C323041607090500000000", nullptr},
        FitCase{"LotForTheWholeUploadNotHexadecimal", "G", "01", "0006A1B2C3", nullptr,
                "The lot 'G' is not two hexadecimal digits (01 to FE); nothing is sent."}),
    [](const auto& p) { return std::string(p.param.name); });

} // namespace
} // namespace px708
