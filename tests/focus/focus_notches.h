/*
 * Gives focus tests a view model directory backed by real notch view models, with a separate list
 * of announcements for each. create() builds both on the same focus feed and has to run before the
 * accessors that dereference them. From then on a model's changed signal drives a recorder, which
 * compares the current peek with the previous one and appends when a focus peek appears or
 * differs.
 */
#pragma once

#include "app/core/settings.h"
#include "app/notch/notch_view_model.h"
#include "app/notch/view_model_directory.h"
#include "support/fake_screens.h"

#include <QString>
#include <memory>
#include <ostream>
#include <vector>

namespace tw::test {

// An announcement as a notch showed it.
struct Announcement {
    QString icon;
    double value = 0;
    bool operator==(const Announcement&) const = default;
};
inline std::ostream& operator<<(std::ostream& out, const Announcement& a) {
    return out << a.icon.toStdString() << " (" << a.value << ")";
}

// Two notch view models, one open and one collapsed, that follow a focus
// feed and record every focus announcement they start showing.
class Notches final : public ViewModelDirectory {
public:
    Notches(MainQueue& queue, Settings& settings, NotificationCenter& notifications)
        : queue_(queue), settings_(settings), notifications_(notifications) {}

    void create(FocusFeed& focus) {
        open_ = make(focus, openShown_, openLast_);
        collapsed_ = make(focus, collapsedShown_, collapsedLast_);
        // Opened after both recorders are connected, so a change signalled by opening is seen too.
        open_->open();
    }

    std::vector<NotchViewModel*> viewModels() const override { return {open_.get(), collapsed_.get()}; }
    NotchViewModel* activeViewModel() const override { return collapsed_.get(); }

    NotchViewModel& open() { return *open_; }
    NotchViewModel& collapsed() { return *collapsed_; }
    const std::vector<Announcement>& openAnnouncements() const { return openShown_; }
    const std::vector<Announcement>& collapsedAnnouncements() const { return collapsedShown_; }

private:
    std::unique_ptr<NotchViewModel> make(FocusFeed& focus, std::vector<Announcement>& shown, SneakPeek& last) {
        auto model = std::make_unique<NotchViewModel>(
            nullptr, NotchViewModel::Dependencies{settings_, queue_, notifications_, screens_, nullptr, &focus});
        NotchViewModel* raw = model.get();
        // The recorder keeps references to members of this object, so a Notches must stay at one
        // address while its models live.
        QObject::connect(raw, &NotchViewModel::changed, [raw, &shown, &last] {
            const SneakPeek& now = raw->expandingView();
            // A repeated signal with an equal peek adds nothing; hide that peek and show it again
            // and it counts anew, because last.show is false by then.
            if (now.show && now.type == SneakContentType::focus && !(last.show && now == last))
                shown.push_back({now.icon, now.value});
            last = now;
        });
        return model;
    }

    MainQueue& queue_;
    Settings& settings_;
    NotificationCenter& notifications_;
    FakeScreens screens_;
    std::unique_ptr<NotchViewModel> open_, collapsed_;
    std::vector<Announcement> openShown_, collapsedShown_;
    SneakPeek openLast_, collapsedLast_;
};

} // namespace tw::test
