#pragma once

#include <QString>
#include <optional>
#include <vector>

namespace tw {

enum class SneakContentType { music, battery, download, focus, screenshot, bluetooth, hud, openFailure, none };

// A transient announcement. `value` is a level or progress from 0 to 1;
// `icon` a symbol name, "" for none.
struct SneakPeek {
    bool show = false;
    SneakContentType type = SneakContentType::none;
    double value = 0;
    QString icon;
    bool operator==(const SneakPeek&) const = default;
};

// One screen's notch as the services that announce into it see it.
class NotchAnnouncer {
public:
    virtual ~NotchAnnouncer() = default;
    virtual bool isCollapsed() const = 0;
    // Without a duration the "waitInterval" setting decides.
    virtual void showSneakPeek(SneakContentType type, double value, const QString& icon,
                               std::optional<double> duration = std::nullopt) = 0;
    virtual void showExpandingView(SneakContentType type, double value, const QString& icon, double duration) = 0;
};

// Every notch that a window shows at this moment.
class NotchAnnouncements {
public:
    virtual ~NotchAnnouncements() = default;
    virtual std::vector<NotchAnnouncer*> notches() const = 0;

    // Announces on each notch, or on the collapsed ones only.
    void expandOnAll(SneakContentType type, double value, const QString& icon, double duration,
                     bool collapsedOnly = false) const {
        for (NotchAnnouncer* notch : notches())
            if (!collapsedOnly || notch->isCollapsed()) notch->showExpandingView(type, value, icon, duration);
    }
};

} // namespace tw
