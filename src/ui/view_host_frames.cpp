// What the host presents on its own: frames while something moves, the
// timelines on their periods, and the announcement of what changed.
#include "ui/view_host.h"

#include <algorithm>

namespace tw::ui {

void ViewHost::finishAnimations() {
    flush();
    presentation_.finishAll();
    dropFinishedExits();
    damage_.damageAll();
    HandlerScope scope(*this);
    updateHover();
    if (!scope.alive()) return;
    announceChanges();
    scheduleFrames();
}

void ViewHost::dropFinishedExits() {
    if (!root_) return;
    bool dropped = false;
    root_->forEach([&](Element& e) {
        auto& kids = e.children;
        const auto gone = [&](const std::unique_ptr<Element>& c) {
            return c->exiting && !presentation_.isMoving(c->identity, Animated::transition) &&
                   presentation_.value(c->identity, Animated::transition, {0.0})[0] <= 0.001;
        };
        const auto before = kids.size();
        kids.erase(std::remove_if(kids.begin(), kids.end(), gone), kids.end());
        dropped = dropped || kids.size() != before;
    });
    if (dropped) reindex();
}

void ViewHost::onFrame() {
    schedule_.frameBegan();
    presentation_.setTime(queue_.clock().monotonic());
    dropFinishedExits();
    if (schedule_.perFrameTimelines()) {
        // Rebuilding the timelines announces and schedules by itself.
        rebuildTimelines();
        return;
    }
    // A frame that finds the motion over still has its last step to show
    // when what was presented last was in motion (also when this is the
    // first frame since the change, come late).
    if (!inMotion() && !schedule_.presentedMotion()) {
        // Only custom paints that draw from the time: their areas, nothing
        // moved, so neither hover nor what was presented changes.
        repaint(schedule_.perFramePaints());
        scheduleFrames();
        return;
    }
    const Lifetime::Watch host = lifetime_.watch();
    updateHover();
    if (!host.alive()) return;
    // Something moves: what it covered and covers now (the digests hold the
    // values presented now), and the custom paints that draw from the time.
    announceChanges();
    repaint(schedule_.perFramePaints());
    scheduleFrames();
}

bool ViewHost::inMotion() const {
    for (Element* e : index_)
        if (e->exiting) return true;
    return presentation_.isMoving();
}

void ViewHost::scheduleFrames() { schedule_.plan(index_, presentation_.isMoving()); }

void ViewHost::repaint(const QStringList& paints) {
    const DamageTracker::Damage damage = damage_.repaint(index_, paints);
    if (damage.whole) emit needsDisplay();
    else if (!damage.area.isEmpty()) emit needsDisplayIn(damage.area);
}

void ViewHost::repaintTimelines() {
    presentation_.setTime(queue_.clock().monotonic());
    // With a rebuild due, a paint now would draw the tree it replaces: the
    // tick waits for the turn that rebuilds.
    timelineRepaint_ = !dirty_ && !building_ && handling_ == 0;
    repaint(schedule_.periodicPaints());
    timelineRepaint_ = false;
}

void ViewHost::announceChanges() {
    // Every element's place on the view, worked out once from the root down.
    const Transforms transforms = presentation_.accumulatedBelow(root_.get(), index_.size());
    DamageTracker::Damage damage = damage_.look(index_, root_.get(), transforms);
    // The focus ring follows its control and the keyboard.
    damage.area |= focus_.ringMovedTo(focus_.ringArea(presentation_, index_, size_, &transforms));
    schedule_.setPresentedMotion(inMotion());
    if (damage.whole) {
        emit needsDisplay();
    } else if (!damage.area.isEmpty()) {
        emit needsDisplayIn(damage.area);
    }
    emit presented();
}

} // namespace tw::ui
