/*
 * Supplies Qt's accessibility layer, through one factory, with interfaces for the main window, the
 * page tab bar, value labels, message dialogs and their message labels. createInterface chooses by
 * class name and returns nullptr for everything else, which leaves Qt's own interfaces in place.
 * The tab bar interface creates a PageTabInterface for each shown tab on demand, registers it with
 * QAccessible, keeps its id by tab index, and deletes them all when it is destroyed. The label
 * interfaces share ShownTextInterface, which answers the name and a read-only text interface from
 * the virtual shown().
 */
#include "ui/accessibility.h"

#include "ui/formmessage.h"
#include "ui/pagecontrol.h"
#include "ui/valuelabel.h"

#include <QAccessibleWidget>
#include <QHash>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QWindow>

namespace px708 {

namespace {

// In "&File && Edit", the double ampersand is held as \x01 while single ones are removed, which
// gives "File & Edit".
QString withoutMnemonic(QString text) {
    // "&&" stands for a literal ampersand; a single one marks the mnemonic.
    text.replace(QLatin1String("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text;
}

class TabBarInterface;

// One shown tab of the page control.
class PageTabInterface : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    // tab is an index into all of the bar's tabs, hidden ones included. The QPointer lets isValid
    // notice when the bar has been destroyed.
    PageTabInterface(TPageTabBar* bar, int tab) : bar_(bar), tab_(tab) {}

    // A tab that is hidden or past the count is invalid, and the interface then reports nothing
    // about it.
    bool isValid() const override {
        return bar_ && tab_ < bar_->count() && bar_->isTabVisible(tab_);
    }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return bar_ ? bar_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override {
        return QAccessible::queryAccessibleInterface(bar_.data());
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessible::Role role() const override { return QAccessible::PageTab; }
    QString text(QAccessible::Text t) const override {
        if (!isValid())
            return {};
        switch (t) {
        case QAccessible::Name:
            return withoutMnemonic(bar_->tabText(tab_));
        case QAccessible::Description:
            return bar_->tabToolTip(tab_);
        default:
            return {};
        }
    }
    void setText(QAccessible::Text, const QString&) override {}
    QAccessible::State state() const override {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        s.selectable = true;
        s.focusable = true;
        // Focus is reported only for the selected tab, and only while the bar has keyboard focus.
        s.selected = bar_->currentIndex() == tab_;
        s.focused = s.selected && bar_->hasFocus();
        s.disabled = !bar_->isTabEnabled(tab_);
        s.invisible = !bar_->isVisible();
        return s;
    }
    QRect rect() const override {
        if (!isValid())
            return {};
        // tabRect is in the bar's coordinates, so its top-left corner is mapped to the screen to
        // give a global rectangle.
        const QRect r = bar_->tabRect(tab_);
        return QRect(bar_->mapToGlobal(r.topLeft()), r.size());
    }
    // Only the action interface is offered, so pressing is the one thing a tool can do with a tab.
    void* interface_cast(QAccessible::InterfaceType t) override {
        return t == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                 : nullptr;
    }

    QStringList actionNames() const override { return {pressAction()}; }
    // Pressing selects the tab through setCurrentIndex, as a click would.
    void doAction(const QString& name) override {
        if (isValid() && name == pressAction())
            bar_->setCurrentIndex(tab_);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    int tab() const { return tab_; }

private:
    QPointer<TPageTabBar> bar_;
    int tab_;
};

// The tab bar: its children are the shown tabs, in order.
class TabBarInterface : public QAccessibleWidget {
public:
    explicit TabBarInterface(TPageTabBar* bar) : QAccessibleWidget(bar, QAccessible::PageTabList) {}
    // Tab interfaces made in child() are registered with QAccessible, so they outlive this object
    // unless they are deleted here by their ids.
    ~TabBarInterface() override {
        for (QAccessible::Id id : std::as_const(tabs_))
            QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override { return static_cast<int>(shownTabs().size()); }
    // index counts shown tabs only: with tabs 0, 1 and 2 and tab 1 hidden, child(1) is tab 2.
    // Interfaces are cached by bar index, so repeated calls return the same one.
    QAccessibleInterface* child(int index) const override {
        const QList<int> shown = shownTabs();
        if (index < 0 || index >= shown.size())
            return nullptr;
        const int tab = shown.at(index);
        if (const auto found = tabs_.constFind(tab); found != tabs_.constEnd())
            return QAccessible::accessibleInterface(*found);
        auto* iface = new PageTabInterface(bar(), tab);
        tabs_.insert(tab, QAccessible::registerAccessibleInterface(iface));
        return iface;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        // The role and parent checks limit the cast to page tabs of this bar. A tab that has been
        // hidden since gives -1 from indexOf.
        if (child && child->role() == QAccessible::PageTab && child->parent() == this)
            return static_cast<int>(
                shownTabs().indexOf(static_cast<const PageTabInterface*>(child)->tab()));
        return -1;
    }
    // x and y are screen coordinates, matching the global rectangles the tabs report. Each shown
    // tab is tested in order.
    QAccessibleInterface* childAt(int x, int y) const override {
        const int count = childCount();
        for (int i = 0; i < count; ++i) {
            QAccessibleInterface* c = child(i);
            if (c && c->rect().contains(x, y))
                return c;
        }
        return nullptr;
    }
    QString text(QAccessible::Text t) const override {
        // "Pages" is used only when no accessible name was set on the bar.
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            return QStringLiteral("Pages");
        return QAccessibleWidget::text(t);
    }

private:
    TPageTabBar* bar() const { return static_cast<TPageTabBar*>(widget()); }
    // The list is built afresh on each call, so counts and indexes follow tabs that are shown or
    // hidden later.
    QList<int> shownTabs() const {
        QList<int> shown;
        for (int i = 0; i < bar()->count(); ++i)
            if (bar()->isTabVisible(i))
                shown << i;
        return shown;
    }

    // Maps a bar index to its registered id. It is mutable because child() is const.
    mutable QHash<int, QAccessible::Id> tabs_;
};

// A label that is read, not edited: named by the text it shows, which it also offers through
// the text interface (a screen reader's review of the text reads it there).
class ShownTextInterface : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit ShownTextInterface(QWidget* label)
        : QAccessibleWidget(label, QAccessible::StaticText) {}

    // The name is always the shown text, whatever accessibleName holds.
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name)
            return shown();
        return QAccessibleWidget::text(t);
    }
    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    // No selection, the caret at the start.
    void selection(int, int* startOffset, int* endOffset) const override {
        *startOffset = *endOffset = 0;
    }
    // There is never a selection and the caret stays at 0. The setters do nothing because the text
    // is read only.
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    // For shown text "abc", text(1, -1) clamps the end to 3 and gives "bc". A start at or past the
    // end gives an empty string.
    QString text(int startOffset, int endOffset) const override {
        const QString text = shown();
        if (endOffset < 0 || endOffset > text.size())
            endOffset = static_cast<int>(text.size());
        if (startOffset < 0 || startOffset >= endOffset)
            return {};
        return text.mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return static_cast<int>(shown().size()); }
    // No per-character geometry is offered: rectangles are empty and offsetAtPoint reports no
    // offset.
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    // One attribute run spans the whole text and carries no attributes.
    QString attributes(int, int* startOffset, int* endOffset) const override {
        *startOffset = 0;
        *endOffset = characterCount();
        return {};
    }

protected:
    // Each label kind supplies its text here. The Name text, characterCount and the offset
    // overload of text all read it through this function.
    virtual QString shown() const = 0;
};

// A label showing a value: named by the value, described by its field, and readable as text.
class ValueLabelInterface : public ShownTextInterface {
public:
    explicit ValueLabelInterface(TValueLabel* label) : ShownTextInterface(label) {}

    // The description is the field name, and the name still comes from ShownTextInterface. The
    // using line keeps the offset overload of text visible, which this override would otherwise
    // hide.
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Description)
            return static_cast<const TValueLabel*>(widget())->fieldName();
        return ShownTextInterface::text(t);
    }
    using ShownTextInterface::text;

protected:
    QString shown() const override {
        return static_cast<const TValueLabel*>(widget())->shownText();
    }
};

// The label that holds a message dialog's or message box's text.
class MessageLabelInterface : public ShownTextInterface {
public:
    explicit MessageLabelInterface(QLabel* label) : ShownTextInterface(label) {}

protected:
    QString shown() const override { return static_cast<const QLabel*>(widget())->text(); }
};

// The labels of the message dialogs that hold the message: the message dialog's panel caption,
// a message box's text and its informative text.
bool isMessageLabel(const QObject* label) {
    // The dialog is found through window(). Only labels with these object names inside these
    // dialog types count, so other labels in the same window keep Qt's interface.
    const auto* widget = qobject_cast<const QLabel*>(label);
    if (!widget)
        return false;
    const QWidget* dialog = widget->window();
    const QString& name = widget->objectName();
    if (qobject_cast<const TFormmessage*>(dialog))
        return name == QLatin1String("Panel1Caption");
    if (qobject_cast<const QMessageBox*>(dialog))
        return name == QLatin1String("qt_msgbox_label") ||
               name == QLatin1String("qt_msgbox_informativelabel");
    return false;
}

// A message dialog (TFormmessage) or message box (QMessageBox): an alert, described by its
// message, so that a screen reader says the message when the dialog comes up and when asked
// for its description, not only the title.
class MessageInterface : public QAccessibleWidget {
public:
    explicit MessageInterface(QWidget* dialog)
        : QAccessibleWidget(dialog, QAccessible::AlertMessage) {}

    QString text(QAccessible::Text t) const override {
        // An accessibleDescription set on the dialog takes precedence. Otherwise the message
        // becomes the description.
        if (t == QAccessible::Description && widget()->accessibleDescription().isEmpty())
            return message();
        return QAccessibleWidget::text(t);
    }

private:
    QString message() const {
        if (const auto* box = qobject_cast<const QMessageBox*>(widget())) {
            const QString more = box->informativeText();
            // The text and informative text are joined by a newline, or the text is used alone
            // when the informative text is empty.
            return more.isEmpty() ? box->text() : box->text() + QLatin1Char('\n') + more;
        }
        if (const auto* dialog = qobject_cast<const TFormmessage*>(widget()))
            return dialog->text();
        return {};
    }
};

// Returning nullptr leaves the object to Qt's own factories and interfaces.
QAccessibleInterface* createInterface(const QString& className, QObject* object) {
    // The main window only needs the Window role; everything else comes from QAccessibleWidget's
    // defaults.
    if (className == QLatin1String("TForm1"))
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
    if (className == QLatin1String("TPageTabBar"))
        return new TabBarInterface(static_cast<TPageTabBar*>(object));
    if (className == QLatin1String("TValueLabel"))
        return new ValueLabelInterface(static_cast<TValueLabel*>(object));
    if (className == QLatin1String("TFormmessage") || className == QLatin1String("QMessageBox"))
        return new MessageInterface(static_cast<QWidget*>(object));
    // Only message labels are taken. Any other QLabel falls through to nullptr and keeps Qt's
    // interface.
    if (className == QLatin1String("QLabel") && isMessageLabel(object))
        return new MessageLabelInterface(static_cast<QLabel*>(object));
    return nullptr;
}

} // namespace

void installAccessibleInterfaces() {
    // Registers createInterface for all later interface lookups.
    QAccessible::installFactory(createInterface);
}

} // namespace px708
