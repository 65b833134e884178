/*
 * Tells assistive technology what the settings widgets are: a window, a grouping, a separator and
 * a picker whose choice can be read as text. The widget constructors install one shared factory,
 * and Qt later calls it with a class name and an object when a reader asks about a widget. For a
 * picker the factory hands out an adapter that keeps no copy of the choice or the open state but
 * asks the combo box each time. Opening goes through PickerBox::showPopup, which names the list
 * and then reports its current item as focused.
 */
#include "settings/reader_roles.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <algorithm>

namespace tw {

namespace {

// Qt's own picker as readers see it (one child, the list of choices, which
// it opens on "ShowMenu" or "Press"), and the choice as its text too, where
// readers look for what a closed picker shows.
class PickerAccessible final : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit PickerAccessible(QComboBox* box) : QAccessibleWidget(box, QAccessible::ComboBox) {}

    // The cast must come before the conversion to void*: the text interface is a second base at
    // its own address, so returning plain `this` would give the caller a wrong pointer.
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    int childCount() const override { return box()->view() ? 1 : 0; }
    QAccessibleInterface* child(int index) const override {
        return index == 0 && box()->view() ? QAccessible::queryAccessibleInterface(box()->view()) : nullptr;
    }
    // Compares the underlying objects, not the interface pointers, and answers -1 for anything but
    // the list.
    int indexOfChild(const QAccessibleInterface* child) const override {
        return child && box()->view() && child->object() == box()->view() ? 0 : -1;
    }
    QString text(QAccessible::Text kind) const override {
        // Called by its choice, as Qt calls it: its label names it through
        // the buddy relation.
        if (kind == QAccessible::Name || kind == QAccessible::Value) return box()->currentText();
        return QAccessibleWidget::text(kind);
    }
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.expandable = true;
        state.expanded = isOpen();
        return state;
    }
    QStringList actionNames() const override { return {showMenuAction(), pressAction()}; }
    // Both actions toggle the list. showPopup is virtual, so opening from a reader also runs
    // PickerBox's naming and focus steps.
    void doAction(const QString& action) override {
        if (action != showMenuAction() && action != pressAction()) return;
        if (isOpen()) box()->hidePopup();
        else box()->showPopup();
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    // The choice as a text without a caret or a selection.
    QString text(int start, int end) const override {
        const QString shown = box()->currentText();
        // A negative or too large end means the end of the text. This has to precede the clamp of
        // start, which needs an upper bound of at least 0. With "Dark", (2, -1) gives "rk" and (6,
        // 9) becomes (4, 4), an empty text.
        if (end < 0 || end > shown.size()) end = int(shown.size());
        start = std::clamp(start, 0, end);
        return shown.mid(start, end - start);
    }
    int characterCount() const override { return int(box()->currentText().size()); }
    void selection(int, int* start, int* end) const override { *start = *end = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    // Reports the whole text as a single run without attributes, whatever the offset asked for.
    QString attributes(int, int* start, int* end) const override {
        *start = 0;
        *end = characterCount();
        return {};
    }

private:
    // The cast holds because the constructor accepts nothing but a QComboBox.
    QComboBox* box() const { return static_cast<QComboBox*>(widget()); }
    bool isOpen() const { return box()->view() && box()->view()->isVisible(); }
};

// Matches on full class names, namespace included, so renaming one of these classes means changing
// its string here too. A null result leaves the object to Qt's other factories.
QAccessibleInterface* readerRoleFactory(const QString& className, QObject* object) {
    if (!object || !object->isWidgetType()) return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    if (className == QLatin1String("tw::SettingsWindowWidget")) return new QAccessibleWidget(widget, QAccessible::Window);
    if (className == QLatin1String("tw::SectionCard")) return new QAccessibleWidget(widget, QAccessible::Grouping);
    if (className == QLatin1String("tw::Divider")) return new QAccessibleWidget(widget, QAccessible::Separator);
    if (className == QLatin1String("tw::PickerBox")) return new PickerAccessible(static_cast<QComboBox*>(widget));
    return nullptr;
}

void installReaderRoles() {
    // The static's initialiser runs once per process, so the factory is registered a single time
    // however many widgets are built.
    static const bool installed = [] {
        QAccessible::installFactory(readerRoleFactory);
        return true;
    }();
    (void)installed;
}

} // namespace

SettingsWindowWidget::SettingsWindowWidget() { installReaderRoles(); }

// The title serves here as the name readers announce; nothing is drawn from it.
SectionCard::SectionCard(const QString& title, QWidget* parent) : QFrame(parent) {
    installReaderRoles();
    setAccessibleName(title);
}

Divider::Divider(QWidget* parent) : QFrame(parent) {
    installReaderRoles();
    setFrameShape(QFrame::HLine);
    setFrameShadow(QFrame::Sunken);
}

PickerBox::PickerBox(QWidget* parent) : QComboBox(parent) { installReaderRoles(); }

void PickerBox::showPopup() {
    QAbstractItemView* list = view();
    // Else the list goes by a name of Qt's choosing, such as the page's.
    if (list->accessibleName() != accessibleName()) list->setAccessibleName(accessibleName());
    // Must run before the checks below, which give up unless the list is visible.
    QComboBox::showPopup();
    const QModelIndex current = list->currentIndex();
    if (!QAccessible::isActive() || !current.isValid() || !list->isVisible()) return;
    QAccessibleInterface* listReader = QAccessible::queryAccessibleInterface(list);
    QAccessibleTableInterface* table = listReader ? listReader->tableInterface() : nullptr;
    QAccessibleInterface* item = table ? table->cellAt(current.row(), current.column()) : nullptr;
    if (!item) return;
    // The event is sent for the list and points to the item by its child index, which the list's
    // own interface has to supply: a row number need not equal it.
    QAccessibleEvent focus(list, QAccessible::Focus);
    focus.setChild(listReader->indexOfChild(item));
    QAccessible::updateAccessibility(&focus);
}

} // namespace tw
