#pragma once

#include <QString>

namespace tw {

enum class NotchState { closed, open };

// The open panel's tabs, in order.
enum class NotchTab { home, shelf, clipboard, focus, game };

enum class SneakContentType { music, battery, download, focus, screenshot, bluetooth, hud, none };

// A transient announcement.
struct SneakPeek {
    bool show = false;
    SneakContentType type = SneakContentType::none;
    double value = 0;
    QString icon;
    bool operator==(const SneakPeek&) const = default;
};

} // namespace tw
