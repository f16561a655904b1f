// The fault matrix: the cable, a second program, a full disk, files that are missing, locked,
// read-only or damaged, each met by the main window as the operator would meet it. Each test
// checks what the operator is told (one clear message) and what is kept.

#include "serial/comport.h"
#include "serial/portprobe.h"
#include "store/bulkappend.h"
#include "store/readingstables.h"
#include "store/rowvalues.h"
#include "tests/datapage/datapagefixture.h"
#include "tests/faults/faultsupport.h"
#include "transfer/tabledownload.h"
#include "ui/dbnavigator.h"
#include "ui/radiogroup.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QSpinBox>

#include <csignal>
#include <filesystem>
#include <fstream>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using datapagetest::Operator;
using datapagetest::Reading;
using faults::Program;
using uitest::waitFor;

// Upper bound on each readLine from a child process; the children answer "ready" once they hold
// the table, and "posted" after a post.
constexpr auto kChildDeadline = 30s;

// Two rows for table 1 with tags 1 and 2. Flagged is left unset and the date is invalid, so
// addReadings writes neither field. Tests expect rows.at(0).second to read "first" until an edit
// reaches the disk.
const std::vector<Reading> kTwo{{"000000000001", "first", std::nullopt, {}},
                                {"000000000002", "second", std::nullopt, {}}};

// The folder holding 1data.db, config.db and the other tables. readStored reads it and SmallDisk
// mounts over it.
QString databaseFolder() {
    return uitest::Workspace::databaseFolder();
}

// Resolves the running executable through /proc/self/exe. The children are this same test binary,
// put into a child mode by childArgs.
std::string self() {
    return std::filesystem::read_symlink("/proc/self/exe").string();
}

// rows rows appended to readings table n through the bulk path, tags 1 to rows.
void addManyReadings(int n, int rows) {
    // Opens the readings table the same way addReadings does, but writes through BulkAppend with a
    // single RowValues reused for every row.
    px708::Database db;
    db.connect();
    px708::Table t(db, QStringLiteral("seed"), px708::readingsSchema());
    t.setFileName(px708::readingsTableFileName(n));
    t.open();
    px708::BulkAppend bulk(t);
    px708::RowValues row = bulk.newRow();
    for (int i = 1; i <= rows; ++i) {
        // Cleared on each pass so no value of the previous row carries into the next one. Tags are
        // unpadded: 1, 2, … rows.
        row.clear();
        row.setText(px708::readings::tag, QString::number(i));
        row.setText(px708::readings::Alpha, QStringLiteral("seeded row %1").arg(i));
        row.setText(px708::readings::Comment, QStringLiteral("a comment long enough to fill "
                                                             "the export a little"));
        bulk.append(row);
    }
    // Called once, after the last append and before the window starts and opens the table.
    bulk.finish();
}

// Each test gets a fresh Operator. Its destructor closes the window, empties the port map and pops
// any override cursors left behind.
class Fault : public testing::Test {
protected:
    // control records a test failure and returns null when no child has this object name.
    TRadioGroup* group(const char* name) { return op.control<TRadioGroup>(name); }
    // Paths under the workspace root, outside the database folder. For example, path("big.csv")
    // gives root/big.csv.
    QString path(const char* name) const {
        return QString::fromStdString((op.workspace.root() / name).string());
    }
    // The next file dialog is answered with this file.
    void answerFileDialog(const QString& file) {
        // Any dialog other than a QFileDialog gets nullopt from this handler. A file dialog has
        // the file selected and is accepted as if the operator had chosen it.
        op.dialogs.setAnswer([file](QDialog& d) -> std::optional<int> {
            auto* dialog = qobject_cast<QFileDialog*>(&d);
            if (!dialog)
                return std::nullopt;
            dialog->selectFile(file);
            return int(QDialog::Accepted);
        });
    }
    // Done as the operator would do it: the number goes into Spin, then Button45 is clicked.
    void selectTable(int n) {
        op.control<QSpinBox>("Spin")->setValue(n);
        op.click("Button45");
    }
    // Only the recorded error boxes, in the order they were shown. Tests count them to check that
    // each fault is told exactly once.
    QStringList errorTexts() const {
        QStringList texts;
        for (const uitest::ShownDialog& d : op.dialogs.errorBoxes())
            texts << d.text;
        return texts;
    }
    // Lets what is pending be handled, so that a second message, were one to come, is shown.
    static void settle() { QTest::qWait(300); }

    Operator op;
};

// ---- The cable ----

std::string recordLine(int n) {
    // Lot 07, a Zelmar code (type 0, no country), 15 April 2023 14:30:05.
    return "07" + QStringLiteral("%1").arg(n, 10, 10, QLatin1Char('0')).toStdString() +
           "23041506143005" + "00" + "0" + "000";
}

TEST_F(Fault, CablePulledDuringADownloadIsToldOnceAndKeepsEveryStoredRow) {
    op.start();
    op.selectPage(px708::page::data);
    // The download is started through the window's TableDownload rather than a button.
    op.form->tableDownload().start("");
    // The records are written only after the command ending "N\r" has reached the peer, so they
    // answer that command.
    ASSERT_TRUE(waitFor([&] { return op.peer.received().ends_with("N\r"); }));
    std::string records;
    // Five records, each ended by a carriage return.
    for (int i = 1; i <= 5; ++i)
        records += recordLine(i) + "\r";
    op.peer.write(records);
    // The loss is made only once all five rows are in tbld, so it hits a download that already
    // holds stored rows.
    ASSERT_TRUE(waitFor([&] { return op.tbld().recordCount() == 5; }));

    // Closing the pseudo-terminal's master side is what the window meets as a pulled cable.
    op.peer.closeMaster();
    // Waits for the first message, lets pending events run, then demands there is still only one.
    ASSERT_TRUE(waitFor([&] { return !errorTexts().isEmpty(); }));
    settle();
    ASSERT_EQ(errorTexts().size(), 1) << "one message: " << errorTexts().join(" | ").toStdString();
    const QString text = errorTexts()[0];
    EXPECT_TRUE(text.contains("COM1") && text.contains("has been closed") &&
                text.contains("Reconnect"))
        << text.toStdString();
    EXPECT_FALSE(op.form->Com1().Open());

    // Read straight from the file on disk, apart from the window's open table.
    const faults::StoredTable stored = faults::readStored(databaseFolder(), "1data.db");
    EXPECT_EQ(stored.integrity, "ok");
    ASSERT_EQ(stored.rows.size(), 5u) << "every row stored before the loss is on disk";
    // The stored tag is the ten-digit number that recordLine puts after "07". For example,
    // recordLine(3) carries "0000000003", which is what the check for i = 2 expects.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(stored.rows[i].first, QStringLiteral("%1").arg(i + 1, 10, 10, QLatin1Char('0')));
}

// Rows the table upload can send: a Zelmar code each, no country.
void addUploadRows(int n, int rows) {
    // Unlike addManyReadings, the tags here are padded to ten digits, and each row gets C_Code 0,
    // lot 01 and a fixed date and time as text.
    px708::Database db;
    db.connect();
    px708::Table t(db, QStringLiteral("seed"), px708::readingsSchema());
    t.setFileName(px708::readingsTableFileName(n));
    t.open();
    px708::BulkAppend bulk(t);
    px708::RowValues row = bulk.newRow();
    for (int i = 1; i <= rows; ++i) {
        row.clear();
        row.setText(px708::readings::C_Code, QStringLiteral("0"));
        row.setText(px708::readings::tag, QStringLiteral("%1").arg(i, 10, 10, QLatin1Char('0')));
        row.setText(px708::readings::Lot, QStringLiteral("01"));
        row.setText(px708::readings::Date_, QStringLiteral("15/04/2023"));
        row.setText(px708::readings::Time_, QStringLiteral("14:30:05"));
        bulk.append(row);
    }
    bulk.finish();
}

TEST_F(Fault, CablePulledDuringAnUploadIsToldOnceAndTheWindowIsFreeAgain) {
    addUploadRows(1, 5);
    op.start();
    op.selectPage(px708::page::data);
    // Counts every "S01" in all the peer has received so far, searching again from one past each
    // hit. Two sent records, "S01…\rS01…\r", give 2.
    const auto records = [&] {
        const std::string sent = op.peer.received();
        int n = 0;
        for (std::size_t at = sent.find("S01"); at != std::string::npos;
             at = sent.find("S01", at + 1))
            ++n;
        return n;
    };
    op.click("Button55");
    // The first record must have arrived whole, ending in "\r", before it is acknowledged.
    ASSERT_TRUE(waitFor([&] { return records() == 1 && op.peer.received().ends_with("\r"); }));
    // Acknowledges the first record. The upload then sends the second, and the line is cut while
    // that one waits for its reply.
    op.peer.write("SOK\r");
    ASSERT_TRUE(waitFor([&] { return records() == 2 && op.peer.received().ends_with("\r"); }));
    EXPECT_NE(QApplication::overrideCursor(), nullptr) << "the wait cursor shows while it runs";

    op.peer.closeMaster();
    ASSERT_TRUE(waitFor([&] { return !errorTexts().isEmpty(); }));
    settle();
    ASSERT_EQ(errorTexts().size(), 1) << errorTexts().join(" | ").toStdString();
    EXPECT_TRUE(errorTexts()[0].contains("COM1")) << errorTexts()[0].toStdString();
    EXPECT_FALSE(op.form->Com1().Open());
    // The wait cursor checked at the previous wait must be gone once the failure is told.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr)
        << "the upload cannot go on: the window is not left busy";
    // An interrupted upload leaves all five rows of the table in place.
    EXPECT_EQ(faults::readStored(databaseFolder(), "1data.db").rows.size(), 5u);
}

// ---- A second program ----

// True when the process has the file open and holds its flock (the lock shows in the
// descriptor's fdinfo): the port is then taken, not merely being opened.
bool holdsLockedFile(pid_t pid, const std::string& file) {
    // Errors go into ec instead of throwing. If the process is gone, the loop sees no entries and
    // the result is false. A failed read_symlink gives an empty path, which never matches.
    const std::string proc = "/proc/" + std::to_string(pid);
    std::error_code ec;
    for (const auto& fd : std::filesystem::directory_iterator(proc + "/fd", ec)) {
        if (std::filesystem::read_symlink(fd.path(), ec) != file)
            continue;
        std::ifstream info(proc + "/fdinfo/" + fd.path().filename().string());
        const std::string text((std::istreambuf_iterator<char>(info)),
                               std::istreambuf_iterator<char>());
        // A plain substring search over the whole fdinfo text of the matching descriptor.
        if (text.find("FLOCK") != std::string::npos)
            return true;
    }
    return false;
}

TEST_F(Fault, ASecondInstanceFindsThePortInUseAndSharesTheTables) {
    Operator::addReadings(1, kTwo);
    // The first instance: the real program, a copy with its own px708.ini beside it.
    const auto bin = op.workspace.root() / "first" / "bin";
    std::filesystem::create_directories(bin);
    std::filesystem::copy_file(PX708_PROGRAM, bin / "px708");
    std::ofstream(bin / "px708.ini")
        << "[mode]\npause=1\nextra=0\n\n[ports]\nCOM1=" << op.peer.slavePath() << "\n";
    // Runs offscreen, with HOME at the workspace root.
    Program first((bin / "px708").string(), {},
                  {"QT_QPA_PLATFORM=offscreen", "HOME=" + op.workspace.root().string()});
    // Watched through its descriptors: a probe of the port could itself stand in its way.
    ASSERT_TRUE(waitFor([&] { return holdsLockedFile(first.pid(), op.peer.slavePath()); }, 30s))
        << "the first instance did not open the port";

    // This window's ini maps COM1 to the same slave the first instance already holds.
    op.start();
    // Exactly one message at the start, and it is this one.
    ASSERT_EQ(errorTexts(), QStringList{"Device already open"});
    EXPECT_FALSE(op.form->Com1().Open());
    EXPECT_FALSE(px708::ComPortAvailable(op.peer.slavePath())) << "the first one keeps it";
    // The tables are shared: this instance reads and writes them while the first has them open.
    // The page's mode command meets the closed port and says so.
    op.selectPage(px708::page::data);
    // The data page's mode command adds the second message. The grid still shows both seeded rows.
    EXPECT_EQ(errorTexts(), (QStringList{"Device already open", "Device not open"}));
    EXPECT_EQ(op.grid()->model()->rowCount(), 2);
    op.type("RecEdit3", "second instance");
    op.form->dataPage()->DBNavigator1()->press(TDBNavigator::Button::Post);
    // Still two: posting through the navigator raised no further message.
    EXPECT_EQ(errorTexts().size(), 2);
    EXPECT_EQ(faults::readStored(databaseFolder(), "1data.db").rows.at(0).second,
              "second instance");
}

TEST_F(Fault, AnotherProgramsChangeOfTheRowBeingEditedIsNotOverwritten) {
    Operator::addReadings(1, kTwo);
    // The child holds the first row of table 1 in edit with "theirs" and answers "ready".
    Program other(
        self(), faults::childArgs({"edit", databaseFolder().toStdString(), "1data.db", "theirs"}));
    ASSERT_EQ(other.readLine(kChildDeadline), "ready");
    op.start();
    op.selectPage(px708::page::data);
    // The operator edits the row the other program holds in edit: nothing stands in the way.
    op.type("RecEdit3", "mine");
    // The other program's post is confirmed ("posted") before the operator posts, so the conflict
    // is already on disk.
    other.writeLine("post");
    ASSERT_EQ(other.readLine(kChildDeadline), "posted");
    op.form->dataPage()->DBNavigator1()->press(TDBNavigator::Button::Post);
    ASSERT_EQ(errorTexts().size(), 1);
    EXPECT_TRUE(errorTexts()[0].contains("changed by another program"))
        << errorTexts()[0].toStdString();
    // The conflicting post is refused: the table stays in Edit with the operator's text, and the
    // disk keeps the other program's.
    EXPECT_EQ(op.tbld().state(), px708::Table::State::Edit) << "the operator's change stays";
    EXPECT_EQ(op.tbld().fieldByName(u"Alpha").asString(), "mine");
    EXPECT_EQ(faults::readStored(databaseFolder(), "1data.db").rows.at(0).second, "theirs");
}

TEST_F(Fault, ATableHeldExclusivelyByAnotherProgramIsReportedAndTheOthersWork) {
    Operator::addReadings(1, kTwo);
    // The child holds 1data.db exclusively until its input is closed.
    Program other(self(),
                  faults::childArgs({"exclusive", databaseFolder().toStdString(), "1data.db"}));
    ASSERT_EQ(other.readLine(kChildDeadline), "ready");
    op.start();
    ASSERT_EQ(errorTexts().size(), 1);
    EXPECT_TRUE(errorTexts()[0].contains("1data.db is in use by another program"))
        << errorTexts()[0].toStdString();
    EXPECT_FALSE(op.tbld().isOpen());
    // The failure of one table does not stop the start: COM1 still opens.
    EXPECT_TRUE(op.form->Com1().Open()) << "the start goes on";

    op.selectPage(px708::page::data);
    // Table 2 opens while table 1 is held. Going back to table 1 adds exactly one more message.
    selectTable(2);
    EXPECT_TRUE(op.tbld().isOpen());
    selectTable(1);
    EXPECT_EQ(errorTexts().size(), 2);
    EXPECT_FALSE(op.tbld().isOpen());

    // Closing the child's input ends its hold. It must exit with code 0 before table 1 is opened
    // again, this time with no new message.
    other.closeInput();
    EXPECT_EQ(other.wait(), 0);
    selectTable(1);
    EXPECT_EQ(errorTexts().size(), 2);
    EXPECT_EQ(op.grid()->model()->rowCount(), 2) << "nothing was lost";
}

// ---- A full disk (a small tmpfs) ----

#define REQUIRE_SMALL_DISKS()                                                                      \
    if (!faults::privateMounts())                                                                  \
    GTEST_SKIP() << "no mount namespace of the test's own here (needs the right to mount)"

TEST_F(Fault, DiskFullWhilePostingKeepsTheChangeForARetry) {
    REQUIRE_SMALL_DISKS();
    Operator::addReadings(1, kTwo);
    // A 512 KiB disk over the database folder.
    faults::SmallDisk disk(databaseFolder().toStdString(), 512 * 1024);
    op.start();
    op.selectPage(px708::page::data);
    // Filled only after the start, so the tables open before the disk is full.
    disk.fill();
    op.type("RecEdit3", "changed");
    TDBNavigator* navigator = op.form->dataPage()->DBNavigator1();
    navigator->press(TDBNavigator::Button::Post);
    ASSERT_EQ(errorTexts().size(), 1);
    EXPECT_TRUE(errorTexts()[0].contains("disk is full")) << errorTexts()[0].toStdString();
    // The failed post keeps the table in Edit with the typed text, so the same Post can be pressed
    // again.
    EXPECT_EQ(op.tbld().state(), px708::Table::State::Edit);
    EXPECT_EQ(op.tbld().fieldByName(u"Alpha").asString(), "changed");
    faults::StoredTable stored = faults::readStored(databaseFolder(), "1data.db");
    EXPECT_EQ(stored.integrity, "ok");
    EXPECT_EQ(stored.rows.at(0).second, "first") << "nothing stored half";

    // After room is made, the second press stores the change with no new message.
    disk.makeRoom();
    navigator->press(TDBNavigator::Button::Post);
    EXPECT_EQ(errorTexts().size(), 1);
    EXPECT_EQ(faults::readStored(databaseFolder(), "1data.db").rows.at(0).second, "changed");
}

struct FullImport {
    const char* name;
    int rows; // more than the disk takes: failing at the commit, or already while appending
};
// Lets gtest print a case by its name instead of its bytes.
void PrintTo(const FullImport& c, std::ostream* os) {
    *os << c.name;
}

class DiskFullWhileImporting : public Fault, public testing::WithParamInterface<FullImport> {};

// The import runs on a 384 KiB disk, smaller than either parameter's file.
TEST_P(DiskFullWhileImporting, StoresNoRowOfTheFileAndSaysSo) {
    REQUIRE_SMALL_DISKS();
    Operator::addReadings(1, kTwo);
    faults::SmallDisk disk(databaseFolder().toStdString(), 384 * 1024);
    op.start();
    op.selectPage(px708::page::data);
    const QString file = path("big.csv");
    faults::writeFile(file, faults::csvFile(GetParam().rows));
    // The separator is set before each import; the unreadable-file test shows a failed import can
    // leave it at -1.
    group("rgsep")->setItemIndex(0);
    answerFileDialog(file);
    op.click("Button67");
    ASSERT_EQ(errorTexts().size(), 1);
    const QString text = errorTexts()[0];
    EXPECT_TRUE(text.startsWith(file + "\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("disk is full")) << text.toStdString();
    // The message opens with the file's path on its own line and ends with "No row was imported."
    EXPECT_TRUE(text.endsWith("No row was imported.")) << text.toStdString();
    EXPECT_EQ(op.grid()->model()->rowCount(), 2);
    faults::StoredTable stored = faults::readStored(databaseFolder(), "1data.db");
    EXPECT_EQ(stored.integrity, "ok");
    EXPECT_EQ(stored.rows.size(), 2u) << "all or nothing";

    // The table takes the next import whole.
    const QString small = path("small.csv");
    // After a failed import, 100 rows are added to the two seeded ones, giving 102.
    faults::writeFile(small, faults::csvFile(100));
    group("rgsep")->setItemIndex(0);
    answerFileDialog(small);
    op.click("Button67");
    EXPECT_EQ(errorTexts().size(), 1);
    EXPECT_EQ(faults::readStored(databaseFolder(), "1data.db").rows.size(), 102u);
}

// 3000 and 40000 rows. The names become the test names.
INSTANTIATE_TEST_SUITE_P(Sizes, DiskFullWhileImporting,
                         testing::Values(FullImport{"at_the_commit", 3000},
                                         FullImport{"while_appending", 40000}),
                         [](const auto& p) { return std::string(p.param.name); });

struct ExportFault {
    const char* name;
    int format;    // item of "Export as"
    bool readOnly; // the folder is read-only (otherwise the disk runs full)
    // Appended to folder/lot to form the file the window is expected to write.
    const char* extension;
    // A substring the error message must contain.
    const char* reason;
};
void PrintTo(const ExportFault& c, std::ostream* os) {
    *os << c.name;
}

class ExportFailure : public Fault, public testing::WithParamInterface<ExportFault> {};

TEST_P(ExportFailure, LeavesThePreviousExportAsItWas) {
    REQUIRE_SMALL_DISKS();
    const ExportFault& c = GetParam();
    // 2000 rows, each with the comment text. This export must not fit on the 64 KiB disk.
    addManyReadings(1, 2000);
    const auto folder = op.workspace.root() / "exports";
    std::filesystem::create_directories(folder);
    faults::SmallDisk disk(folder, 64 * 1024);
    // For example, the csv case gives exports/lot.csv.
    const QString target = QString::fromStdString((folder / "lot").string()) + c.extension;
    const QByteArray previous = "the previous export\r\n";
    // The previous export is written before the folder is made read-only, so it exists in both
    // kinds of case.
    faults::writeFile(target, previous);
    if (c.readOnly)
        disk.setReadOnly(true);
    op.start();
    op.selectPage(px708::page::data);
    group("rgsep")->setItemIndex(0);
    group("rgcsv")->setItemIndex(c.format);
    // The dialog answers "lot" without an extension. The expected target carries the one that
    // matches the chosen format.
    answerFileDialog(QString::fromStdString((folder / "lot").string()));
    op.click("Button46");
    ASSERT_EQ(errorTexts().size(), 1);
    const QString text = errorTexts()[0];
    // Either message is accepted, since the failure may come when the file is created or while it
    // is written.
    EXPECT_TRUE(text.startsWith("Cannot create file " + target + "\n") ||
                text.startsWith("Cannot write file " + target + "\n"))
        << text.toStdString();
    EXPECT_TRUE(text.contains(c.reason)) << text.toStdString();
    EXPECT_EQ(faults::contentOf(target), previous);
    // Hidden files are listed too, so a leftover temporary file of any name fails the check.
    EXPECT_EQ(QDir(QString::fromStdString(folder.string())).entryList(QDir::Files | QDir::Hidden),
              QStringList{QFileInfo(target).fileName()})
        << "no temporary file is left";
    // The table keeps its 2000 rows, and the wait cursor is gone.
    EXPECT_EQ(op.tbld().recordCount(), 2000);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExportFailure,
    testing::Values(ExportFault{"disk_full_csv", 0, false, ".csv", "No space left on device"},
                    ExportFault{"disk_full_html", 1, false, ".htm", "No space left on device"},
                    ExportFault{"disk_full_sylk", 2, false, ".xls", "No space left on device"},
                    ExportFault{"read_only_folder", 0, true, ".csv", "is not writable"}),
    [](const auto& p) { return std::string(p.param.name); });

// ---- Files missing, unreadable or damaged ----

struct BadImportFile {
    // Any case name.
    const char* name;
    // Builds the file under the workspace root and returns its path, or an empty string to skip
    // the case.
    std::function<QString(const std::filesystem::path& root)> make;
};
void PrintTo(const BadImportFile& c, std::ostream* os) {
    *os << c.name;
}

class UnreadableImportFile : public Fault, public testing::WithParamInterface<BadImportFile> {};

// The import is tried on a file the window cannot open.
TEST_P(UnreadableImportFile, IsNamedAndImportsNothing) {
    Operator::addReadings(1, kTwo);
    const QString file = GetParam().make(op.workspace.root());
    if (file.isEmpty())
        GTEST_SKIP() << "root reads any file";
    op.start();
    op.selectPage(px708::page::data);
    group("rgsep")->setItemIndex(0);
    answerFileDialog(file);
    op.click("Button67");
    ASSERT_EQ(errorTexts().size(), 1);
    // The message opens with the file's path, followed by a line break.
    EXPECT_TRUE(errorTexts()[0].startsWith("Cannot open file " + file + "\n"))
        << errorTexts()[0].toStdString();
    EXPECT_EQ(op.grid()->model()->rowCount(), 2);
    // After the failure, the separator choice is left unselected.
    EXPECT_EQ(group("rgsep")->itemIndex(), -1);
}

INSTANTIATE_TEST_SUITE_P(
    Files, UnreadableImportFile,
    testing::Values(BadImportFile{"missing",
                                  [](const std::filesystem::path& root) {
                                      // The path is never created.
                                      return QString::fromStdString(
                                          (root / "missing.csv").string());
                                  }},
                    BadImportFile{"a_folder",
                                  [](const std::filesystem::path& root) {
                                      // A folder named like a csv file.
                                      std::filesystem::create_directory(root / "folder.csv");
                                      return QString::fromStdString((root / "folder.csv").string());
                                  }},
                    BadImportFile{"no_read_permission",
                                  [](const std::filesystem::path& root) {
                                      // Root reads the file regardless of its mode bits, so the
                                      // case is skipped.
                                      if (::geteuid() == 0)
                                          return QString();
                                      const QString file =
                                          QString::fromStdString((root / "locked.csv").string());
                                      faults::writeFile(file, faults::csvFile(3));
                                      // The owner can write but not read, and nobody else has any
                                      // permission.
                                      QFile::setPermissions(file, QFileDevice::WriteOwner);
                                      return file;
                                  }}),
    [](const auto& p) { return std::string(p.param.name); });

struct Damage {
    const char* name;
    // Changes the seeded table file in place before the window starts.
    std::function<void(const QString& file)> apply;
    // A substring the error message must contain.
    const char* says;
    bool keptAsIs; // the engine turns an empty file into an empty database of its own
};
void PrintTo(const Damage& c, std::ostream* os) {
    *os << c.name;
}

class DamagedTableFile : public Fault, public testing::WithParamInterface<Damage> {};

// A damaged table is opened and then a sound one.
TEST_P(DamagedTableFile, IsReportedLeftAsItIsAndTheOtherTablesWork) {
    Operator::addReadings(1, kTwo);
    // Table 3 gets 3000 rows, so cut_short halves a file with real content.
    addManyReadings(3, 3000);
    const QString file = databaseFolder() + "/3data.db";
    GetParam().apply(file);
    // Taken before the start, so any write by the window is seen.
    const QByteArray damaged = faults::contentOf(file);
    op.start();
    op.selectPage(px708::page::data);
    selectTable(3);
    ASSERT_EQ(errorTexts().size(), 1);
    // The message names the table object it concerns.
    EXPECT_TRUE(errorTexts()[0].startsWith("tbld: ")) << errorTexts()[0].toStdString();
    EXPECT_TRUE(errorTexts()[0].contains(GetParam().says)) << errorTexts()[0].toStdString();
    EXPECT_FALSE(op.tbld().isOpen());
    EXPECT_EQ(op.grid()->model()->rowCount(), 0);
    // An empty file is turned by the engine into a database of its own, so only the other two
    // cases compare the bytes.
    if (GetParam().keptAsIs) {
        EXPECT_EQ(faults::contentOf(file), damaged) << "the damaged file is not written";
    }

    // Switching to a sound table works with no new message.
    selectTable(1);
    EXPECT_EQ(errorTexts().size(), 1);
    EXPECT_EQ(op.grid()->model()->rowCount(), 2);
}

INSTANTIATE_TEST_SUITE_P(
    Damages, DamagedTableFile,
    testing::Values(Damage{"not_a_database",
                           [](const QString& file) {
                               // 8192 bytes of 'x'.
                               faults::writeFile(file, QByteArray(8192, 'x'));
                           },
                           "not a database", true},
                    Damage{"cut_short",
                           [](const QString& file) {
                               const QByteArray whole = faults::contentOf(file);
                               // Keeps the first half of the bytes; a file of 10000 bytes is cut
                               // to 5000.
                               faults::writeFile(file, whole.left(whole.size() / 2));
                           },
                           "malformed", true},
                    Damage{"empty_file", [](const QString& file) { faults::writeFile(file, {}); },
                           "holds no table", false}),
    [](const auto& p) { return std::string(p.param.name); });

// The pages other than the cover are built after the start; the start's failure is told once,
// not again when they come.
TEST_F(Fault, ADamagedSettingsTableIsReportedOnceAtTheStart) {
    // The settings table, config.db, is written as 8192 bytes of 'x' before the start.
    faults::writeFile(databaseFolder() + "/config.db", QByteArray(8192, 'x'));
    op.start();
    ASSERT_TRUE(op.form->pagesBuilt());
    // start already waited for the pages. This lets any message their building posted be shown
    // before counting.
    QCoreApplication::processEvents();
    // The create step stops at the settings table; the show step cannot read the port from it.
    ASSERT_EQ(errorTexts().size(), 2) << errorTexts().join(u'\n').toStdString();
    EXPECT_TRUE(errorTexts()[0].startsWith("tblc: ")) << errorTexts()[0].toStdString();
    EXPECT_TRUE(errorTexts()[0].contains("not a database")) << errorTexts()[0].toStdString();
    EXPECT_TRUE(errorTexts()[1].contains("closed table")) << errorTexts()[1].toStdString();
}

// ---- px708.ini ----

struct IniFault {
    // Any case name.
    const char* name;
    // Puts the settings file at path; peer is the reader's slave.
    std::function<void(const std::filesystem::path& path, const std::string& peer)> make;
    // What the start says of it ("is a FIFO"), or nullptr when the file is read.
    const char* says;
};
void PrintTo(const IniFault& c, std::ostream* os) {
    *os << c.name;
}

// UTF-16 with its byte-order mark, little endian, of an ASCII text.
std::string utf16le(const std::string& text) {
    // The mark is followed by each character and a zero byte, so "[m" becomes six bytes: the
    // two-byte mark, '[', 0, 'm', 0.
    std::string bytes = "\xFF\xFE";
    for (const char c : text)
        bytes += std::string{c, '\0'};
    return bytes;
}

class SettingsFile : public Fault, public testing::WithParamInterface<IniFault> {};

// A settings file that is no text file is told once, with its path and what to do, and the
// start goes on with the defaults; one in UTF-16 is read, its port map with it.
TEST_P(SettingsFile, IsReadOrToldAndTheStartGoesOn) {
    // Each case puts its own px708.ini in place, then starts the window on it.
    const IniFault& c = GetParam();
    const std::filesystem::path ini = op.workspace.iniPath();
    c.make(ini, op.peer.slavePath());
    // Without the file's [ports] port 99 is /dev/ttyS98: no device the test could disturb.
    if (c.says)
        uitest::Workspace::storePort(99);
    // This start leaves the file as the case made it; start() would overwrite it.
    op.startWithIniAsItIs();
    QCoreApplication::processEvents();
    EXPECT_TRUE(op.form->tblc().isOpen()) << "the create step went on";
    EXPECT_TRUE(op.tbld().isOpen());
    // Only the settings-file messages are counted here; other messages do not enter this count.
    const QStringList told = errorTexts().filter(QStringLiteral("The settings file"));
    // The UTF-16 case must raise no message at all, and its port map must open COM1.
    if (!c.says) {
        EXPECT_TRUE(errorTexts().isEmpty()) << errorTexts().join(u'\n').toStdString();
        EXPECT_TRUE(op.form->Com1().Open()) << "COM1 is the reader the file names";
        return;
    }
    // The message has the form "The settings file <path> <what it is>…", ending with the advice.
    ASSERT_EQ(told.size(), 1) << errorTexts().join(u'\n').toStdString();
    EXPECT_TRUE(told[0].startsWith(
        QStringLiteral("The settings file %1 %2")
            .arg(QString::fromStdString(ini.string()), QString::fromLatin1(c.says))))
        << told[0].toStdString();
    EXPECT_TRUE(told[0].endsWith(QStringLiteral("Put a text file in its place, or remove it.")))
        << told[0].toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Ini, SettingsFile,
    testing::Values(IniFault{"utf16_with_byte_order_mark",
                             [](const std::filesystem::path& path, const std::string& peer) {
                                 // Binary mode, so the line ends are the explicit CR LF pairs and
                                 // nothing is translated.
                                 std::ofstream(path, std::ios::binary) << utf16le(
                                     "[mode]\r\npause=1\r\n[ports]\r\nCOM1=" + peer + "\r\n");
                             },
                             nullptr},
                    // Nobody writes into it: a start that opened it would wait for ever.
                    IniFault{"fifo",
                             [](const std::filesystem::path& path, const std::string&) {
                                 // A FIFO readable and writable only by its owner.
                                 ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
                             },
                             "is a FIFO"},
                    IniFault{"folder",
                             [](const std::filesystem::path& path, const std::string&) {
                                 // A folder where the file is expected.
                                 std::filesystem::create_directory(path);
                             },
                             "is a folder"}),
    [](const auto& p) { return std::string(p.param.name); });

} // namespace
