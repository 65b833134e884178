// Frames while something moves, rebuilds and repaints of timelines on their
// periods, and no timer at all when nothing does.
#include "ui/view_host.h"

#include <algorithm>
#include <cmath>

namespace tw::ui {

namespace {
constexpr Seconds frameInterval = 1.0 / 60;
} // namespace

void ViewHost::finishAnimations() {
    flush();
    presentation_.finishAll();
    dropFinishedExits();
    fullDamage_ = true;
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
    frameStarted_ = queue_.clock().monotonic();
    presentation_.setTime(frameStarted_);
    dropFinishedExits();
    if (perFrameTimelines_) {
        // Rebuilding the timelines announces and schedules by itself.
        rebuildTimelines();
        return;
    }
    // A frame that finds the motion over still has its last step to show
    // when what was presented last was in motion (also when this is the
    // first frame since the change, come late).
    if (!inMotion() && !presentedMotion_) {
        // Only custom paints that draw from the time: their areas, nothing
        // moved, so neither hover nor what was presented changes.
        repaint(perFramePaints_);
        scheduleFrames();
        return;
    }
    const Lifetime::Watch host = lifetime_.watch();
    updateHover();
    if (!host.alive()) return;
    // Something moves: what it covered and covers now (the digests hold the
    // values presented now), and the custom paints that draw from the time.
    announceChanges();
    repaint(perFramePaints_);
    scheduleFrames();
}

bool ViewHost::inMotion() const {
    for (Element* e : index_)
        if (e->exiting) return true;
    return presentation_.isMoving();
}

void ViewHost::repaint(const QStringList& paints) {
    QRectF damage;
    for (const QString& id : paints) {
        Element* e = index_.value(id);
        if (!e) continue;
        const QRectF where = drawnArea(*e);
        // Nothing else changed since the last announcement: its casters hold.
        if (!casters_) casters_ = shadowCasters();
        if (movesAShadow(*casters_, id, e, where, where)) {
            emit needsDisplay();
            return;
        }
        damage |= where;
    }
    if (!damage.isEmpty()) emit needsDisplayIn(damage);
}

void ViewHost::repaintTimelines() {
    presentation_.setTime(queue_.clock().monotonic());
    // With a rebuild due, a paint now would draw the tree it replaces: the
    // tick waits for the turn that rebuilds.
    timelineRepaint_ = !dirty_ && !building_ && handling_ == 0;
    repaint(periodicPaints_);
    timelineRepaint_ = false;
}

void ViewHost::scheduleRepaints() {
    if (periodicPaints_.isEmpty() || repaintPeriod_ <= 0) {
        repaint_.cancel();
        return;
    }
    // One repeating timer for as long as the same paints draw from the time.
    repaint_ = queue_.every(repaintPeriod_, [this] { repaintTimelines(); });
}

void ViewHost::scheduleFrames() {
    bool perFrame = false, exiting = false;
    double period = 0, subtreePeriod = 0, paintPeriod = 0;
    auto shortest = [](double current, double p) { return current > 0 ? std::min(current, p) : p; };
    perFrameTimelines_ = false;
    QStringList perFramePaints, periodicPaints;
    for (Element* e : index_) {
        exiting = exiting || e->exiting;
        if (e->exiting) continue;
        const auto& d = e->data();
        if (d.timeline) {
            if (*d.timeline <= 0) {
                perFrame = true;
                if (e->kind() == NodeKind::customPaint) perFramePaints << e->identity;
            } else if (e->kind() == NodeKind::customPaint) {
                // It draws from the time it is given: a repaint is enough.
                paintPeriod = shortest(paintPeriod, *d.timeline);
                periodicPaints << e->identity;
            } else {
                period = shortest(period, *d.timeline);
            }
        }
        if (d.schedule()) {
            if (d.schedule()->period <= 0) perFrameTimelines_ = true;
            else subtreePeriod = shortest(subtreePeriod, d.schedule()->period);
        }
    }
    if (perFrame || perFrameTimelines_ || exiting || presentation_.isMoving()) {
        if (!frame_.isPending()) {
            // Frames keep to their beat: the next is due a frame after this
            // one began, not after the work it did.
            const Seconds since = queue_.clock().monotonic() - frameStarted_;
            const Seconds delay = since >= 0 && since < frameInterval ? frameInterval - since : frameInterval;
            frame_ = queue_.after(delay, [this] { onFrame(); });
        }
    } else {
        frame_.cancel();
    }
    // Due at the start of the next period of wall time (the next minute).
    auto delayFor = [this](double p) {
        double delay = p - std::fmod(queue_.clock().now(), p);
        return delay < 1e-3 ? delay + p : delay;
    };
    if (period > 0) timeline_ = queue_.after(delayFor(period), [this] { rebuild(); });
    else timeline_.cancel();
    perFramePaints_ = std::move(perFramePaints);
    const bool repaintsChanged = periodicPaints != periodicPaints_ || paintPeriod != repaintPeriod_;
    periodicPaints_ = std::move(periodicPaints);
    repaintPeriod_ = paintPeriod;
    if (repaintsChanged || !repaint_.isPending()) scheduleRepaints();
    if (subtreePeriod > 0) subtreeTimer_ = queue_.after(delayFor(subtreePeriod), [this] { rebuildTimelines(); });
    else subtreeTimer_.cancel();
}

} // namespace tw::ui
