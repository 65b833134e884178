#pragma once

#include <QObject>
#include <QString>
#include <array>

namespace tw {

// The pages of the settings window, in tab order.
enum class SettingsTab { general, appearance, themes, media, shelf, clipboard, focus, devices, calendar, diagnostics, about };

struct SettingsTabInfo {
    SettingsTab tab;
    const char* title;
    const char* symbol;
};

inline constexpr std::array<SettingsTabInfo, 11> settingsTabs{{
    {SettingsTab::general, "General", "gearshape"},
    {SettingsTab::appearance, "Appearance", "paintbrush"},
    {SettingsTab::themes, "Themes", "swatchpalette"},
    {SettingsTab::media, "Media", "music.note"},
    {SettingsTab::shelf, "Shelf", "tray.full"},
    {SettingsTab::clipboard, "Clipboard", "doc.on.clipboard"},
    {SettingsTab::focus, "Focus", "cup.and.saucer"},
    {SettingsTab::devices, "Devices", "dot.radiowaves.right"},
    {SettingsTab::calendar, "Calendar", "calendar"},
    {SettingsTab::diagnostics, "Diagnostics", "stethoscope"},
    {SettingsTab::about, "About", "info.circle"},
}};

// The page on show. Code outside the window sets it before `show()` so the
// window opens on that page; nothing resets it.
class SettingsNavigation : public QObject {
    Q_OBJECT
public:
    SettingsTab tab() const { return tab_; }
    void setTab(SettingsTab tab) {
        if (tab == tab_) return;
        tab_ = tab;
        emit tabChanged(tab);
    }

signals:
    void tabChanged(SettingsTab tab);

private:
    SettingsTab tab_ = SettingsTab::general;
};

} // namespace tw
