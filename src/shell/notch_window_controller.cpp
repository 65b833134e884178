/*
 * Ties one notch's view model to its panel window on one screen. Changes of the model or the
 * settings lead to updatePanel(), which recomputes the frame if needed, the area that takes the
 * pointer and the visible body. In the other direction, pointer crossings and drags reported by
 * the panel become hovering, pinning, tab and open state on the model. Rectangles are computed in
 * panel coordinates and moved to desktop coordinates only for comparison with the pointer.
 */
#include "shell/notch_window_controller.h"

#include "core/diagnostic_log.h"
#include "core/settings.h"
#include "notch/notch_view_model.h"
#include "platform/screens.h"
#include "shell/mouse_tracker.h"
#include "views/content_view.h"

namespace tw {

NotchWindowController::NotchWindowController(const ScreenInfo& screen, std::unique_ptr<NotchViewModel> viewModel,
                                             Services services)
    : viewModel_(std::move(viewModel)), services_(std::move(services)) {
    // Both parameters have been moved from by now, so only the members may be used. The panel has
    // to exist before place() and updatePanel(), which use it unchecked.
    panel_ = services_.panels.makePanel(*viewModel_, *this);
    panel_->onPointerCrossing = [this](bool entered) { pointerCrossed(entered); };
    connect(viewModel_.get(), &NotchViewModel::changed, this, &NotchWindowController::updatePanel);
    settingsWatch_ = services_.settings.notifications().observe(notice::settingsChanged,
                                                                [this](const Notification&) { updatePanel(); });
    place(screen);
    updatePanel();
    // Shown last, so the panel first appears with its frame, active area and body already set.
    panel_->orderFront();
}

NotchWindowController::~NotchWindowController() {
    // The panel refers to us and to the view model: it goes first.
    panel_.reset();
}

QRectF NotchWindowController::liveRect(QSizeF contentSize, bool collapsed, bool dragDetectorTargeting,
                                       bool extendHoverArea) {
    const QSizeF window = NotchPanel::windowSize;
    // While a drag is being targeted, the closed notch takes a strip across the panel's full
    // width, whatever its content size, to be easier to hit.
    if (dragDetectorTargeting && collapsed) return QRectF(0, 0, window.width(), dragCatchHeight);
    // Content wider than the panel would reach past its edges.
    const double w = std::min(contentSize.width(), window.width());
    const double h = std::min(contentSize.height(), window.height());
    // Centred and flush with the top: in a panel 600 wide, content of 200 by 30 starts at x = 200
    // and ends at 400.
    QRectF rect((window.width() - w) / 2, 0, w, h);
    // Grows left, right and down but not up, where the panel ends. With an extension of 10, that
    // example becomes x = 190 to 410 and 40 high.
    if (collapsed && extendHoverArea) rect.adjust(-hoverExtension, 0, hoverExtension, hoverExtension);
    return rect;
}

QRectF NotchWindowController::liveRect(const NotchViewModel& vm, const Settings& settings) {
    // An empty rectangle means the panel takes no pointer at all while hidden for fullscreen.
    if (vm.hiddenForFullscreen()) return {};
    return liveRect(vm.contentSize(), vm.notchState() == NotchState::closed, vm.dragDetectorTargeting(),
                    settings.get(key::extendHoverArea));
}

QRectF NotchWindowController::hoverRect() const {
    const QRectF live = liveRect(*viewModel_, services_.settings);
    return live.isEmpty() ? QRectF() : live.translated(panel_->frame().topLeft());
}

bool NotchWindowController::hovers(QPointF p) {
    // A report from elsewhere is a real move: on X11 a drag carried onto the
    // panel moves the pointer without an enter.
    if (pointerLeft_ && p != leftFrom_) pointerLeft_ = false;
    // After a leave, the very point where it happened counts as outside even if it lies within the
    // rectangle; otherwise a stale position would restore the hover.
    return !pointerLeft_ && frameContains(hoverRect(), p);
}

void NotchWindowController::pointerCrossed(bool entered) {
    const QPointF p = services_.mouseTracker.location();
    pointerLeft_ = !entered;
    leftFrom_ = p;
    // An enter alone is not enough: the pointer's current position must also lie in the hover
    // area, as it may have moved on since the crossing.
    viewModel_->setHovering(entered && frameContains(hoverRect(), p));
}

QRectF NotchWindowController::panelFrame(const ScreenInfo& screen, bool underFullscreen) {
    const QSizeF size = NotchPanel::windowSize;
    const QRectF& frame = screen.frame;
    // The top of the usable area is the lower edge of a panel at the top of the screen. On a 1920
    // by 1080 screen at the origin with a usable area from y = 30 and no top inset, the notch goes
    // to y = 30; under fullscreen, or with an inset, it goes to y = 0.
    const double panelBottom = screen.visibleFrame.top();
    // A camera housing's notch sits over the menu bar; elsewhere the notch
    // hangs below the panel, leaving what it shows at its centre reachable.
    // The strip a panel reserves stays reserved under a fullscreen window.
    const bool hangs = screen.topInset <= 0 && !underFullscreen && screen.visibleFrame.isValid() &&
                       panelBottom > frame.top() && panelBottom < frame.bottom();
    return QRectF(frame.center().x() - size.width() / 2, hangs ? panelBottom : frame.top(), size.width(),
                  size.height());
}

void NotchWindowController::place(const ScreenInfo& screen) {
    // Kept so that updatePanel() can place the panel again on the same screen when the fullscreen
    // state changes.
    screen_ = screen;
    placedUnderFullscreen_ = viewModel_->underFullscreen();
    panel_->setFrame(panelFrame(screen, placedUnderFullscreen_));
    panel_->setHiddenFromCapture(services_.settings.get(key::hideFromScreenRecording));
}

void NotchWindowController::retire() {
    // Both sources of updates are cut before the panel is hidden, so a later change of model or
    // settings cannot touch it.
    disconnect(viewModel_.get(), nullptr, this, nullptr);
    settingsWatch_.reset();
    panel_->orderOut();
}

void NotchWindowController::updatePanel() {
    const NotchViewModel& vm = *viewModel_;
    // Only a change of the fullscreen state moves the window; other updates leave its frame alone.
    if (vm.underFullscreen() != placedUnderFullscreen_) place(screen_);
    panel_->setActiveRect(liveRect(vm, services_.settings));
    // A default QSizeF measures -1 by -1, so the body of a hidden notch is a rectangle for which
    // isEmpty() is true.
    const QSizeF size = vm.hiddenForFullscreen() ? QSizeF() : vm.contentSize().boundedTo(NotchPanel::windowSize);
    const QRectF body((NotchPanel::windowSize.width() - size.width()) / 2, 0, size.width(), size.height());
    // A closed notch asks for no shadow room, even with shadows enabled.
    const bool shadowed = vm.notchState() == NotchState::open && services_.settings.get(key::enableShadow);
    panel_->setBody({body, vm.topCornerRadius(), vm.bottomCornerRadius(),
                     shadowed ? ContentView::shadowRadius + ContentView::shadowDrop : 0});
}

void NotchWindowController::dragDidEnter() {
    DiagnosticLog::write(QStringLiteral("drag"), QStringLiteral("notch accepted the drag, opening the shelf"));
    // Starts the tracker's polling if it is idle, so the release is noticed even when the press
    // was not.
    services_.mouseTracker.noteDragInProgress();
    NotchViewModel& vm = *viewModel_;
    vm.setDragDetectorTargeting(true);
    vm.setDropTargeted(true);
    // The pin and the drop highlight last until dragDidDrop() or dragDidEnd() clears them.
    vm.setPinnedOpen(true);
    vm.open();
    if (services_.settings.get(key::openShelfByDefault)) vm.setCurrentTab(NotchTab::shelf);
}

bool NotchWindowController::dragDidDrop(const ClipboardSnapshot& content) {
    // Without a shelfDrop function the content counts as not taken.
    const bool taken = services_.shelfDrop && services_.shelfDrop(content);
    NotchViewModel& vm = *viewModel_;
    // Cleared whether or not the content was taken, so a refused drop does not leave the notch
    // pinned.
    vm.setDropTargeted(false);
    vm.setPinnedOpen(false);
    if (taken) {
        vm.setCurrentTab(NotchTab::shelf);
        vm.open();
    }
    return taken;
}

void NotchWindowController::dragDidEnd() {
    // Safe to repeat after dragDidDrop(), since it only clears flags; the tab and the open state
    // are not set here.
    viewModel_->setDropTargeted(false);
    viewModel_->setPinnedOpen(false);
}

} // namespace tw
