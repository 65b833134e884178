/*
 * Turns pointer, screen and settings events into one controller per target screen and into hover,
 * open and close calls on their view models. Screen and geometry signals pass through debouncers
 * into a rebuild, which reuses controllers by screen identifier and drops the rest. Pointer events
 * find their notch by its live rectangle, while requests without a position go by the screen under
 * the pointer. Because a rebuild can destroy controllers, a raw controller or view model pointer
 * obtained here must not be kept across one.
 */
#include "shell/notch_window_manager.h"

#include "core/settings.h"
#include "notch/notch_view_model.h"
#include "notch/screen_choice.h"
#include "platform/screens.h"
#include "shell/mouse_tracker.h"

namespace tw {

// The later initialisers read the queue from deps_, since the parameter has already been moved
// from; deps_ must therefore stay declared ahead of those members.
NotchWindowManager::NotchWindowManager(Dependencies dependencies)
    : deps_(std::move(dependencies)),
      lastGestureReset_(deps_.queue.clock().monotonic()),
      screensDebounce_(deps_.queue, screenChangeDelay, [this] { rebuild(); }),
      geometryDebounce_(deps_.queue, geometryChangeDelay, [this] { rebuild(); }) {}

NotchWindowManager::~NotchWindowManager() {
    // The tracker is only referenced here and its handlers capture this, so each is cleared before
    // the manager goes.
    MouseTracker& tracker = deps_.mouseTracker;
    tracker.onMove = nullptr;
    tracker.onScroll = nullptr;
    tracker.onClick = nullptr;
    tracker.onPress = nullptr;
    tracker.onDragStateChange = nullptr;
    // Disconnecting here, not in the QObject base destructor, matters: the base runs after the
    // members are gone, when a screen change would trigger a destroyed debouncer.
    for (const auto& connection : connections_) disconnect(connection);
}

void NotchWindowManager::start() {
    // Built directly, without a debounce, so the controllers exist before any handler below is
    // installed.
    rebuild();
    connections_.push_back(connect(&deps_.screens, &Screens::changed, this, [this] { screensDebounce_.trigger(); }));
    subscriptions_.push_back(deps_.notifications.observe(notice::notchGeometryChanged,
                                                         [this](const Notification&) { geometryDebounce_.trigger(); }));
    // Asked for from the tray: the user means to use the notch from the keyboard.
    subscriptions_.push_back(deps_.notifications.observe(notice::openNotchRequested, [this](const Notification&) {
        NotchWindowController* c = activeController();
        if (!c) return;
        c->viewModel().open();
        c->panel().takeKeyboard();
    }));
    subscriptions_.push_back(deps_.notifications.observe(notice::closeNotchRequested, [this](const Notification&) {
        // Closing addresses all notches, whereas the open request above picks a single one.
        for (NotchViewModel* vm : viewModels()) vm->close();
    }));

    MouseTracker& tracker = deps_.mouseTracker;
    tracker.onMove = [this](QPointF p) { handleMove(p); };
    tracker.onScroll = [this](QPointF p, double d) { handleScroll(p, d); };
    tracker.onClick = [this](QPointF p, EventTime time) { handleClick(p, time); };
    tracker.onPress = [this](QPointF p, EventTime time) { handlePress(p, time); };
    tracker.onDragStateChange = [this](bool dragging) { handleDragState(dragging); };
    tracker.stop();
    tracker.start();
}

std::vector<NotchViewModel*> NotchWindowManager::viewModels() const {
    std::vector<NotchViewModel*> result;
    result.reserve(controllers_.size());
    for (const auto& c : controllers_) result.push_back(&c->viewModel());
    return result;
}

NotchViewModel* NotchWindowManager::activeViewModel() const {
    NotchWindowController* c = activeController();
    return c ? &c->viewModel() : nullptr;
}

NotchWindowController* NotchWindowManager::activeController() const {
    if (controllers_.empty()) return nullptr;
    if (const std::optional<QPointF> p = pointerLocation()) {
        for (const auto& c : controllers_) {
            // A view model knows its screen only by identifier, so the frame is looked up afresh;
            // a screen that is no longer found is passed over.
            const auto screen = deps_.screens.screenWithIdentifier(c->viewModel().screenIdentifier());
            if (screen && frameContains(screen->frame, *p)) return c.get();
        }
    }
    // Reached when the pointer's position is unknown or lies on no controller's screen.
    return controllers_.front().get();
}

NotchWindowController* NotchWindowManager::controllerAt(QPointF p) const {
    for (const auto& c : controllers_)
        if (frameContains(c->hoverRect(), p)) return c.get();
    return nullptr;
}

std::optional<QPointF> NotchWindowManager::pointerLocation() const {
    const std::optional<QPointF> asked = deps_.screens.pointerLocation();
    // Stays empty if the screens give no answer and no move has been reported yet.
    return asked ? asked : lastMove_;
}

void NotchWindowManager::handleMove(QPointF p) {
    // Told of a move, the window system knows where the pointer is.
    lastMove_ = p;
    for (const auto& c : controllers_) c->viewModel().setHovering(c->hovers(p));

    const Settings& s = deps_.settings;
    if (!s.get(key::automaticallySwitchDisplay) || s.get(key::showOnAllDisplays) || controllers_.empty()) return;
    const NotchViewModel& first = controllers_.front()->viewModel();
    // An open notch stays on its screen even when the pointer wanders to another one.
    if (first.notchState() != NotchState::closed) return;
    for (const ScreenInfo& screen : deps_.screens.screens()) {
        if (!frameContains(screen.frame, p)) continue;
        // The rebuild may destroy the view model behind `first`, so nothing may read it
        // afterwards; the return below ensures that.
        if (displayIdentifier(screen) != first.screenIdentifier()) rebuild();
        return;
    }
}

void NotchWindowManager::handleClick(QPointF p, EventTime time) {
    NotchWindowController* c = controllerAt(p);
    if (!c || c->viewModel().notchState() != NotchState::closed) return;
    // With opening on hover enabled, clicks are left out of opening altogether.
    if (deps_.settings.get(key::openNotchOnHover)) return;
    NotchPanel& panel = c->panel();
    // A press on a widget is the widget's: its release runs the widget's action.
    if (panel.contentTakesPressAt(p - panel.frame().topLeft())) return;
    c->viewModel().open();
    panel.pressOpenedNotch(time);
}

void NotchWindowManager::handlePress(QPointF p, EventTime time) {
    // The live rectangle of an open notch is its body.
    for (const auto& c : controllers_)
        if (c->viewModel().holdsKeyboard() && !frameContains(c->hoverRect(), p)) c->panel().pressedOutsideBody(time);
}

void NotchWindowManager::handleScroll(QPointF p, double delta) {
    const Settings& s = deps_.settings;
    if (!s.get(key::enableGestures)) return;
    NotchWindowController* c = controllerAt(p);
    if (!c) {
        // Scrolling off the notch discards the partial gesture, so it cannot be completed by
        // returning.
        gestureAccumulator_ = 0;
        return;
    }
    const Seconds now = deps_.queue.clock().monotonic();
    // The pause is measured from the previous scroll over a notch, since the timestamp is renewed
    // on each one. A slow but unbroken gesture thus keeps adding up.
    if (now - lastGestureReset_ > gesturePause) gestureAccumulator_ = 0;
    lastGestureReset_ = now;
    gestureAccumulator_ += delta;

    // A sensitivity of 200 gives a threshold of 20: three deltas of -8 sum to -24 and open a
    // closed notch, while two stop at -16. Positive sums close an open one.
    const double threshold = s.get(key::gestureSensitivity) / 10;
    NotchViewModel& vm = c->viewModel();
    const bool isOpen = vm.notchState() == NotchState::open;
    if (gestureAccumulator_ < -threshold && !isOpen) {
        gestureAccumulator_ = 0;
        vm.open();
    } else if (gestureAccumulator_ > threshold && isOpen && s.get(key::closeGestureEnabled)) {
        gestureAccumulator_ = 0;
        vm.close();
    }
}

void NotchWindowManager::handleDragState(bool dragging) {
    // Reaches existing notches only; rebuild() asks the tracker itself for those it creates
    // mid-drag.
    for (NotchViewModel* vm : viewModels()) vm->setDragDetectorTargeting(dragging);
}

void NotchWindowManager::rebuild() {
    std::vector<ScreenInfo> targets;
    if (deps_.settings.get(key::showOnAllDisplays)) {
        targets = deps_.screens.screens();
    } else if (auto preferred = preferredScreen(deps_.screens, deps_.settings, pointerLocation())) {
        targets.push_back(*preferred);
    }

    // Old controllers are set aside, so whatever is still in `remaining` at the end has lost its
    // screen. With no targets, that is all of them.
    auto remaining = std::move(controllers_);
    controllers_.clear();
    for (const ScreenInfo& screen : targets) {
        const QString id = displayIdentifier(screen);
        auto kept = std::find_if(remaining.begin(), remaining.end(),
                                 [&](const auto& c) { return c->viewModel().screenIdentifier() == id; });
        if (kept != remaining.end()) {
            (*kept)->viewModel().refreshGeometry();
            (*kept)->place(screen);
            controllers_.push_back(std::move(*kept));
            // The moved-from entry is now null and must go at once: the next search and the
            // retiring loop dereference every element.
            remaining.erase(kept);
            continue;
        }
        auto viewModel = deps_.makeViewModel(&screen);
        // A drag that follows the pointer to this screen keeps its drop zone.
        if (deps_.mouseTracker.isDragging()) viewModel->setDragDetectorTargeting(true);
        controllers_.push_back(std::make_unique<NotchWindowController>(
            screen, std::move(viewModel),
            NotchWindowController::Services{deps_.settings, deps_.mouseTracker, deps_.panels, deps_.shelfDrop}));
    }
    // Retired first, then destroyed when `remaining` goes out of scope.
    for (const auto& gone : remaining) gone->retire();
}

} // namespace tw
