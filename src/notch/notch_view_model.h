#pragma once

#include "core/option_types.h"
#include "feeds/feed_observers.h"
#include "feeds/focus_feed.h"
#include "feeds/track_feed.h"
#include "feeds/track_info.h"
#include "notch/notch_types.h"
#include "platform/main_queue.h"
#include "platform/notification_center.h"

#include <QObject>
#include <QSizeF>
#include <map>
#include <optional>
#include <vector>

namespace tw {

class Haptics;
class Screens;
class Settings;
struct ScreenInfo;

// The observable state of one screen's notch: open or closed, the tab, the
// collapsed size and its side insets, hover and drag, pinning, the two kinds
// of announcement, and every size the window and the views read.
//
// The window manager makes one per notch window:
//     NotchViewModel vm(&screen, {settings, queue, notifications, screens,
//                                 &musicManager, &focusManager, &haptics});
// Without a track feed the track stays empty; without a focus feed focus
// stays off; without haptics the feedback step is skipped.
class NotchViewModel : public QObject, public NotchAnnouncer {
    Q_OBJECT
public:
    static constexpr double musicActivityInset = MusicPlayerImageSizes::closedSize().width() + 12;
    // The collapsed spectrum's width, centred like the artwork in its inset.
    static constexpr double closedSpectrumWidth = 18;
    // Kept free at the outer end of a widget row, and beyond a media item
    // alone on its side across from widgets.
    static constexpr double widgetRowOuterMargin = 14;
    static constexpr double focusActivityInset = 46;
    static constexpr double dropZoneInset = 110;
    static constexpr Seconds closeDelay = 0.2;

    struct Dependencies {
        Settings& settings;
        MainQueue& queue;
        NotificationCenter& notifications;
        Screens& screens;
        TrackFeed* track = nullptr;
        FocusFeed* focus = nullptr;
        Haptics* haptics = nullptr;
    };

    struct Insets {
        double leading = 0;
        double trailing = 0;
        bool operator==(const Insets&) const = default;
    };

    struct Widgets {
        std::vector<NotchWidget> leading;
        std::vector<NotchWidget> trailing;
        bool operator==(const Widgets&) const = default;
    };

    using WidgetWidths = std::map<NotchSide, double>;

    // `screen` may be null (no screen at all).
    NotchViewModel(const ScreenInfo* screen, Dependencies dependencies, QObject* parent = nullptr);
    ~NotchViewModel() override;

    const QString& screenIdentifier() const { return screenIdentifier_; }
    NotchState notchState() const { return notchState_; }
    NotchTab currentTab() const { return currentTab_; }
    void setCurrentTab(NotchTab tab);
    QSizeF closedNotchSize() const { return closedNotchSize_; }
    bool isHovering() const { return isHovering_; }
    bool dragDetectorTargeting() const { return dragDetectorTargeting_; }
    void setDragDetectorTargeting(bool targeting);
    bool isDropTargeted() const { return isDropTargeted_; }
    void setDropTargeted(bool targeted);
    bool hiddenForFullscreen() const { return hiddenForFullscreen_; }
    void setHiddenForFullscreen(bool hidden);
    // A fullscreen window covers the screen, the notch hidden or not.
    bool underFullscreen() const { return underFullscreen_; }
    void setUnderFullscreen(bool covered);
    const SneakPeek& sneakPeek() const { return sneakPeek_; }
    const SneakPeek& expandingView() const { return expandingView_; }
    bool pinnedOpen() const { return pinnedOpen_; }
    void setPinnedOpen(bool pinned);
    // A text field in this notch has the keyboard: the pointer leaving does
    // not close the notch until it lets go.
    bool holdsKeyboard() const { return holdsKeyboard_; }
    void setHoldsKeyboard(bool holds);
    bool showsMusicActivity() const { return showsMusicActivity_; }
    bool focusIsActive() const { return focusIsActive_; }
    // Set directly (the self test's width checks); the track and focus feeds
    // set them again on their next change.
    void setShowsMusicActivity(bool shows);
    void setFocusIsActive(bool active);
    const WidgetWidths& measuredWidgetWidths() const { return measuredWidgetWidths_; }

    void open();
    void close();
    void setHovering(bool hovering);

    // Without a duration the "waitInterval" setting decides.
    bool isCollapsed() const override { return notchState_ == NotchState::closed; }
    void showSneakPeek(SneakContentType type, double value, const QString& icon,
                       std::optional<double> duration = std::nullopt) override;
    void showExpandingView(SneakContentType type, double value, const QString& icon, double duration) override;
    // Ends both kinds of announcement now.
    void clearAnnouncements();

    void refreshGeometry();
    void updateMeasuredWidgetWidths(const WidgetWidths& widths);

    QSizeF contentSize() const;
    Insets closedActivityInsets() const;
    Widgets activeWidgets() const;
    bool isShowingWidgets() const;
    bool showsClosedMediaActivity() const;
    bool isShowingStandardHUD() const;
    bool isShowingDropZone() const;
    bool isShowingStandardMusicPeek() const;
    double topCornerRadius() const;
    double bottomCornerRadius() const;

    // The spring of the change being signalled by changed(); none for a
    // change that is not animated.
    const std::optional<Spring>& changeAnimation() const { return changeAnimation_; }

signals:
    void changed();

private:
    void publish(std::optional<Spring> animation = std::nullopt);
    void followTrack(const TrackInfo& track);
    void followFocus(bool active);
    void scheduleClose();
    QSizeF collapsedContentSize() const;
    static double estimatedWidth(const std::vector<NotchWidget>& widgets);

    Dependencies deps_;
    QString screenIdentifier_;
    NotchState notchState_ = NotchState::closed;
    NotchTab currentTab_ = NotchTab::home;
    QSizeF closedNotchSize_{185, 32};
    bool isHovering_ = false;
    bool dragDetectorTargeting_ = false;
    bool isDropTargeted_ = false;
    bool hiddenForFullscreen_ = false;
    bool underFullscreen_ = false;
    SneakPeek sneakPeek_;
    SneakPeek expandingView_;
    bool pinnedOpen_ = false;
    bool holdsKeyboard_ = false;
    bool showsMusicActivity_ = false;
    bool focusIsActive_ = false;
    WidgetWidths measuredWidgetWidths_;
    std::optional<Spring> changeAnimation_;

    TimerToken hoverWorkItem_;
    TimerToken closeWorkItem_;
    TimerToken sneakPeekWorkItem_;
    TimerToken expandingViewWorkItem_;
    NotificationCenter::Subscription geometrySubscription_;
    FeedSubscription trackSubscription_;
    FeedSubscription focusSubscription_;
};

} // namespace tw
