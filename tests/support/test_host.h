#pragma once

#include "ui/view_host.h"

#include <QImage>
#include <QMimeData>
#include <QStringList>

namespace tw::ui {

// Drives a view in tests: builds it for a size on a manual main queue,
// answers what a user would see and feeds pointer input.
class TestHost {
public:
    // `queue` is a manual main queue (anything with `advance(seconds)`).
    template <typename Queue>
    TestHost(Queue& queue, ViewHost::ViewFn view, QSizeF size,
             std::shared_ptr<TextMeasurer> measurer = std::make_shared<FixedTextMeasurer>())
        : host_(queue, std::move(view), size, std::move(measurer)),
          advance_([&queue](Seconds dt) { queue.advance(dt); }) {
        QObject::connect(&host_, &ViewHost::dragRequested, [this](QMimeData* data) { drags_.emplace_back(data); });
        host_.rebuild();
    }

    ViewHost& host() { return host_; }

    // Queries (rebuild first if anything changed).
    Element* find(const QString& tag);
    std::vector<Element*> findAll(const QString& tag);
    std::vector<Element*> findKind(NodeKind kind);
    bool exists(const QString& tag) { return find(tag) != nullptr; }
    // Presented frame in view coordinates, with the transforms above it.
    QRectF frame(const QString& tag);
    QRectF frame(const Element& e);
    // Effective opacity: the product of every opacity from the root down.
    double opacity(const QString& tag);
    double opacity(const Element& e);
    bool isExiting(const Element& e) const;
    // Whether a press at the node's centre reaches it.
    bool isHittable(const QString& tag);
    // The texts and symbol names drawn, in drawing order (leaving nodes too).
    QStringList texts();
    QStringList symbols();
    QString toolTip(const QString& tag);

    // Input.
    void hover(QPointF point) { host_.pointerMoved(point); }
    void hoverOver(const QString& tag) { hover(frame(tag).center()); }
    void leave() { host_.pointerLeft(); }
    void press(QPointF point) { host_.pointerPressed(point); }
    void move(QPointF point) { host_.pointerMoved(point); }
    void release(QPointF point) { host_.pointerReleased(point); }
    void click(QPointF point);
    void clickOn(const QString& tag) { click(frame(tag).center()); }
    void scroll(QPointF point, QPointF delta) { host_.pointerScrolled(point, delta); }
    void type(const QString& text) {
        host_.keyPressed(0, text);
        host_.flush();
    }
    void pressKey(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        host_.keyPressed(key, modifiers, {});
        host_.flush();
    }
    // Input method text for the focused field (see ViewHost::inputMethod).
    void inputMethod(const QString& commit, const QString& preedit = {}) {
        host_.inputMethod(commit, preedit);
        host_.flush();
    }
    void doubleClick(QPointF point) {
        click(point);
        click(point);
    }
    // Ends the oldest drag still running the way a drop target answered.
    void endDrag(Qt::DropAction action) {
        host_.finishDrag(action);
        host_.flush();
    }
    // The context menu's titles ("-" for a divider) and choosing one.
    QStringList contextMenu(const QString& tag);
    bool chooseMenuItem(const QString& tag, const QString& title);
    // Data handed over by drag sources, oldest first.
    std::vector<std::unique_ptr<QMimeData>>& drags() { return drags_; }

    // Time: runs the main queue (frames, timers, posted rebuilds).
    void advance(Seconds dt) {
        advance_(dt);
        host_.flush();
        host_.syncTime();
    }
    QImage render(double devicePixelRatio = 1.0) { return host_.renderImage(devicePixelRatio); }

private:
    ViewHost host_;
    std::function<void(Seconds)> advance_;
    std::vector<std::unique_ptr<QMimeData>> drags_;
};

} // namespace tw::ui
