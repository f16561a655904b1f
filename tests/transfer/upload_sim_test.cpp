// The table upload and the keylot upload against the virtual reader on a pseudo-terminal: what
// the reader keeps afterwards is read back from its own state.

#include "transfer/keylotupload.h"
#include "transfer/tableupload.h"

#include "link/readerlink.h"
#include "serial/comport.h"
#include "serial/portmap.h"
#include "store/table.h"
#include "tests/link/recordingview.h"
#include "tests/sim/simclient.h"
#include "tests/store/storefixture.h"
#include "tests/support/ptypeer.h"
#include "transfer/transfererror.h"

#include <QFile>

#include <algorithm>
#include <chrono>
#include <map>

using namespace std::chrono_literals;

namespace px708 {
namespace {

// COM number that startReader maps to the simulator's pseudo-terminal through setPortMap; the port
// and the link reach the simulator only through this number.
constexpr int kPort = 11;

// An empty reader: lot 01, keylot 01, save on, seek on, room for capacity readings.
std::string emptyReader(int capacity = 100) {
    // A state of the simulator is one "key value" pair per line after the header line; capacity is
    // the number of readings the reader takes before it refuses one, which RefusalStopsTheUpload
    // sets to 2.
    return "px708-sim-state 1\nsave 1\nseek 1\nkeylot 01\ncapacity " + std::to_string(capacity) +
           "\n";
}

// Sunday 16 April 2023, 09:05:41.
const QDateTime kNow{QDate(2023, 4, 16), QTime(9, 5, 41)};

// Each test gets a fresh temporary directory, a fresh readings table from the store fixture and a
// simulator started by startReader; port and link are members, so link exists for the whole test.
class UploadToReader : public test::StoreFixture {
protected:
    // The readings table is opened here so that addRow can append to it before any upload is
    // built.
    void SetUp() override {
        StoreFixture::SetUp();
        table = readings();
        table->open();
    }
    // Starts the reader from state and opens the port on it.
    void startReader(const std::string& state) {
        // The state file has to exist before the process starts, since the simulator is given its
        // path with --state.
        simtest::writeFile(statePath(), state);
        sim =
            std::make_unique<simtest::SimProcess>(std::vector<std::string>{"--state", statePath()});
        ASSERT_TRUE(sim->started());
        // The map has to hold kPort before setComNumber and setOpen, which look the number up to
        // find the simulator's device.
        setPortMap({{kPort, sim->slave()}});
        port.setComNumber(kPort);
        // Bytes arriving on the port are passed to the link; without this handler the link would
        // never see the reader's replies.
        port.OnTriggerAvail = [this](TComPort& cp, std::uint16_t n) {
            link.Com1TriggerAvail(cp, n);
        };
        port.setOpen(true);
        // A zero pause between sends keeps the exchanges short enough for waitFor.
        link.setPause(0ms);
        view.onMessage = [] {};
    }
    // The uploads are destroyed first because they work through link and port; the port is closed
    // before its map entry goes and before the simulator process ends.
    void TearDown() override {
        tableUpload.reset();
        keylotUpload.reset();
        port.setOpen(false);
        setPortMap({});
        sim.reset();
    }
    std::string statePath() const { return dir.file("reader.state"); }

    // The reader's state, key by key; "reading" gathers every stored reading in order.
    std::multimap<std::string, std::string> readerState() {
        // The simulator's "state" control answer is read as "key rest" lines; a line without a
        // blank is dropped, and the multimap keeps repeated keys such as each "reading" in the
        // order they came.
        std::multimap<std::string, std::string> state;
        for (const std::string& line : sim->control("state")) {
            const auto blank = line.find(' ');
            if (blank != std::string::npos)
                state.emplace(line.substr(0, blank), line.substr(blank + 1));
        }
        return state;
    }
    std::vector<std::string> readingsInReader() {
        std::vector<std::string> stored;
        const auto state = readerState();
        const auto [from, to] = state.equal_range("reading");
        for (auto it = from; it != to; ++it)
            stored.push_back(it->second);
        return stored;
    }
    std::string readerValue(const std::string& key) {
        // Only the first entry of a repeated key is returned; "?" stands for a key the reader does
        // not report, so a comparison with a real value then fails.
        const auto state = readerState();
        const auto it = state.find(key);
        return it == state.end() ? "?" : it->second;
    }

    std::string lastCaption(const std::string& label) const {
        const auto it = view.captions.find(label);
        // "?" is returned when the label never got a caption or its list is empty, which also
        // gives waitFor messages something to print.
        return it == view.captions.end() || it->second.empty() ? "?" : it->second.back();
    }
    bool saw(const std::string& event) const {
        return std::find(view.events.begin(), view.events.end(), event) != view.events.end();
    }
    bool cursorIsDefault() const {
        // Only the most recent "cursor ..." event counts; when there was none the cursor was never
        // changed, which also counts as default.
        const auto last = std::find_if(view.events.rbegin(), view.events.rend(),
                                       [](auto& e) { return e.rfind("cursor ", 0) == 0; });
        return last == view.events.rend() || *last == "cursor default";
    }

    // Each call appends and posts one row at once; date and time default to Saturday 15 April
    // 2023, 14:30:05, which the reader keeps as 23041506 and 1430.
    void addRow(const char* cCode, const char* tag, const char* lot, bool flagged,
                const char* date = "15/04/2023", const char* time = "14:30:05") {
        Table& t = *table;
        t.append();
        t.field(readings::C_Code).setAsString(QString::fromLatin1(cCode));
        t.field(readings::tag).setAsString(QString::fromLatin1(tag));
        t.field(readings::Lot).setAsString(QString::fromLatin1(lot));
        t.field(readings::Flagged).setAsBoolean(flagged);
        t.field(readings::Date_).setAsString(QString::fromLatin1(date));
        t.field(readings::Time_).setAsString(QString::fromLatin1(time));
        t.post();
    }

    // Five rows: a Zelmar code, an ISO code with country 985, a captured reading without a
    // country code, an AVID code of nine characters, and a row in another lot; the second
    // and the fourth are flagged.
    void addFiveRows() {
        // Rows are appended in this order, so moveTo(n) counts from 0: moveTo(3) is the AVID row
        // and kFiveRecords[3].
        addRow("0", "0006E4F1A2", "01", false);
        addRow("985", "012345678901", "01", true, "02/05/2023", "09:05:17");
        addRow("", "0006A1B2C3", "", false, "", "");
        addRow("0", "067291845", "02", true);
        addRow("0", "16FEE0E52D", "FE", false, "31/12/2024", "23:59:59");
    }

    simtest::TempDir dir;
    std::unique_ptr<simtest::SimProcess> sim;
    TComPort port;
    test::RecordingView view;
    ReaderLink link{port, view};
    std::unique_ptr<Table> table;
    std::unique_ptr<TableUpload> tableUpload;
    std::unique_ptr<KeylotUpload> keylotUpload;
};

// A record written with blanks between its parts, for reading.
std::string parts(std::string text) {
    // Only blanks are removed, so the lot, code and time fields join into one record string as the
    // simulator reports it.
    std::erase(text, ' ');
    return text;
}

// What the reader keeps of the five rows: lot, code, date and weekday, hour and minute, the
// zeros, country code.
const std::vector<std::string> kFiveRecords = {
    parts("01 0006E4F1A2 23041506 1430 0000 0000"), parts("01 02DFDC1C35 23050202 0905 0000 03D9"),
    parts("01 0006A1B2C3 23041607 0905 0000 0000"), parts("02 0067291845 23041506 1430 0000 0000"),
    parts("FE 16FEE0E52D 24123102 2359 0000 0000"),
};

// The current row is moved to row 2 first, so the test can check that uploading every row leaves
// the operator back on that row.
TEST_F(UploadToReader, AllRowsAreStoredWhereTheySay) {
    startReader(emptyReader());
    addFiveRows();
    table->moveTo(2);
    tableUpload = std::make_unique<TableUpload>(link, *table, [] { return kNow; });
    // An empty lot string keeps each row's own lot; the AVID row goes to lot 02, the last to FE,
    // and the row with no lot to 01.
    tableUpload->start(UploadChoice::All, {});
    ASSERT_TRUE(test::waitFor([&] { return lastCaption("Labeldump") == "Upload completed (5)"; }))
        << lastCaption("Labeldump");
    // In the worked values, 985 is 0x3D9 and the national number 12345678901 is 0x2DFDC1C35,
    // giving "02DFDC1C35 ... 03D9"; the row without date or time takes kNow, 23041607 0905, Sunday
    // being 07.
    EXPECT_EQ(readingsInReader(), kFiveRecords);
    EXPECT_EQ(table->recNo(), 2) << "the operator's row stays current";
    EXPECT_TRUE(cursorIsDefault());
    EXPECT_EQ(link.state(), TableUpload::kState);
}

TEST_F(UploadToReader, OneLotForTheWholeUpload) {
    startReader(emptyReader());
    addFiveRows();
    tableUpload = std::make_unique<TableUpload>(link, *table, [] { return kNow; });
    // A lot given to start overrides every row's own lot, so "7" is stored as "07" even for the
    // rows of lots 02 and FE.
    tableUpload->start(UploadChoice::All, QStringLiteral("7"));
    ASSERT_TRUE(test::waitFor([&] { return lastCaption("Labeldump") == "Upload completed (5)"; }));
    for (const std::string& r : readingsInReader())
        EXPECT_EQ(r.substr(0, 2), "07") << r;
}

TEST_F(UploadToReader, FlaggedOnlySendsTheFlaggedRows) {
    startReader(emptyReader());
    addFiveRows();
    tableUpload = std::make_unique<TableUpload>(link, *table, [] { return kNow; });
    tableUpload->start(UploadChoice::FlaggedOnly, {});
    ASSERT_TRUE(test::waitFor([&] { return lastCaption("Labeldump") == "Upload completed (2)"; }))
        << lastCaption("Labeldump");
    // Only rows 1 and 3, the two added as flagged, reach the reader, in table order.
    EXPECT_EQ(readingsInReader(), (std::vector<std::string>{kFiveRecords[1], kFiveRecords[3]}));
    EXPECT_TRUE(cursorIsDefault());
}

TEST_F(UploadToReader, SingleRecordSendsTheCurrentRowOnly) {
    startReader(emptyReader());
    addFiveRows();
    table->moveTo(3);
    tableUpload = std::make_unique<TableUpload>(link, *table, [] { return kNow; });
    // SingleRecord uses the current row, row 3 here, and ignores flags.
    tableUpload->start(UploadChoice::SingleRecord, {});
    ASSERT_TRUE(test::waitFor([&] { return lastCaption("Labeldump") == "Upload completed (1)"; }));
    EXPECT_EQ(readingsInReader(), std::vector<std::string>{kFiveRecords[3]});
    EXPECT_TRUE(cursorIsDefault());
}

TEST_F(UploadToReader, RefusalStopsTheUpload) {
    // Room for two: the third record gets "SNO".
    startReader(emptyReader(2));
    addFiveRows();
    tableUpload = std::make_unique<TableUpload>(link, *table, [] { return kNow; });
    tableUpload->start(UploadChoice::All, {});
    // The refusal is waited for as a message event, because no "Upload completed" caption is
    // expected when the reader refuses a record.
    ASSERT_TRUE(test::waitFor([&] { return saw("message " + std::string(kRefusalText)); }));
    // The pause gives a record sent after the refusal time to reach the reader, so that the later
    // checks would see it.
    test::settle(200ms);
    EXPECT_EQ(readingsInReader(), (std::vector<std::string>{kFiveRecords[0], kFiveRecords[1]}));
    EXPECT_EQ(tableUpload->stored(), 2);
    // Position 2 is the refused third record: the upload stops on it and sends none of the
    // remaining two.
    EXPECT_EQ(tableUpload->position(), 2) << "no record after the refused one";
    EXPECT_TRUE(cursorIsDefault());
}

// One parameter set per empty upload; name is also used as the test's name by the generator below.
struct NothingCase {
    const char* name;
    UploadChoice choice;
    bool rows; // the table has rows, none of them flagged
};

void PrintTo(const NothingCase& c, std::ostream* os) {
    *os << c.name;
}

class NothingToSend : public UploadToReader, public ::testing::WithParamInterface<NothingCase> {};

TEST_P(NothingToSend, SendsNothingAndSaysNothing) {
    // With rows false the table stays empty; with rows true it gets one unflagged row, which
    // FlaggedOnly must skip.
    startReader(emptyReader());
    if (GetParam().rows)
        addRow("0", "0006E4F1A2", "01", false);
    tableUpload = std::make_unique<TableUpload>(link, *table, [] { return kNow; });
    tableUpload->start(GetParam().choice, {});
    // Nothing is waited for here, so a fixed pause lets any stray send or message arrive before
    // the checks.
    test::settle(300ms);
    EXPECT_TRUE(readingsInReader().empty());
    // Any event beginning with "message", "box" or "cursor" fails the test: an empty upload must
    // neither tell the operator nor change the cursor.
    EXPECT_TRUE(std::none_of(view.events.begin(), view.events.end(), [](const std::string& e) {
        return e.rfind("message", 0) == 0 || e.rfind("box", 0) == 0 || e.rfind("cursor", 0) == 0;
    })) << "no message and no cursor change";
}

// The lambda turns each case's name into the generated test name, so it must stay a valid
// identifier and unique.
INSTANTIATE_TEST_SUITE_P(
    Uploads, NothingToSend,
    ::testing::Values(NothingCase{"AllOnAnEmptyTable", UploadChoice::All, false},
                      NothingCase{"FlaggedOnlyWithoutAFlag", UploadChoice::FlaggedOnly, true},
                      NothingCase{"SingleRecordOnAnEmptyTable", UploadChoice::SingleRecord, false}),
    [](const auto& p) { return std::string(p.param.name); });

// Keylot uploads run on the same simulator and port as the table uploads; keylotUpload is built
// inside each test.
class KeylotToReader : public UploadToReader {
protected:
    // The list of the keylot page's example: two codes of a file of three lines.
    void importExample() {
        // Three lines: the first has thirteen characters and is cut to its first ten, "12345" is
        // too short and is dropped, and "9876543210" is kept, so two codes are imported.
        const QString path = QString::fromStdString(dir.file("keylot.csv"));
        simtest::writeFile(path.toStdString(), "0123456789ABC\r\n12345\r\n9876543210\r\n");
        keylotUpload->importFile(path);
        keylotUpload->importFinished();
    }
};

TEST_F(KeylotToReader, ListGoesIntoTheKeylotAndBecomesTheReadersKeylot) {
    startReader(emptyReader());
    keylotUpload = std::make_unique<KeylotUpload>(link, [] { return kNow; });
    importExample();
    // Before start the reader is not touched; the upload only offers itself once the import has
    // finished with codes.
    EXPECT_EQ(keylotUpload->list(), (QStringList{"0123456789", "9876543210"}));
    EXPECT_EQ(keylotUpload->countText(), QStringLiteral("2 records imported"));
    EXPECT_EQ(keylotUpload->status(), QStringLiteral("Ensure Reader is connected!"));
    EXPECT_TRUE(keylotUpload->uploadOffered());

    keylotUpload->setKeylot(QStringLiteral("05"));
    std::vector<QString> statuses;
    // Every change of status is recorded, since the intermediate texts are replaced quickly and
    // only the last one is readable afterwards.
    QObject::connect(keylotUpload.get(), &KeylotUpload::changed,
                     [&] { statuses.push_back(keylotUpload->status()); });
    keylotUpload->start();
    ASSERT_TRUE(test::waitFor([&] {
        return keylotUpload->phase() == KeylotUpload::Phase::SeekModeSet;
    })) << keylotUpload->status().toStdString();

    // The reader keeps each code with its pairs of characters in reverse order, "0123456789"
    // becoming "8967452301", followed by kNow's date, weekday 07 and time 0905.
    EXPECT_EQ(readingsInReader(),
              (std::vector<std::string>{parts("05 8967452301 230416 07 0905 00 000000"),
                                        parts("05 1032547698 230416 07 0905 00 000000")}));
    EXPECT_EQ(readerValue("keylot"), "05");
    // After the codes and the K command the upload switches the reader to save on and seek off,
    // and the mode label then shows the Zelmar mode caption.
    EXPECT_EQ(readerValue("seek"), "0") << "M01: seek mode off";
    EXPECT_EQ(readerValue("save"), "1") << "M01: save mode on";
    EXPECT_EQ(lastCaption("mode"), std::string(kModeZelmar));

    EXPECT_EQ(keylotUpload->status(), QStringLiteral("Seek Mode set"));
    // A completed upload empties its list and withdraws the offer, so the same codes are not sent
    // twice.
    EXPECT_TRUE(keylotUpload->list().isEmpty());
    EXPECT_FALSE(keylotUpload->uploadOffered());
    const std::vector<QString> expected = {
        QStringLiteral("S05896745230123041607090500000000"),
        QStringLiteral("S05103254769823041607090500000000"),
        QStringLiteral(" Download of 2 records completed"),
        QStringLiteral("05 KeyLot set "),
        QStringLiteral("Seek Mode set"),
    };
    for (const QString& s : expected)
        EXPECT_NE(std::find(statuses.begin(), statuses.end(), s), statuses.end())
            << s.toStdString();
}

TEST_F(KeylotToReader, EmptyListStillSetsTheKeylotAndTheSeekMode) {
    startReader(emptyReader());
    keylotUpload = std::make_unique<KeylotUpload>(link, [] { return kNow; });
    // importFinished is called with no file imported, so the list is empty; the keylot and seek
    // mode are still sent.
    keylotUpload->importFinished();
    keylotUpload->setKeylot(QString());
    keylotUpload->start();
    ASSERT_TRUE(
        test::waitFor([&] { return keylotUpload->phase() == KeylotUpload::Phase::SeekModeSet; }));
    EXPECT_TRUE(readingsInReader().empty());
    EXPECT_EQ(keylotUpload->keylot(), QStringLiteral("01")) << "an emptied keylot becomes 01";
    EXPECT_EQ(readerValue("keylot"), "01");
    EXPECT_EQ(readerValue("seek"), "0");
}

TEST_F(KeylotToReader, RefusedRecordEndsTheUploadWithoutTheKeylot) {
    startReader(emptyReader());
    keylotUpload = std::make_unique<KeylotUpload>(link, [] { return kNow; });
    importExample();
    keylotUpload->setKeylot(QStringLiteral("05"));
    // The simulator's control channel is told to refuse records beginning with S, the first keylot
    // record already.
    ASSERT_EQ(sim->control("refuse S").back(), "ok");
    keylotUpload->start();
    ASSERT_TRUE(test::waitFor([&] { return saw("message " + std::string(kRefusalText)); }));
    test::settle(300ms);
    EXPECT_TRUE(readingsInReader().empty());
    EXPECT_EQ(readerValue("keylot"), "01") << "no K after a refusal";
    // The counter stays at 0 and the list keeps both codes, so the refused line is still the next
    // one to send.
    EXPECT_EQ(keylotUpload->counter(), 0) << "the counter keeps the refused line";
    EXPECT_EQ(keylotUpload->list().size(), 2);
}

TEST_F(KeylotToReader, LinesThatAreNoCodesAreLeftOutAndNamedTheOthersSent) {
    startReader(emptyReader());
    keylotUpload = std::make_unique<KeylotUpload>(link, [] { return kNow; });
    const QString path = QString::fromStdString(dir.file("keylot.csv"));
    simtest::writeFile(path.toStdString(), "Transponder code\r\n"
                                           "0123456789\r\n"
                                           "0006E4F1\x1A"
                                           "2\r\n"
                                           "\r\n"
                                           "abcdef0123,lower case\r\n"
                                           "12345\r\n");
    keylotUpload->importFile(path);
    keylotUpload->importFinished();
    // The lower-case code is kept in upper case and the text after the comma is left out.
    EXPECT_EQ(keylotUpload->list(), (QStringList{"0123456789", "ABCDEF0123"}));
    // Refused lines carry their line number in the file counting from 1; the empty line and the
    // short line appear in neither list.
    EXPECT_EQ(keylotUpload->refusedLines(),
              (QList<RefusedLine>{{1, QStringLiteral("Transponder code")},
                                  {3, QStringLiteral("0006E4F1\x1A"
                                                     "2")}}))
        << "a short line is dropped without a word, as before";
    EXPECT_EQ(keylotUpload->countText(), QStringLiteral("2 records imported"));

    keylotUpload->setKeylot(QStringLiteral("05"));
    keylotUpload->start();
    ASSERT_TRUE(test::waitFor([&] {
        return keylotUpload->phase() == KeylotUpload::Phase::SeekModeSet;
    })) << keylotUpload->status().toStdString();
    EXPECT_EQ(readingsInReader(),
              (std::vector<std::string>{parts("05 8967452301 230416 07 0905 00 000000"),
                                        parts("05 2301EFCDAB 230416 07 0905 00 000000")}));
    EXPECT_EQ(readerValue("keylot"), "05");

    // clear empties the list of refused lines as well as the imported codes.
    keylotUpload->clear();
    EXPECT_TRUE(keylotUpload->refusedLines().isEmpty());
}

// lot is nullptr for a keylot that start must refuse before anything is sent.
struct KeylotLotCase {
    const char* name;
    const char* keylot;
    const char* lot; // where the reader keeps the codes, or nullptr when nothing is sent
};

void PrintTo(const KeylotLotCase& c, std::ostream* os) {
    *os << c.name;
}

class KeylotLot : public KeylotToReader, public ::testing::WithParamInterface<KeylotLotCase> {};

// A keylot is padded to two characters and upper-cased; anything that is then not two hexadecimal
// digits makes start throw.
TEST_P(KeylotLot, OnlyAKeylotOfTwoDigitsIsSent) {
    const KeylotLotCase& c = GetParam();
    startReader(emptyReader());
    keylotUpload = std::make_unique<KeylotUpload>(link, [] { return kNow; });
    importExample();
    keylotUpload->setKeylot(QString::fromLatin1(c.keylot));
    if (!c.lot) {
        // The refusal is expected as a TransferError thrown by start itself, not as a message from
        // the reader.
        try {
            keylotUpload->start();
            FAIL() << "started with the keylot " << c.keylot;
        } catch (const TransferError& e) {
            EXPECT_EQ(e.text(), QStringLiteral("The keylot '%1' is not two hexadecimal digits (01 "
                                               "to FE); nothing is sent.")
                                    .arg(QString::fromLatin1(c.keylot)));
        }
        // After the throw the reader must still hold no readings and keylot 01, and the upload
        // must be back in Idle.
        test::settle(200ms);
        EXPECT_TRUE(readingsInReader().empty());
        EXPECT_EQ(readerValue("keylot"), "01");
        EXPECT_EQ(keylotUpload->phase(), KeylotUpload::Phase::Idle);
        return;
    }
    keylotUpload->start();
    ASSERT_TRUE(test::waitFor([&] {
        return keylotUpload->phase() == KeylotUpload::Phase::SeekModeSet;
    })) << keylotUpload->status().toStdString();
    const std::vector<std::string> stored = readingsInReader();
    ASSERT_EQ(stored.size(), 2u);
    for (const std::string& r : stored)
        EXPECT_EQ(r.substr(0, 2), c.lot) << r;
    EXPECT_EQ(readerValue("keylot"), c.lot);
}

// The four cases cover padding "7" to "07", upper-casing "0a" to "0A", a third character and
// letters outside hexadecimal.
INSTANTIATE_TEST_SUITE_P(Keylots, KeylotLot,
                         ::testing::Values(KeylotLotCase{"OneDigitGetsItsZero", "7", "07"},
                                           KeylotLotCase{"LowerCaseInUpperCase", "0a", "0A"},
                                           KeylotLotCase{"ThreeCharacters", "S10", nullptr},
                                           KeylotLotCase{"NotHexadecimal", "ZZ", nullptr}),
                         [](const auto& p) { return std::string(p.param.name); });

} // namespace
} // namespace px708
