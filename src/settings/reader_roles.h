#pragma once

#include <QComboBox>
#include <QFrame>
#include <QWidget>

namespace tw {

// Qt shows a bare top-level widget to screen readers as a filler and a bare
// QFrame as a frame, which readers take for a window of its own: the
// controls inside then never speak, as that "window" is never the active
// one. These two say what they are.

// The settings window: a window, named by its title, active while it has
// the keyboard.
class SettingsWindowWidget final : public QWidget {
    Q_OBJECT
public:
    SettingsWindowWidget();
};

// The card of a section's rows: a group named after the section.
class SectionCard final : public QFrame {
    Q_OBJECT
public:
    SectionCard(const QString& title, QWidget* parent);
};

// A line between the parts of a page: a separator, not a frame.
class Divider final : public QFrame {
    Q_OBJECT
public:
    explicit Divider(QWidget* parent);
};

// A picker. Qt's offers no text, where readers look for what a closed
// picker shows, so they speak its label alone: this one offers its choice
// as its text. On opening, Qt last tells readers that the bare list has the
// keyboard, so they speak no item: this one tells them the chosen item has,
// and names the list after the picker.
class PickerBox : public QComboBox {
    Q_OBJECT
public:
    explicit PickerBox(QWidget* parent);
    void showPopup() override;
};

} // namespace tw
