#pragma once

#include <QAccessibleInterface>
#include <QString>

#include <vector>

namespace tw::ui {

class ViewWidgetAccessible;
struct Accessibility;
struct MenuItem;

// One object of a view's built tree (an element or a group) as a screen
// reader sees it; what it says is read from the tree when asked.
class ViewElementAccessible : public QAccessibleInterface,
                              public QAccessibleActionInterface,
                              public QAccessibleValueInterface,
                              public QAccessibleTextInterface,
                              public QAccessibleEditableTextInterface {
public:
    ViewElementAccessible(ViewWidgetAccessible& view, QString identity);
    QString identity() const { return identity_; }

    bool isValid() const override;
    QObject* object() const override { return nullptr; }
    QWindow* window() const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int index) const override;
    int childCount() const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text t, const QString& text) override;
    QRect rect() const override;
    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    // Pressing acts as a click would; the entries of the object's menu are
    // actions of their own, named by their titles ("Pin", "Remove").
    QStringList actionNames() const override;
    void doAction(const QString& action) override;
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    // Sliders.
    QVariant currentValue() const override;
    void setCurrentValue(const QVariant& value) override;
    QVariant maximumValue() const override;
    QVariant minimumValue() const override;
    // A twentieth of the range: what a screen reader's increase moves.
    QVariant minimumStepSize() const override;

    // Text fields.
    void selection(int index, int* start, int* end) const override;
    int selectionCount() const override;
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override;
    void setCursorPosition(int) override {}
    QString text(int start, int end) const override;
    int characterCount() const override;
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int* start, int* end) const override;
    void deleteText(int start, int end) override;
    void insertText(int offset, const QString& text) override;
    void replaceText(int start, int end, const QString& text) override;

private:
    const Accessibility* declared() const;
    const std::vector<MenuItem>* menu() const;
    QString fieldText() const;
    void editField(const QString& text);

    ViewWidgetAccessible& view_;
    QString identity_;
};

} // namespace tw::ui
