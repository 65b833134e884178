#pragma once

#include "app/feeds/notch_announcements.h"

#include <memory>
#include <ostream>
#include <vector>

namespace tw::test {

// What one notch was asked to show.
struct Expansion {
    SneakContentType type = SneakContentType::none;
    double value = 0;
    QString icon;
    double duration = 0;
    bool operator==(const Expansion&) const = default;
};
inline std::ostream& operator<<(std::ostream& out, const Expansion& e) {
    return out << int(e.type) << " " << e.icon.toStdString() << " (" << e.value << ", " << e.duration << " s)";
}

// A notch that records the announcements it gets.
class RecordingNotch final : public NotchAnnouncer {
public:
    explicit RecordingNotch(bool collapsed) : collapsed(collapsed) {}
    bool isCollapsed() const override { return collapsed; }
    void showSneakPeek(SneakContentType type, double value, const QString& icon, std::optional<double> duration) override {
        peeks.push_back({type, value, icon, duration.value_or(-1)});
    }
    void showExpandingView(SneakContentType type, double value, const QString& icon, double duration) override {
        expansions.push_back({type, value, icon, duration});
    }
    bool collapsed;
    std::vector<Expansion> peeks, expansions;
};

// Notches a test adds, in order.
class RecordingNotches final : public NotchAnnouncements {
public:
    RecordingNotch& add(bool collapsed) {
        owned_.push_back(std::make_unique<RecordingNotch>(collapsed));
        return *owned_.back();
    }
    std::vector<NotchAnnouncer*> notches() const override {
        std::vector<NotchAnnouncer*> list;
        for (const auto& notch : owned_) list.push_back(notch.get());
        return list;
    }

private:
    std::vector<std::unique_ptr<RecordingNotch>> owned_;
};

} // namespace tw::test
