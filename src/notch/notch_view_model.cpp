/*
 * Holds the state of one notch and derives its size, insets and corner radii from that state and
 * the settings. Setters, timers and feed callbacks change fields and signal through publish();
 * views then read the derived values, which are computed anew on each call. Hover drives opening
 * and closing through two cancellable timers, and a pin or a held keyboard keeps the notch from
 * closing. While closed, the drop zone, the expanding view and the standard music peek claim the
 * size in that order, and the side insets count only when none of them shows.
 */
#include "notch/notch_view_model.h"

#include "core/settings.h"
#include "notch/screen_choice.h"
#include "platform/haptics.h"

#include <algorithm>

namespace tw {

namespace {
constexpr double announcementMinimumWidth = 300;
constexpr double hudExtraWidth = 130;
constexpr double musicPeekExtraWidth = 60;
constexpr double announcementExtraHeight = 34;
constexpr double dropZoneExtraHeight = 26;
constexpr double widgetGap = 12;
} // namespace

NotchViewModel::NotchViewModel(const ScreenInfo* screen, Dependencies dependencies, QObject* parent)
    : QObject(parent), deps_(dependencies) {
    // Without a screen the identifier stays empty and the measuring falls back to the default
    // size.
    if (screen) screenIdentifier_ = displayIdentifier(*screen);
    closedNotchSize_ = measureClosedNotch(screen, deps_.settings);

    geometrySubscription_ = deps_.notifications.observe(notice::notchGeometryChanged,
                                                        [this](const Notification&) { refreshGeometry(); });
    if (deps_.track) {
        // The feed's present value is taken here, so the notch starts out right instead of waiting
        // for the next track change. No signal is needed, as nobody can be connected during
        // construction.
        showsMusicActivity_ = !deps_.track->currentTrack().isEmpty();
        trackSubscription_ = deps_.track->observeTrack([this](const TrackInfo& track) { followTrack(track); });
    }
    if (deps_.focus) {
        focusIsActive_ = deps_.focus->isActive();
        focusSubscription_ = deps_.focus->observeActive([this](const bool& active) { followFocus(active); });
    }
}

NotchViewModel::~NotchViewModel() = default;

void NotchViewModel::publish(std::optional<Spring> animation) {
    // The spring is there only while changed() is being delivered. A listener must read it in a
    // directly connected slot; a queued one would find it already reset.
    changeAnimation_ = animation;
    emit changed();
    changeAnimation_.reset();
}

void NotchViewModel::setCurrentTab(NotchTab tab) {
    currentTab_ = tab;
    publish();
}

void NotchViewModel::setDragDetectorTargeting(bool targeting) {
    dragDetectorTargeting_ = targeting;
    publish();
}

void NotchViewModel::setDropTargeted(bool targeted) {
    isDropTargeted_ = targeted;
    publish();
}

void NotchViewModel::setHiddenForFullscreen(bool hidden) {
    // Set before anything is signalled, so a hover reported by a listener in the meantime is
    // already refused by setHovering.
    hiddenForFullscreen_ = hidden;
    publish();
    // A hidden notch takes no hover: let go of a pointer resting on it.
    if (hidden) setHovering(false);
}

void NotchViewModel::setUnderFullscreen(bool covered) {
    if (covered == underFullscreen_) return;
    underFullscreen_ = covered;
    publish();
}

void NotchViewModel::setPinnedOpen(bool pinned) {
    // Worked out before the field is overwritten: only a step from pinned to unpinned counts, and
    // unpinning twice schedules nothing more.
    const bool released = pinnedOpen_ && !pinned;
    pinnedOpen_ = pinned;
    publish();
    // Otherwise a notch unpinned with the pointer already gone stays open.
    if (released && !isHovering_) scheduleClose();
}

void NotchViewModel::setHoldsKeyboard(bool holds) {
    if (holds == holdsKeyboard_) return;
    holdsKeyboard_ = holds;
    // Taking the keyboard stops a close that is already counting down. Letting go starts the delay
    // afresh if the pointer has left, because scheduleClose did nothing while the keyboard was
    // held.
    if (holds) closeWorkItem_.cancel();
    else if (!isHovering_) scheduleClose();
}

void NotchViewModel::setShowsMusicActivity(bool shows) {
    if (showsMusicActivity_ == shows) return;
    showsMusicActivity_ = shows;
    publish(animation::notchContent);
}

void NotchViewModel::setFocusIsActive(bool active) {
    if (focusIsActive_ == active) return;
    focusIsActive_ = active;
    publish(animation::notchContent);
}

void NotchViewModel::followTrack(const TrackInfo& track) { setShowsMusicActivity(!track.isEmpty()); }

void NotchViewModel::followFocus(bool active) {
    setFocusIsActive(active);
    // Only the game tab gives way to focus; another selected tab stays. The field is set directly,
    // not through setCurrentTab, so that the change carries the content spring.
    if (active && currentTab_ == NotchTab::game) {
        currentTab_ = NotchTab::focus;
        publish(animation::notchContent);
    }
}

void NotchViewModel::open() {
    if (notchState_ != NotchState::closed) return;
    // A direct close() leaves an earlier scheduled close waiting; without this cancel it could
    // shut a notch that was reopened within the delay.
    closeWorkItem_.cancel();
    notchState_ = NotchState::open;
    publish(animation::notchOpen);
    // The shelf is chosen only when a drag brought the notch open. This comes after the opening
    // signal, so the tab change is a second signal without a spring.
    if (deps_.settings.get(key::openShelfByDefault) && deps_.settings.get(key::shelfEnabled) &&
        dragDetectorTargeting_)
        setCurrentTab(NotchTab::shelf);
    if (deps_.settings.get(key::enableHaptics) && deps_.haptics && deps_.haptics->isAvailable())
        deps_.haptics->performAlignment();
}

void NotchViewModel::close() {
    if (notchState_ != NotchState::open || pinnedOpen_) return;
    notchState_ = NotchState::closed;
    currentTab_ = NotchTab::home;
    // Only the sneak peek ends here. An expanding view begun while the notch was open keeps its
    // timer, and appears once the notch is closed if time is left.
    sneakPeek_.show = false;
    publish(animation::notchClose);
}

void NotchViewModel::setHovering(bool hovering) {
    // Turned into a leave rather than ignored, so that a hover still held is let go as well.
    if (hovering && hiddenForFullscreen_) hovering = false;
    if (hovering == isHovering_) return;
    isHovering_ = hovering;
    publish();

    if (hovering) {
        closeWorkItem_.cancel();
        // With hover opening switched off, or the notch already open, the pointer's arrival does
        // no more than stop the pending close.
        if (!deps_.settings.get(key::openNotchOnHover) || notchState_ != NotchState::closed) return;
        hoverWorkItem_ = deps_.queue.after(deps_.settings.get(key::minimumHoverDuration), [this] {
            if (isHovering_) open();
        });
    } else {
        hoverWorkItem_.cancel();
        scheduleClose();
    }
}

void NotchViewModel::scheduleClose() {
    if (notchState_ != NotchState::open || pinnedOpen_ || holdsKeyboard_) return;
    // Things can change during the 0.2 seconds, so hover and keyboard are checked again when the
    // delay ends; close() itself checks the pin.
    closeWorkItem_ = deps_.queue.after(closeDelay, [this] {
        if (!isHovering_ && !holdsKeyboard_) close();
    });
}

void NotchViewModel::showSneakPeek(SneakContentType type, double value, const QString& icon,
                                   std::optional<double> duration) {
    // The earlier timer must go first, or it would hide the new peek too soon: a peek shown 1
    // second into a 3-second one would vanish after 2.
    sneakPeekWorkItem_.cancel();
    sneakPeek_ = {true, type, value, icon};
    publish(animation::announcement);
    // An explicit 0 counts as a duration; only a missing one falls back to the setting.
    const Seconds delay = duration.value_or(deps_.settings.get(key::waitInterval));
    sneakPeekWorkItem_ = deps_.queue.after(delay, [this] {
        // Type, value and icon stay, so the views still have something to draw while the hiding
        // spring runs.
        sneakPeek_.show = false;
        publish(animation::announcement);
    });
}

void NotchViewModel::showExpandingView(SneakContentType type, double value, const QString& icon, double duration) {
    expandingViewWorkItem_.cancel();
    expandingView_ = {true, type, value, icon};
    publish(animation::announcement);
    expandingViewWorkItem_ = deps_.queue.after(duration, [this] {
        expandingView_.show = false;
        publish(animation::announcement);
    });
}

void NotchViewModel::clearAnnouncements() {
    sneakPeekWorkItem_.cancel();
    expandingViewWorkItem_.cancel();
    // Timers are cancelled in either case, but the signal is spared when nothing was visible.
    if (!sneakPeek_.show && !expandingView_.show) return;
    sneakPeek_ = {};
    expandingView_ = {};
    publish();
}

void NotchViewModel::refreshGeometry() {
    std::optional<ScreenInfo> screen = deps_.screens.screenWithIdentifier(screenIdentifier_);
    // A screen that is gone is replaced by the main one, for measuring only. The identifier is
    // kept, so the notch finds its own screen again when it returns.
    if (!screen) screen = deps_.screens.mainScreen();
    closedNotchSize_ = measureClosedNotch(screen ? &*screen : nullptr, deps_.settings);
    publish();
}

void NotchViewModel::updateMeasuredWidgetWidths(const WidgetWidths& widths) {
    const Widgets active = activeWidgets();
    WidgetWidths kept = widths;
    // A side without widgets keeps no width. An open notch has no active widgets, so both widths
    // are dropped then, and the estimates serve after closing until new measurements come.
    if (active.leading.empty()) kept.erase(NotchSide::leading);
    if (active.trailing.empty()) kept.erase(NotchSide::trailing);
    // Views may measure again on every changed(); without this check an unchanged width would
    // signal again and again.
    if (kept == measuredWidgetWidths_) return;
    measuredWidgetWidths_ = std::move(kept);
    publish(animation::notchContent);
}

bool NotchViewModel::isShowingDropZone() const {
    return notchState_ == NotchState::closed && dragDetectorTargeting_ && deps_.settings.get(key::shelfEnabled);
}

bool NotchViewModel::isShowingStandardHUD() const {
    return expandingView_.show && notchState_ == NotchState::closed;
}

bool NotchViewModel::isShowingStandardMusicPeek() const {
    return sneakPeek_.show && sneakPeek_.type == SneakContentType::music &&
           deps_.settings.get(key::sneakPeekStyle) == SneakPeekStyle::standard;
}

bool NotchViewModel::showsClosedMediaActivity() const {
    return showsMusicActivity_ && deps_.settings.get(key::closedMediaDisplay) != ClosedMediaDisplay::widgetsOnly;
}

NotchViewModel::Widgets NotchViewModel::activeWidgets() const {
    if (notchState_ != NotchState::closed || !deps_.settings.get(key::idleWidgetsEnabled)) return {};
    return {deps_.settings.get(key::idleLeftWidgets), deps_.settings.get(key::idleRightWidgets)};
}

bool NotchViewModel::isShowingWidgets() const {
    if (notchState_ != NotchState::closed || isShowingDropZone() || isShowingStandardHUD() ||
        isShowingStandardMusicPeek())
        return false;
    const Widgets active = activeWidgets();
    if (active.leading.empty() && active.trailing.empty()) return false;
    // Focus shown in the closed notch displaces the widgets altogether, so closedActivityInsets
    // never adds widget widths to a focus inset.
    if (focusIsActive_ && deps_.settings.get(key::focusShowInClosedNotch)) return false;
    if (showsMusicActivity_) return deps_.settings.get(key::closedMediaDisplay) != ClosedMediaDisplay::mediaOnly;
    return true;
}

double NotchViewModel::estimatedWidth(const std::vector<NotchWidget>& widgets) {
    double total = 0;
    for (NotchWidget widget : widgets) total += tw::estimatedWidth(widget);
    // Gaps lie only between widgets: three widgets have two gaps, 24 points in all. The size check
    // also keeps an empty list from wrapping around below zero.
    if (widgets.size() > 1) total += widgetGap * double(widgets.size() - 1);
    return total;
}

NotchViewModel::Insets NotchViewModel::closedActivityInsets() const {
    if (isShowingDropZone()) return {dropZoneInset, dropZoneInset};

    Insets insets;
    insets.leading = showsClosedMediaActivity() && !isShowingStandardMusicPeek() ? musicActivityInset : 0;
    if (focusIsActive_ && deps_.settings.get(key::focusShowInClosedNotch)) {
        insets.trailing = focusActivityInset;
        // Focus widens the left side too, even without music, by at least the music inset.
        insets.leading = std::max(insets.leading, musicActivityInset);
    } else {
        insets.trailing = insets.leading;
    }

    if (isShowingWidgets()) {
        const Widgets active = activeWidgets();
        const auto widthOf = [&](NotchSide side, const std::vector<NotchWidget>& list) {
            const auto measured = measuredWidgetWidths_.find(side);
            // The width measured by the views wins; the estimate fills in until there is one.
            return measured != measuredWidgetWidths_.end() ? measured->second : estimatedWidth(list);
        };
        const bool media = insets.leading > 0;
        const double leading = active.leading.empty() ? 0 : widthOf(NotchSide::leading, active.leading);
        const double trailing = active.trailing.empty() ? 0 : widthOf(NotchSide::trailing, active.trailing);
        insets.leading += leading;
        insets.trailing += trailing;
        // A media item alone on its side keeps the outer margin the widgets
        // across the housing keep: the artwork on the left, the spectrum on
        // the right, each centred in its inset.
        if (media) {
            // Tops up the margin the centred item already has. The artwork's inset is 12 wider
            // than the artwork, so 6 lies outside it and 8 is added to reach 14.
            const auto beyond = [](double item) { return widgetRowOuterMargin - (musicActivityInset - item) / 2; };
            if (leading <= 0 && trailing > 0) insets.leading += beyond(MusicPlayerImageSizes::closedSize().width());
            if (trailing <= 0 && leading > 0) insets.trailing += beyond(closedSpectrumWidth);
        }
    }
    return insets;
}

QSizeF NotchViewModel::contentSize() const {
    if (notchState_ == NotchState::open) return openNotchSize;
    // Many wide widgets could outgrow the panel; nothing past its edge shows.
    return collapsedContentSize().boundedTo(notchPanelSize);
}

QSizeF NotchViewModel::collapsedContentSize() const {
    const double w = closedNotchSize_.width(), h = closedNotchSize_.height();
    if (isShowingDropZone()) return {w + 2 * dropZoneInset, h + dropZoneExtraHeight};
    // The tests run in the same order as in isShowingWidgets and must agree with it. For a
    // 185-point notch the expanding view is 315 wide, while the music peek below comes to 245 and
    // is raised to 300.
    if (isShowingStandardHUD())
        return {std::max(announcementMinimumWidth, w + hudExtraWidth), h + announcementExtraHeight};
    if (isShowingStandardMusicPeek())
        return {std::max(announcementMinimumWidth, w + musicPeekExtraWidth), h + announcementExtraHeight};
    const Insets insets = closedActivityInsets();
    return {w + insets.leading + insets.trailing, h};
}

double NotchViewModel::topCornerRadius() const {
    // With scaling off, the open notch keeps the closed radius: 5 here instead of 11.
    const bool opened = deps_.settings.get(key::cornerRadiusScaling) && notchState_ == NotchState::open;
    return opened ? cornerRadiusInsets::opened.top : cornerRadiusInsets::closed.top;
}

double NotchViewModel::bottomCornerRadius() const {
    const bool opened = deps_.settings.get(key::cornerRadiusScaling) && notchState_ == NotchState::open;
    return opened ? cornerRadiusInsets::opened.bottom : cornerRadiusInsets::closed.bottom;
}

} // namespace tw
