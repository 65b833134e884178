#include "ui/frame_schedule.h"

#include <algorithm>
#include <cmath>

namespace tw::ui {

namespace {
constexpr Seconds frameInterval = 1.0 / 60;
} // namespace

FrameSchedule::FrameSchedule(MainQueue& queue, Work work) : queue_(queue), work_(std::move(work)) {}

void FrameSchedule::frameBegan() { frameStarted_ = queue_.clock().monotonic(); }

void FrameSchedule::scheduleRepaints() {
    if (periodicPaints_.isEmpty() || repaintPeriod_ <= 0) {
        repaint_.cancel();
        return;
    }
    // One repeating timer for as long as the same paints draw from the time.
    repaint_ = queue_.every(repaintPeriod_, [this] { work_.repaintTimelines(); });
}

void FrameSchedule::plan(const QHash<QString, Element*>& index, bool moving) {
    bool perFrame = false, exiting = false;
    double period = 0, subtreePeriod = 0, paintPeriod = 0;
    auto shortest = [](double current, double p) { return current > 0 ? std::min(current, p) : p; };
    perFrameTimelines_ = false;
    QStringList perFramePaints, periodicPaints;
    for (Element* e : index) {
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
    if (perFrame || perFrameTimelines_ || exiting || moving) {
        if (!frame_.isPending()) {
            // Frames keep to their beat: the next is due a frame after this
            // one began, not after the work it did.
            const Seconds since = queue_.clock().monotonic() - frameStarted_;
            const Seconds delay = since >= 0 && since < frameInterval ? frameInterval - since : frameInterval;
            frame_ = queue_.after(delay, [this] { work_.frame(); });
        }
    } else {
        frame_.cancel();
    }
    // Due at the start of the next period of wall time (the next minute).
    auto delayFor = [this](double p) {
        double delay = p - std::fmod(queue_.clock().now(), p);
        return delay < 1e-3 ? delay + p : delay;
    };
    if (period > 0) timeline_ = queue_.after(delayFor(period), [this] { work_.rebuild(); });
    else timeline_.cancel();
    perFramePaints_ = std::move(perFramePaints);
    const bool repaintsChanged = periodicPaints != periodicPaints_ || paintPeriod != repaintPeriod_;
    periodicPaints_ = std::move(periodicPaints);
    repaintPeriod_ = paintPeriod;
    if (repaintsChanged || !repaint_.isPending()) scheduleRepaints();
    if (subtreePeriod > 0) subtreeTimer_ = queue_.after(delayFor(subtreePeriod), [this] { work_.rebuildTimelines(); });
    else subtreeTimer_.cancel();
}

} // namespace tw::ui
