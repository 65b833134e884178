#pragma once

#include "ui/element.h"
#include "ui/presentation.h"
#include "ui/text_measurer.h"

#include <QHash>
#include <QImage>
#include <QObject>
#include <QSet>

#include <memory>

class QPainter;

namespace tw::ui {

class ViewHost;

// What a view function gets while it builds: the time, and state local to
// the view (hover flags, inputs) kept across rebuilds. Handlers that outlive
// the build keep a copy of it, never a reference.
class BuildContext {
public:
    explicit BuildContext(ViewHost& host) : host_(host) {}
    ViewHost& host() const { return host_; }
    Seconds now() const;       // wall time
    Seconds monotonic() const;
    QVariant state(const QString& key, const QVariant& fallback = {}) const;
    // Stores and rebuilds (soon).
    void setState(const QString& key, const QVariant& value) const;
    void scrollTo(const QString& tag) const;

private:
    ViewHost& host_;
};

// Builds a view for a size, keeps its tree current across rebuilds (identity,
// appear/disappear, exit transitions, animations), draws it and routes
// pointer input to it. Frames are requested from the main queue only while
// something moves or a timeline is due.
class ViewHost : public QObject {
    Q_OBJECT
public:
    using ViewFn = std::function<Node(BuildContext&)>;

    ViewHost(MainQueue& queue, ViewFn view, QSizeF size, std::shared_ptr<TextMeasurer> measurer = {});
    ~ViewHost() override;

    MainQueue& queue() const { return queue_; }
    QSizeF size() const { return size_; }
    void setSize(QSizeF size);

    // Rebuilds now if anything asked for it.
    void flush();
    // Rebuilds now; changes of this rebuild animate with `curve`.
    void rebuild();
    void withAnimation(const Animation& curve, const std::function<void()>& change);
    // Rebuilds soon; that rebuild's changes animate with `curve` unless a
    // binding in the tree says otherwise.
    void animateNextRebuild(const Animation& curve);

    void render(QPainter& painter);
    QImage renderImage(double devicePixelRatio = 1.0);

    // Pointer input in logical coordinates of the view.
    void pointerMoved(QPointF point);
    void pointerPressed(QPointF point);
    void pointerReleased(QPointF point);
    void pointerLeft();
    // Wheel or touchpad: moves the innermost scroll view under the point.
    void pointerScrolled(QPointF point, QPointF delta);
    QString toolTipAt(QPointF point);
    // The context menu of the innermost node under the point that has one.
    std::vector<MenuItem> contextMenuAt(QPointF point);
    // Keys go to the text field that has the keyboard; false when none does.
    bool keyPressed(int key, const QString& text);
    bool hasFocusedField() const { return !focusedField_.isEmpty(); }
    // Moves the scroll view around the node tagged `tag` so that the node
    // starts at the view's leading (or top) edge, on the next rebuild.
    void scrollTo(const QString& tag);

    Element* root();
    Element* find(const QString& identity);
    const Presentation& presentation() const { return presentation_; }
    // Brings presented values to the queue's current time (for queries).
    void syncTime() { presentation_.setTime(queue_.clock().monotonic()); }
    std::vector<Element*> hitPathAt(QPointF point);
    bool isAnimating() const { return frame_.isPending(); }

    QVariant state(const QString& key, const QVariant& fallback) const { return state_.value(key, fallback); }
    void setState(const QString& key, const QVariant& value);

public slots:
    // Rebuilds on the next turn of the main queue (coalesced). Connect every
    // observed change to this.
    void setNeedsRebuild();

signals:
    // The picture changed: repaint.
    void needsDisplay();
    // A drag source was dragged out: the receiver runs the drag and owns `data`.
    void dragRequested(QMimeData* data);

private:
    std::unique_ptr<Element> build(const Node& node, Element* parent, int slot, QColor foreground,
                                   std::optional<Animation> curve);
    void setTargets(Element& e);
    void reindex();
    void onFrame();
    void dropFinishedExits();
    void scheduleFrames();
    void updateHover();

    MainQueue& queue_;
    ViewFn view_;
    QSizeF size_;
    std::shared_ptr<TextMeasurer> measurer_;
    std::unique_ptr<Element> root_;
    QHash<QString, Element*> index_;
    Presentation presentation_;
    QHash<QString, QVariant> bindings_;
    QHash<QString, QVariant> state_;
    QHash<QString, QSizeF> sizes_;
    QHash<QString, QRectF> frames_;
    std::optional<Animation> transaction_;
    bool dirty_ = true;
    bool posted_ = false;
    bool building_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    TimerToken frame_, timeline_;

    QPointF pointer_;
    bool pointerInside_ = false;
    QStringList hovered_;
    QString captured_;
    QPointF pressPoint_;
    bool dragging_ = false;
    QString focusedField_;
    QHash<QString, double> scrollOffsets_;
    QString scrollTarget_;
};

} // namespace tw::ui
