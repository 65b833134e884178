#pragma once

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

} // namespace tw
