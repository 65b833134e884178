#pragma once

#include "feeds/notch_announcements.h"

#include <QString>
#include <memory>
#include <optional>
#include <ostream>
#include <utility>
#include <vector>

namespace tw::test {

// One announcement as a service asked a notch to show it.
struct ShownAnnouncement {
    enum Kind { sneakPeek, expandingView } kind = sneakPeek;
    SneakContentType type = SneakContentType::none;
    double value = 0;
    QString icon;
    std::optional<double> duration;
    bool operator==(const ShownAnnouncement&) const = default;
};

std::ostream& operator<<(std::ostream& out, const ShownAnnouncement& shown);

// A notch that only records what it was asked to show; collapsed unless
// the test opens it.
class RecordingNotch final : public NotchAnnouncer {
public:
    bool collapsed = true;
    std::vector<ShownAnnouncement> shown;

    bool isCollapsed() const override { return collapsed; }
    void showSneakPeek(SneakContentType type, double value, const QString& icon,
                       std::optional<double> duration = std::nullopt) override {
        shown.push_back({ShownAnnouncement::sneakPeek, type, value, icon, duration});
    }
    void showExpandingView(SneakContentType type, double value, const QString& icon, double duration) override {
        shown.push_back({ShownAnnouncement::expandingView, type, value, icon, duration});
    }

    // What was shown since the last call.
    std::vector<ShownAnnouncement> take() { return std::exchange(shown, {}); }
};

// The notches a test announces into, in order.
class RecordingNotches final : public NotchAnnouncements {
public:
    explicit RecordingNotches(int count = 2) {
        for (int i = 0; i < count; ++i) list_.push_back(std::make_unique<RecordingNotch>());
    }
    std::vector<NotchAnnouncer*> notches() const override {
        std::vector<NotchAnnouncer*> all;
        for (const auto& notch : list_) all.push_back(notch.get());
        return all;
    }
    RecordingNotch& operator[](std::size_t i) { return *list_.at(i); }
    std::size_t size() const { return list_.size(); }

private:
    std::vector<std::unique_ptr<RecordingNotch>> list_;
};

} // namespace tw::test
