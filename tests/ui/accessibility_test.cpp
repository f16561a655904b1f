// What a screen reader is told about the window, read through Qt's accessible interfaces (the
// AT-SPI check in tests/accessibility reads the same from outside the process).

#include "link/readerlink.h"
#include "serial/portmap.h"
#include "store/table.h"
#include "tests/ui/uitestsupport.h"
#include "ui/datapage.h"
#include "ui/errorbox.h"
#include "ui/form1.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>

#include <functional>
#include <memory>

namespace {

// start writes the settings file before building the window, mapping COM1 to a pseudo-terminal so
// the window has a device to open, with extra choosing whether the fourth on-line page is shown.
class AccessibilityTest : public testing::Test {
protected:
    void start(const std::string& extra) {
        workspace.writeIni("[mode]\npause=1\nextra=" + extra +
                           "\n\n[ports]\nCOM1=" + peer.slavePath() + "\n");
        // ensurePages builds every page before the checks, so findChild can reach controls of
        // pages not yet shown.
        form = std::make_unique<TForm1>();
        form->ensurePages();
        form->show();
    }
    // The window goes first, then the port map is cleared, so the window's port is closed while
    // its device mapping still exists.
    void TearDown() override {
        form.reset();
        px708::setPortMap({});
    }
    // A control that is missing fails the test where it is asked for and yields nullptr instead of
    // an interface.
    QAccessibleInterface* of(const char* name) const {
        QObject* o = form->findChild<QObject*>(QString::fromLatin1(name));
        EXPECT_NE(o, nullptr) << name;
        return o ? QAccessible::queryAccessibleInterface(o) : nullptr;
    }

    uitest::Workspace workspace;
    uitest::PtyMaster peer;
    uitest::DialogRecorder dialogs;
    std::unique_ptr<TForm1> form;
};

TEST_F(AccessibilityTest, TheMainWindowIsAWindowNamedByItsTitle) {
    start("0");
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(form.get());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->role(), QAccessible::Window);
    EXPECT_EQ(window->text(QAccessible::Name), QStringLiteral("Zelmar PX-708"));
}

struct ShownTabsCase {
    const char* name;
    const char* extra;
    QStringList tabs;
};

class ShownTabsTest : public AccessibilityTest,
                      public testing::WithParamInterface<ShownTabsCase> {};

TEST_P(ShownTabsTest, HiddenPagesAreNoPageTabs) {
    start(GetParam().extra);
    // The tab bar, not the tab widget, is queried, because each of its children is one page tab.
    QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(form->Page()->tabBar());
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->role(), QAccessible::PageTabList);
    QStringList offered;
    // Each child must be a page tab and report its own index, so a screen reader can move through
    // them in order.
    for (int i = 0; i < bar->childCount(); ++i) {
        QAccessibleInterface* tab = bar->child(i);
        ASSERT_NE(tab, nullptr);
        EXPECT_EQ(tab->role(), QAccessible::PageTab);
        EXPECT_EQ(bar->indexOfChild(tab), i);
        offered << tab->text(QAccessible::Name);
    }
    EXPECT_EQ(offered, GetParam().tabs);

    // Pressing the tab of "Data" selects page 5, whose index counts the hidden pages too.
    const int data = static_cast<int>(offered.indexOf(QStringLiteral("Data")));
    ASSERT_GE(data, 0);
    QAccessibleInterface* tab = bar->child(data);
    tab->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(form->Page()->currentIndex(), px708::page::data);
    EXPECT_TRUE(tab->state().selected);
}

// The two cases differ only in "On-Line Settings(4)", which is offered only when extra is 1.
INSTANTIATE_TEST_SUITE_P(
    Extra, ShownTabsTest,
    testing::Values(ShownTabsCase{"without_extra",
                                  "0",
                                  {"Cover", "Settings (1)", "Zelmar Mode Settings (2)",
                                   "On-Line Settings (3)", "Data", "ComPort Buffer"}},
                    ShownTabsCase{"with_extra",
                                  "1",
                                  {"Cover", "Settings (1)", "Zelmar Mode Settings (2)",
                                   "On-Line Settings (3)", "On-Line Settings(4)", "Data",
                                   "ComPort Buffer"}}),
    [](const auto& p) { return std::string(p.param.name); });

struct ValueLabelCase {
    const char* name;
    const char* label;
    const char* value;
    const char* field;
};

class ValueLabelTest : public AccessibilityTest,
                       public testing::WithParamInterface<ValueLabelCase> {};

TEST_P(ValueLabelTest, IsReadAsTheValueItShowsAndDescribedByItsField) {
    const ValueLabelCase& c = GetParam();
    start("0");
    auto* label = form->findChild<QLabel*>(QString::fromLatin1(c.label));
    ASSERT_NE(label, nullptr);
    // The value is set after start, so the check follows the label's current text rather than one
    // fixed when the window was built.
    label->setText(QString::fromLatin1(c.value));
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(label);
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->text(QAccessible::Name), QString::fromLatin1(c.value));
    // The description is the field's caption, so a screen reader can say which field the value
    // belongs to.
    EXPECT_EQ(iface->text(QAccessible::Description), QString::fromLatin1(c.field));
    QAccessibleTextInterface* text = iface->textInterface();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(0, text->characterCount()), QString::fromLatin1(c.value));
}

INSTANTIATE_TEST_SUITE_P(
    Labels, ValueLabelTest,
    testing::Values(ValueLabelCase{"lots_cleared", "Labellots", "Lots cleared", "Clear Lots"},
                    ValueLabelCase{"free_memory", "Labelfreemem", "1991 free", "Free Memory"},
                    ValueLabelCase{"reader_date", "Labeldt1", "15/04/2023", "Reader date"},
                    ValueLabelCase{"download_count", "Labeldump", "Download completed (3)",
                                   "Download progress"},
                    ValueLabelCase{"tag_of_the_current_row", "DBText1", "000000000001", "Tag ID"},
                    ValueLabelCase{"mode", "mode", "currently Zelmar mode", "Reader mode"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(AccessibilityTest, RecordEditsAreNamedByTheFieldNamesTheOperatorGave) {
    start("0");
    // field0 holds the operator's name for the tag field and field2 for the alpha field;
    // do_fieldnames applies them to the data page, here to DBText1's description and RecEdit3's
    // name.
    const auto giveNames = [&](const QString& tag, const QString& alpha) {
        px708::Table& settings = form->tblc();
        settings.edit();
        settings.fieldByName(u"field0").setAsString(tag);
        settings.fieldByName(u"field2").setAsString(alpha);
        settings.post();
        form->dataPage()->do_fieldnames();
    };
    giveNames(QStringLiteral("Chip"), QStringLiteral("Weight"));
    EXPECT_EQ(of("RecEdit3")->text(QAccessible::Name), QStringLiteral("Weight"));
    EXPECT_EQ(of("DBText1")->text(QAccessible::Description), QStringLiteral("Chip"));
    // A field without a name of the operator's is heard by its own caption.
    giveNames(QString(), QString());
    EXPECT_EQ(of("RecEdit3")->text(QAccessible::Name), QStringLiteral("Alpha"));
    EXPECT_EQ(of("DBText1")->text(QAccessible::Description), QStringLiteral("Tag ID"));
}

// Every kind of message the window shows is an alert that a screen reader reads out: the
// dialog is described by the message, and its label is named by it and offers it as its text.
struct MessageCase {
    const char* name;
    // show makes the window open exactly one dialog, whose message is text.
    std::function<void(TForm1& form)> show;
    const char* text;
};

void PrintTo(const MessageCase& c, std::ostream* os) {
    *os << c.name;
}

// The first label below node named text, as a screen reader finds it.
QAccessibleInterface* labelNamed(QAccessibleInterface* node, const QString& text) {
    // The search goes depth first and returns the first static text whose name equals text; a null
    // node or child is passed over.
    for (int i = 0; node && i < node->childCount(); ++i) {
        QAccessibleInterface* child = node->child(i);
        if (!child)
            continue;
        if (child->role() == QAccessible::StaticText && child->text(QAccessible::Name) == text)
            return child;
        if (QAccessibleInterface* found = labelNamed(child, text))
            return found;
    }
    return nullptr;
}

class MessageTest : public AccessibilityTest, public testing::WithParamInterface<MessageCase> {};

TEST_P(MessageTest, IsAnAlertDescribedByItsText) {
    const MessageCase& c = GetParam();
    start("0");
    const QString text = QString::fromLatin1(c.text);
    int heard = 0;
    // The checks run in the recorder's answer callback, while the dialog is still open; heard
    // counts how many dialogs reached it.
    dialogs.setAnswer([&](QDialog& d) -> std::optional<int> {
        QAccessibleInterface* dialog = QAccessible::queryAccessibleInterface(&d);
        EXPECT_EQ(dialog->role(), QAccessible::AlertMessage);
        EXPECT_EQ(dialog->text(QAccessible::Description), text);
        QAccessibleInterface* label = labelNamed(dialog, text);
        EXPECT_NE(label, nullptr) << "no label named by the message";
        if (label && label->textInterface())
            EXPECT_EQ(label->textInterface()->text(0, -1), text);
        else
            ADD_FAILURE() << "the label offers no text";
        ++heard;
        return std::nullopt;
    });
    c.show(*form);
    // One call means the action showed exactly one dialog and that it was checked.
    EXPECT_EQ(heard, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Messages, MessageTest,
    testing::Values(
        MessageCase{"error_dialog",
                    [](TForm1& form) {
                        form.showMessage("The reader returned an ERROR message. Try again.");
                    },
                    "The reader returned an ERROR message. Try again."},
        MessageCase{"plain_message_box", [](TForm1& form) { form.messageBox("Click on CONNECT!"); },
                    "Click on CONNECT!"},
        MessageCase{
            "standard_error_box",
            [](TForm1& form) { px708::showErrorText(&form, QStringLiteral("Device not open")); },
            "Device not open"},
        MessageCase{"confirmation_box",
                    [](TForm1& form) {
                        // The delete button is pressed on the Data page, whose confirmation
                        // question ends with a blank, kept in the expected text.
                        form.Page()->setCurrentIndex(px708::page::data);
                        form.findChild<QPushButton*>(QStringLiteral("Button56"))->click();
                    },
                    "Are you sure you want to delete all this data? "}),
    [](const auto& p) { return std::string(p.param.name); });

} // namespace
