// The uploads in the window: "Download table to Reader" on the Data page and the hidden page
// "Keylot Upload", driven as an operator would against a scripted reader.

#include "link/readerlink.h"
#include "serial/comport.h"
#include "serial/portmap.h"
#include "store/schemas.h"
#include "store/table.h"
#include "tests/ui/uitestsupport.h"
#include "transfer/keylotupload.h"
#include "ui/form1.h"
#include "ui/radiogroup.h"

#include <gtest/gtest.h>

#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>

#include <fstream>

namespace {

using namespace std::chrono_literals;
using uitest::waitFor;

// Split into two literals because a hex escape takes every hex digit after it, so "\x1A0" would be
// one character; the tests only compare against these three bytes, the ones that arrive after each
// page change.
const std::string kToZelmar = "\x1A"
                              "0\r";

// The members are built in the order they are declared: the workspace first, then the terminal
// peer and the dialog recorder. SetUp then writes the ini and only afterwards builds the form,
// because the window's start-up reads px708.ini and every start-up dialog must find the recorder's
// hook already in place.
class UploadWindow : public testing::Test {
protected:
    void SetUp() override {
        // COM1 is mapped to the pseudo-terminal's slave path, so whatever the form sends over port
        // 1 reaches the peer.
        workspace.writeIni("[mode]\npause=0\n\n[ports]\nCOM1=" + peer.slavePath() + "\n");
        form = std::make_unique<TForm1>();
        form->ensurePages();
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        ASSERT_TRUE(form->Com1().Open());
    }
    void TearDown() override {
        // The form goes before the members are destroyed, while the peer and the workspace's
        // folder and environment still exist; the port map is then emptied.
        form.reset();
        px708::setPortMap({});
    }
    // Looks a child up by object name; findChild gives null when no child of that name and type
    // exists, and most callers dereference the result without checking.
    template <class W = QWidget> W* control(const char* name) const {
        return form->findChild<W*>(QString::fromLatin1(name));
    }
    // Appends and posts one reading with C_Code "0", Lot "01" and the given tag; the cursor is
    // moved by the caller.
    void addRow(const char* tag) {
        px708::Table& t = form->tbld();
        t.append();
        t.field(px708::readings::C_Code).setAsString(QStringLiteral("0"));
        t.field(px708::readings::tag).setAsString(QString::fromLatin1(tag));
        t.field(px708::readings::Lot).setAsString(QStringLiteral("01"));
        t.post();
    }
    // An operator's page change, once its mode command has reached the reader.
    void changePage(int index) {
        // Counts only bytes, not their content: the wait ends once at least as many new bytes as
        // the mode command holds have arrived.
        const std::size_t before = peer.received().size();
        form->Page()->setCurrentIndex(index);
        ASSERT_TRUE(waitFor([&] { return peer.received().size() >= before + kToZelmar.size(); }));
    }
    // What the utility sent from the byte at `from` on.
    std::string sentSince(std::size_t from) const { return peer.received().substr(from); }

    // Declared before the form, so the form is always destroyed before them.
    uitest::Workspace workspace;
    uitest::PtyMaster peer;
    uitest::DialogRecorder dialogs;
    std::unique_ptr<TForm1> form;
};

TEST_F(UploadWindow, KeylotPageOpensFromTheKeyboardAndFromTheDataPage) {
    QTabWidget* page = form->Page();
    EXPECT_FALSE(page->isTabVisible(px708::page::keylotUpload)) << "no tab of its own";

    // Taken before the key press, so the comparison covers exactly the bytes this page change
    // caused.
    std::size_t before = peer.received().size();
    QTest::keyClick(form.get(), Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(page->currentIndex(), px708::page::keylotUpload);
    ASSERT_TRUE(waitFor([&] { return sentSince(before) == kToZelmar; })) << sentSince(before);
    EXPECT_TRUE(control("Memocsv")->isVisible());
    EXPECT_FALSE(control("Button70")->isVisible());
    EXPECT_FALSE(control("Button71")->isVisible());

    changePage(px708::page::data);
    auto* keylots = control<QPushButton>("keylotPageButton");
    ASSERT_NE(keylots, nullptr);
    EXPECT_EQ(keylots->accessibleName(), QStringLiteral("Keylot Upload"));
    before = peer.received().size();
    keylots->click();
    EXPECT_EQ(page->currentIndex(), px708::page::keylotUpload);
    ASSERT_TRUE(waitFor([&] { return sentSince(before) == kToZelmar; })) << sentSince(before);
}

// The file holds three lines; the test expects two codes in the list, the first line cut to its
// first ten characters and "12345" left out.
TEST_F(UploadWindow, KeylotFileImportedAndSentWithTheKeylot) {
    const std::string path = (workspace.root() / "codes.csv").string();
    std::ofstream(path) << "0123456789ABC\r\n12345\r\n9876543210\r\n";
    // Returning nullopt for every dialog other than the file dialog leaves the recorder's default
    // answer (OK or Accepted) in force.
    dialogs.setAnswer([&](QDialog& d) -> std::optional<int> {
        auto* open = qobject_cast<QFileDialog*>(&d);
        if (!open)
            return std::nullopt;
        open->selectFile(QString::fromStdString(path));
        return int(QDialog::Accepted);
    });
    changePage(px708::page::keylotUpload);
    control<QPushButton>("Button68")->click();
    EXPECT_EQ(control<QPlainTextEdit>("Memocsv")->toPlainText(),
              QStringLiteral("0123456789\n9876543210"));
    EXPECT_EQ(control<QLabel>("Label51")->text(), QStringLiteral("2 records imported"));
    EXPECT_EQ(control<QLabel>("Label52")->text(), QStringLiteral("Ensure Reader is connected!"));
    ASSERT_TRUE(control("Button70")->isVisible());

    auto* datalot3 = control<QLineEdit>("datalot3");
    datalot3->setFocus();
    datalot3->selectAll();
    // The typed letter shows in upper case at once; the "0" in front only appears when the focus
    // leaves the field.
    QTest::keyClicks(datalot3, "a");
    EXPECT_EQ(datalot3->text(), QStringLiteral("A")) << "upper case";
    control<QPushButton>("Button70")->setFocus();
    EXPECT_EQ(datalot3->text(), QStringLiteral("0A")) << "normalised when the focus leaves";

    const std::size_t before = peer.received().size();
    control<QPushButton>("Button70")->click();
    // Waits for the three mode bytes plus one record of 34 bytes; the expected text shows the code
    // 0123456789 sent as 8967452301, its digit pairs in reverse order, after "S" and the keylot.
    ASSERT_TRUE(waitFor([&] { return sentSince(before).size() >= 3 + 34; }));
    EXPECT_EQ(sentSince(before).substr(0, 3 + 13), kToZelmar + "S0A8967452301");
    EXPECT_EQ(control<QLabel>("Label52")->text().left(13), QStringLiteral("S0A8967452301"));

    // Each "SOK\r" reply releases the next record. After the second one the keylot command starts
    // at offset 3 + 2 * 34 = 71, and the command that follows "KOK\r" starts at 75.
    peer.write("SOK\r");
    ASSERT_TRUE(waitFor([&] { return sentSince(before).size() >= 3 + 2 * 34; }));
    peer.write("SOK\r");
    ASSERT_TRUE(waitFor([&] { return sentSince(before).size() >= 3 + 2 * 34 + 4; }));
    EXPECT_EQ(sentSince(before).substr(3 + 2 * 34), "K0A\r");
    EXPECT_EQ(control<QLabel>("Label52")->text(),
              QStringLiteral(" Download of 2 records completed"));
    peer.write("KOK\r");
    ASSERT_TRUE(waitFor([&] { return sentSince(before).size() >= 3 + 2 * 34 + 8; }));
    EXPECT_EQ(sentSince(before).substr(3 + 2 * 34 + 4), "M01\r");
    EXPECT_EQ(control<QLabel>("Label52")->text(), QStringLiteral("0A KeyLot set "));
    // Only this reply sets the final label, and with it the list is cleared and Button70 hidden
    // again.
    peer.write("01MOK\r");
    ASSERT_TRUE(waitFor([&] { return control<QLabel>("Label52")->text() == "Seek Mode set"; }));
    EXPECT_TRUE(control<QPlainTextEdit>("Memocsv")->toPlainText().isEmpty());
    EXPECT_FALSE(control("Button70")->isVisible());
    EXPECT_TRUE(dialogs.errorBoxes().empty());
}

// The literal is split so that the escape ends at "1A" and the "2" stays a separate character; the
// box names lines counted from 1 and shows that byte as "<1A>".
TEST_F(UploadWindow, KeylotLinesThatAreNoCodesAreNamedToTheOperator) {
    const std::string path = (workspace.root() / "codes.csv").string();
    std::ofstream(path) << "Transponder code\r\n0123456789\r\n0006E4F1\x1A"
                           "2\r\n";
    dialogs.setAnswer([&](QDialog& d) -> std::optional<int> {
        auto* open = qobject_cast<QFileDialog*>(&d);
        if (!open)
            return std::nullopt;
        open->selectFile(QString::fromStdString(path));
        return int(QDialog::Accepted);
    });
    form->showKeylotPage();
    control<QPushButton>("Button68")->click();
    EXPECT_EQ(control<QPlainTextEdit>("Memocsv")->toPlainText(), QStringLiteral("0123456789"));
    EXPECT_EQ(control<QLabel>("Label51")->text(), QStringLiteral("1 records imported"));
    ASSERT_EQ(dialogs.shown().size(), 2u) << "the file dialog, then the box";
    EXPECT_EQ(dialogs.shown()[1].icon, QMessageBox::NoIcon) << "a plain message box";
    EXPECT_EQ(dialogs.shown()[1].text,
              QStringLiteral("2 lines of the file are not transponder codes of ten hexadecimal "
                             "digits and were left out:\nline 1: Transponder code\nline 3: "
                             "0006E4F1<1A>2"));

    // Choosing no file the next time tells nothing again.
    dialogs.clear();
    // When the file dialog is rejected, that dialog is the only thing recorded: no box follows.
    dialogs.setAnswer([](QDialog& d) -> std::optional<int> {
        return qobject_cast<QFileDialog*>(&d) ? std::optional<int>(QDialog::Rejected)
                                              : std::nullopt;
    });
    control<QPushButton>("Button68")->click();
    EXPECT_EQ(dialogs.shown().size(), 1u);
}

TEST_F(UploadWindow, UnreadableKeylotFileKeepsTheListAndSaysWhy) {
    form->showKeylotPage();
    form->keylotUpload().importFinished();
    const QString missing = QString::fromStdString((workspace.root() / "gone.csv").string());
    dialogs.setAnswer([&](QDialog& d) -> std::optional<int> {
        auto* open = qobject_cast<QFileDialog*>(&d);
        if (!open)
            return std::nullopt;
        open->selectFile(missing);
        return int(QDialog::Accepted);
    });
    control<QPushButton>("Button68")->click();
    // Only the start of the text is compared; what follows the path's line break is not checked.
    ASSERT_EQ(dialogs.errorBoxes().size(), 1u);
    EXPECT_TRUE(dialogs.errorBoxes()[0].text.startsWith(
        QStringLiteral("Cannot open file %1\n").arg(missing)))
        << dialogs.errorBoxes()[0].text.toStdString();
    EXPECT_EQ(control<QLabel>("Label51")->text(), QStringLiteral("0 records imported"));
}

TEST_F(UploadWindow, DownloadTableToReaderSendsTheChosenRows) {
    changePage(px708::page::data);
    auto* rgselect = control<TRadioGroup>("rgselect");
    EXPECT_EQ(rgselect->itemIndex(), 0) << "All at start";

    // "All" on an empty table: nothing is sent, nothing is said.
    std::size_t before = peer.received().size();
    control<QPushButton>("Button55")->click();
    // A fixed wait, because success here means nothing arrives, which no condition can wait for.
    QTest::qWait(100);
    EXPECT_EQ(sentSince(before), "");
    EXPECT_TRUE(dialogs.shown().empty());

    addRow("0006E4F1A2");
    addRow("0006A1B2C3");
    // Moves the cursor onto the second row; item 2 together with datalot2 "07" should send only
    // that row, tag 0006A1B2C3.
    form->tbld().moveTo(1);
    rgselect->setItemIndex(2);
    auto* datalot2 = control<QLineEdit>("datalot2");
    datalot2->setText(QStringLiteral("7"));
    datalot2->setFocus();
    control<QPushButton>("Button55")->setFocus();
    EXPECT_EQ(datalot2->text(), QStringLiteral("07"));

    before = peer.received().size();
    control<QPushButton>("Button55")->click();
    ASSERT_TRUE(waitFor([&] { return sentSince(before).size() >= 34; }));
    EXPECT_EQ(sentSince(before).substr(0, 13), "S070006A1B2C3");
    peer.write("SOK\r");
    auto* labeldump = control<QLabel>("Labeldump");
    ASSERT_TRUE(waitFor([&] { return labeldump->text() == "Upload completed (1)"; }))
        << labeldump->text().toStdString();
    // Exactly one record of 34 bytes is sent, nothing after the reply, and the cursor stays where
    // it was put.
    EXPECT_EQ(sentSince(before).size(), 34u);
    EXPECT_EQ(form->tbld().recNo(), 1);
}

} // namespace
