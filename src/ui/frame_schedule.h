#pragma once

#include "platform/main_queue.h"
#include "ui/element.h"

#include <QHash>
#include <QStringList>

#include <functional>

namespace tw::ui {

// When a view host works without being asked: a frame while something
// moves or fades out, a rebuild at the start of each period of a timeline,
// a rebuild of a timeline view's subtree, a repaint of the custom paints
// that draw from the time. No timer at all when nothing does.
class FrameSchedule {
public:
    // What runs when each is due.
    struct Work {
        std::function<void()> frame;            // the next frame
        std::function<void()> rebuild;          // a timeline's period began
        std::function<void()> rebuildTimelines; // a timeline view's period began
        std::function<void()> repaintTimelines; // the period of `periodicPaints()`
    };

    FrameSchedule(MainQueue& queue, Work work);

    // Reads the timelines of the tree (`index`) and arms what they need;
    // `moving`: some presented value is on its way. A frame already due
    // stays due as it was.
    void plan(const QHash<QString, Element*>& index, bool moving);
    // A frame begins now: the next keeps to its beat from here.
    void frameBegan();

    bool framePending() const { return frame_.isPending(); }
    // A timeline view rebuilds every frame.
    bool perFrameTimelines() const { return perFrameTimelines_; }
    // Custom paints that draw from the time: every frame, or every period
    // of their own, without a rebuild.
    const QStringList& perFramePaints() const { return perFramePaints_; }
    const QStringList& periodicPaints() const { return periodicPaints_; }

    // Whether what the host presented last was still moving: a frame that
    // finds the motion over has its last step to show then.
    bool presentedMotion() const { return presentedMotion_; }
    void setPresentedMotion(bool moving) { presentedMotion_ = moving; }

private:
    void scheduleRepaints();

    MainQueue& queue_;
    Work work_;
    TimerToken frame_, timeline_, subtreeTimer_, repaint_;
    bool perFrameTimelines_ = false;
    QStringList perFramePaints_, periodicPaints_;
    Seconds repaintPeriod_ = 0;
    bool presentedMotion_ = false;
    Seconds frameStarted_ = -1; // when the last frame began
};

} // namespace tw::ui
