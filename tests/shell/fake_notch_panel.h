#pragma once

#include "shell/notch_drop_target.h"
#include "shell/notch_panel.h"

#include <deque>
#include <functional>
#include <vector>

namespace tw::test {

// A panel that only remembers what it was told; its drop target is real.
class FakeNotchPanel final : public NotchPanel {
public:
    FakeNotchPanel(Settings& settings, NotchDragHandling& handler, NotchViewModel& viewModel)
        : dropTarget(settings, &handler), viewModel(&viewModel) {}
    void setFrame(const QRectF& f) override { frameRect = f; }
    QRectF frame() const override { return frameRect; }
    void setActiveRect(const QRectF& r) override { activeRect = r; }
    void setBody(const NotchBody& b) override { body = b; }
    void setHiddenFromCapture(bool h) override { hiddenFromCapture = h; }
    void orderFront() override { visible = true; }
    void orderOut() override {
        visible = false;
        orderedOut = true;
        if (onOrderOut) onOrderOut();
        dropTarget.setHandler(nullptr);
    }
    bool contentTakesPressAt(QPointF point) override { return takesPress && takesPress(point); }
    void pressOpenedNotch(EventTime time) override { openingPresses.push_back(time); }
    void pressedOutsideBody(EventTime time) override { pressesOutside.push_back(time); }
    void takeKeyboard() override { ++keyboardTakes; }
    // No window system moves a pointer here.
    std::optional<QString> movePointer(QPointF) override { return QStringLiteral("no pointer to move"); }
    void restorePointer() override {}
    bool pointerOver() const override { return over; }
    // Nor a window system that holds a window.
    WindowFacts windowFacts() const override { return {}; }
    ShapesAt serverShapesAt(const QPointF&) const override { return {}; }
    bool followsCompositor() const override { return true; }
    // What the window system would say when the pointer crosses the active rectangle.
    void cross(bool entered) {
        over = entered;
        if (onPointerCrossing) onPointerCrossing(entered);
    }

    NotchDropTarget dropTarget;
    NotchViewModel* viewModel;
    QRectF frameRect, activeRect;
    NotchBody body;
    bool hiddenFromCapture = false, visible = false, orderedOut = false, over = false;
    std::function<void()> onOrderOut;
    // Where the content acts on a press itself; nowhere by default.
    std::function<bool(QPointF)> takesPress;
    std::vector<EventTime> openingPresses;
    std::vector<EventTime> pressesOutside;
    int keyboardTakes = 0;
};

class FakeNotchPanelFactory final : public NotchPanelFactory {
public:
    explicit FakeNotchPanelFactory(Settings& settings) : settings_(settings) {}
    std::unique_ptr<NotchPanel> makePanel(NotchViewModel& viewModel, NotchDragHandling& handler) override {
        auto panel = std::make_unique<FakeNotchPanel>(settings_, handler, viewModel);
        const size_t index = made.size();
        orderedOut_.push_back(false);
        panel->onOrderOut = [this, index] { orderedOut_[index] = true; };
        made.push_back(panel.get());
        return panel;
    }
    // Whether the index-th panel made was ordered out; also for panels that
    // were released since.
    bool wasOrderedOut(size_t index) const { return index < orderedOut_.size() && orderedOut_[index]; }
    // Every panel made so far, also those since released: do not touch
    // released ones.
    std::vector<FakeNotchPanel*> made;

private:
    Settings& settings_;
    std::deque<bool> orderedOut_;
};

} // namespace tw::test
