/*
 * Passes pointer events on to callbacks and works out from them when a drag of usable content is
 * under way. A left press records the drag data's change count and starts a timer; each tick
 * compares the count and the offered types until a drag is recognised. The drag ends on the
 * button-up event or on the first tick that finds the button released, whichever comes first.
 */
#include "shell/mouse_tracker.h"

#include "core/diagnostic_log.h"
#include "core/settings.h"
#include "platform/drag_probe.h"
#include "platform/pointer_events.h"

#include <vector>

namespace tw {

MouseTracker::MouseTracker(PointerEvents& pointer, DragProbe& drag, Settings& settings, MainQueue& queue)
    : pointer_(pointer), drag_(drag), settings_(settings), queue_(queue) {}

MouseTracker::~MouseTracker() { stop(); }

const QStringList& MouseTracker::acceptedTypes() {
    // File URLs, URLs, text, TIFF, PNG, PDF and RTF under their X11 names.
    static const QStringList types{
        QStringLiteral("text/uri-list"),   QStringLiteral("text/x-moz-url"), QStringLiteral("text/plain"),
        QStringLiteral("text/plain;charset=utf-8"), QStringLiteral("UTF8_STRING"),
        QStringLiteral("image/tiff"),      QStringLiteral("image/png"),      QStringLiteral("application/pdf"),
        QStringLiteral("text/rtf"),
    };
    return types;
}

bool MouseTracker::pasteboardHasAcceptableContent(const QStringList& types) {
    // One known type among those offered is enough; an empty list gives false. The comparison is
    // exact, including case and parameters.
    for (const auto& t : types)
        if (acceptedTypes().contains(t)) return true;
    return false;
}

void MouseTracker::setMoveObserver(const QString& name, MoveObserver observer) {
    // Setting an observer under a name already in use replaces the earlier one.
    moveObservers_[name] = std::move(observer);
}

void MouseTracker::removeMoveObserver(const QString& name) { moveObservers_.erase(name); }

void MouseTracker::start() {
    // Makes a repeated start() begin afresh instead of starting the pointer source twice.
    stop();
    // The tracker outlives its pointer handlers: stop() runs in the destructor.
    started_ = pointer_.start({
        [this] { handleMove(); },
        [this](double dy) { handleScroll(dy); },
        [this](EventTime time) { handleButtonDown(time); },
        [this] { endDrag(); },
        [this](EventTime time) { handleAnyButtonDown(time); },
    });
    if (!started_) DiagnosticLog::write(QStringLiteral("drag"), QStringLiteral("pointer events are unavailable"));
}

void MouseTracker::stop() {
    if (started_) pointer_.stop();
    started_ = false;
    dragPollTimer_.cancel();
    // Cleared directly rather than through endDrag(), so onDragStateChange is not called.
    isDragging_ = false;
}

void MouseTracker::handleMove() {
    const QPointF p = pointer_.location();
    if (onMove) onMove(p);
    // An observer may add or remove observers while it runs.
    std::vector<MoveObserver> snapshot;
    snapshot.reserve(moveObservers_.size());
    for (const auto& [name, observer] : moveObservers_) snapshot.push_back(observer);
    // The copy also means that an observer removed during this round is still called once more if
    // its turn has not come.
    for (const auto& observer : snapshot)
        if (observer) observer(p);
}

void MouseTracker::handleScroll(double deltaY) {
    if (onScroll) onScroll(pointer_.location(), deltaY);
}

void MouseTracker::handleButtonDown(EventTime time) {
    // Taken at the press so that data left over from an earlier drag, whose count is unchanged, is
    // not mistaken for a new one.
    pasteboardMarker_ = drag_.changeCount();
    startPolling();
    if (onClick) onClick(pointer_.location(), time);
}

void MouseTracker::handleAnyButtonDown(EventTime time) {
    if (onPress) onPress(pointer_.location(), time);
}

QPointF MouseTracker::location() const { return pointer_.location(); }

void MouseTracker::startPolling() {
    // Keeps to one timer, whether the press or noteDragInProgress() asked first.
    if (dragPollTimer_.isPending()) return;
    dragPollTimer_ = queue_.every(pollInterval, [this] { poll(); });
}

void MouseTracker::poll() {
    // Tested before everything else, so a release whose event never arrived still ends the drag
    // within one interval.
    if (!pointer_.isLeftButtonPressed()) {
        endDrag();
        return;
    }
    if (isDragging_) return;
    if (!settings_.get(key::expandedDragDetection)) return;
    // For example, with 7 recorded at the press, a count of 7 means no new drag data and 8 means a
    // drag has begun.
    if (drag_.changeCount() == pasteboardMarker_) return;
    const QStringList types = drag_.types();
    // Polling goes on after a refusal, so types offered later during the same press can still
    // match.
    if (!pasteboardHasAcceptableContent(types)) return;
    isDragging_ = true;
    DiagnosticLog::write(QStringLiteral("drag"),
                         QStringLiteral("poll detected a drag, pasteboard types=") + describeTypes(types.mid(0, 4)));
    if (onDragStateChange) onDragStateChange(true);
}

void MouseTracker::endDrag() {
    dragPollTimer_.cancel();
    // A plain click also gets here; it stops the timer but reports nothing, as no drag had begun.
    if (!isDragging_) return;
    isDragging_ = false;
    DiagnosticLog::write(QStringLiteral("drag"), QStringLiteral("drag ended"));
    if (onDragStateChange) onDragStateChange(false);
}

void MouseTracker::noteDragInProgress() {
    if (isDragging_) return;
    isDragging_ = true;
    pasteboardMarker_ = -1;
    // The press may never have been seen here, so the timer may not be running; it is what notices
    // the release. onDragStateChange is not told of this start, only of the end.
    startPolling();
}

} // namespace tw
