#pragma once

#include "platform/lifetime.h"
#include "ui/cache_release.h"
#include "ui/control_focus.h"
#include "ui/damage_tracker.h"
#include "ui/element.h"
#include "ui/field_editor.h"
#include "ui/frame_schedule.h"
#include "ui/pointer_gesture.h"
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
    // Device pixels a point on the screen the view shows on.
    double devicePixelRatio() const;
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
    // The device pixels a point where the view shows (views that move by
    // whole pixels repaint as often as a pixel changes); 1 until told.
    double devicePixelRatio() const { return devicePixelRatio_; }
    void setDevicePixelRatio(double ratio);

    // Rebuilds now if anything asked for it.
    void flush();
    // Rebuilds now (inside a handler: once the handler has returned).
    void rebuild();
    // Runs `change`, then rebuilds with its changes animated by `curve`;
    // called from a handler, the rebuild runs once the handler returned:
    //   .onTap([host = &ctx.host()] { host->withAnimation(spring, [&] { open = true; }); })
    void withAnimation(const Animation& curve, const std::function<void()>& change);
    // Rebuilds soon; that rebuild's changes animate with `curve` unless a
    // binding in the tree says otherwise.
    void animateNextRebuild(const Animation& curve);

    // Draws the tree as last built; with an `area` (view coordinates) only
    // what falls in it. It never rebuilds: a paint must not announce changes,
    // or a host would be asked to paint again while it paints.
    void render(QPainter& painter, const QRectF& area = {});
    // Rebuilds what is due, then draws the whole view into an image.
    QImage renderImage(double devicePixelRatio = 1.0);

    // Pointer input in logical coordinates of the view.
    void pointerMoved(QPointF point);
    // A press in a text field places the caret; with Shift it extends the
    // selection, and moving while pressed selects up to the pointer.
    void pointerPressed(QPointF point, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void pointerReleased(QPointF point);
    void pointerLeft();
    // Wheel or touchpad: moves the innermost scroll view under the point.
    void pointerScrolled(QPointF point, QPointF delta);
    QString toolTipAt(QPointF point);
    // The context menu of the innermost node under the point that has one.
    std::vector<MenuItem> contextMenuAt(QPointF point);
    // The menu the keyboard opens (the Menu key, Shift+F10): the focused
    // control's, or that of the nearest node around it with one; `frame`
    // gets where the control shows. Empty without a focused control.
    std::vector<MenuItem> focusedControlMenu(QRectF* frame = nullptr) const;
    // Keys go to the text field that has the keyboard: Left/Right/Home/End
    // move the caret (with Shift: the selection; with Ctrl: by word),
    // Backspace/Delete remove, Ctrl+A/C/X/V select all, copy, cut, paste
    // (Shift+Insert pastes too), Return submits, Escape lets go of the field.
    // Otherwise they move among the controls: Tab and Shift+Tab to the next
    // and previous (wrapping), Left/Right between page tabs, Space or Return
    // act on the focused control (a text field starts editing), Escape asks
    // for the view to close (`closeRequested`). False when nothing took the key.
    bool keyPressed(int key, const QString& text) { return keyPressed(key, Qt::NoModifier, text); }
    bool keyPressed(int key, Qt::KeyboardModifiers modifiers, const QString& text);
    // Input method text for the focused field: `commit` replaces the
    // selection (or `replaceLength` characters from `replaceFrom` relative
    // to the caret), `preedit` shows at the caret until committed.
    bool inputMethod(const QString& commit, const QString& preedit, int replaceFrom = 0, int replaceLength = 0);
    // What an input method asks about the focused field (Qt::ImEnabled,
    // ImCursorRectangle, ImSurroundingText, ImCursorPosition, ImAnchorPosition).
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const;
    bool hasFocusedField() const { return editor_.editing(); }
    // Gives the keyboard to the text field tagged `tag` (on the next
    // rebuild if it is not built yet); an empty tag takes it away.
    void focusField(const QString& tag);
    // The focused field's caret and selection anchor (indices into its text).
    int caretPosition() const { return editor_.caret(); }
    int anchorPosition() const { return editor_.anchor(); }
    // A drag started by a drag source: its preview, and telling the view
    // how it ended (Qt::IgnoreAction: nobody took it).
    QImage dragPreview() const { return pointer_.dragPreview(); }
    void finishDrag(Qt::DropAction action);
    // The control the keyboard acts on (its identity); empty when none.
    // Kept across rebuilds by identity; when it goes, the next control
    // after it (or else the one before) takes the focus.
    QString focusedControl() const { return focus_.control(); }
    // The window took the keyboard for the whole view (the user asked to
    // use it from the keyboard): the focus goes to the current page's tab
    // (the selected page tab) or else the first control, with its ring.
    void beginKeyboardNavigation();
    // The window gave the keyboard back: no control has the focus.
    void endKeyboardNavigation();
    bool navigatesByKeyboard() const { return focus_.navigating(); }
    // The focus ring shows around the focused control while the focus came
    // from the keyboard; a press of the pointer hides it.
    bool showsFocusRing() const { return focus_.showsRing(); }
    // Acts on a control as a click on it would (a button, a tap); false
    // when there is nothing to act on or the control is disabled.
    bool activate(const QString& identity);

    // Moves the scroll view around the node tagged `tag` so that the node
    // starts at the view's leading (or top) edge, on the next rebuild.
    void scrollTo(const QString& tag);

    Element* root();
    // How many times a tree was built (whole or a timeline's part): what
    // was read of the built tree is current while this stays.
    quint64 treeBuilds() const { return treeBuilds_; }
    // The tree as built, without rebuilding first (for hosts that read the
    // presented picture while it is being announced).
    Element* builtRoot() const { return root_.get(); }
    Element* find(const QString& identity);
    const Presentation& presentation() const { return presentation_; }
    // Brings presented values to the queue's current time (for queries).
    void syncTime() { presentation_.setTime(queue_.clock().monotonic()); }
    std::vector<Element*> hitPathAt(QPointF point);
    bool isAnimating() const { return schedule_.framePending(); }
    // True while needsDisplayIn() tells of a repaint the clock alone asked
    // for (a timeline of custom paints, nothing rebuilt, no rebuild due): a
    // host on screen may paint it at once instead of waiting for another
    // turn of events, unless it is painting already.
    bool isTimelineRepaint() const { return timelineRepaint_; }
    // Rebuilds what is due and brings every animation to its end at once,
    // exits included: for pictures taken on a clock that stands still.
    void finishAnimations();

    QVariant state(const QString& key, const QVariant& fallback) const { return state_.value(key, fallback); }
    void setState(const QString& key, const QVariant& value);

public slots:
    // Rebuilds on the next turn of the main queue (coalesced). Connect every
    // observed change to this.
    void setNeedsRebuild();

signals:
    // The picture changed: repaint.
    void needsDisplay();
    // Only this part of the picture (view coordinates) changed.
    void needsDisplayIn(const QRectF& area);
    // A picture was made for the current time (after a rebuild or a frame):
    // for hosts that follow presented values, e.g. a window shape.
    void presented();
    // A text field took the keyboard (true) or let go of it: the host
    // should take (or give back) the keyboard focus of its window.
    void keyboardFocusWanted(bool wanted);
    // A drag source was dragged out: the receiver runs the drag and owns `data`.
    void dragRequested(QMimeData* data);
    // The keyboard moved to another control (its identity; empty: none).
    void focusedControlChanged(const QString& identity);
    // Escape with no text field editing: the view asks its host to close it.
    void closeRequested();

private:
    // Marks a call into view code (a handler). Rebuilds asked for meanwhile
    // wait until the outermost scope ends, then run once; elements stay
    // alive for the whole call.
    class HandlerScope {
    public:
        explicit HandlerScope(ViewHost& host);
        ~HandlerScope();
        HandlerScope(const HandlerScope&) = delete;
        HandlerScope& operator=(const HandlerScope&) = delete;
        // False once a handler destroyed the host: touch nothing then.
        bool alive() const { return watch_.alive(); }

    private:
        ViewHost& host_;
        Lifetime::Watch watch_;
    };

    // Rebuilding (reconciler.cpp).
    std::unique_ptr<Element> build(const Node& node, Element* parent, int slot, QColor foreground,
                                   std::optional<Animation> curve);
    // The steps of a rebuild, in order.
    struct TreeChange;
    void buildTree(const Node& tree, bool timelinesOnly);
    void indexOldTree(TreeChange& change);
    void keepLeavingChildren(TreeChange& change);
    void startAppearing(TreeChange& change);
    void dropGoneViewStates(const QSet<QString>& freshIds);
    void layOut(const std::vector<Element*>& fresh);
    // Queues the size and frame changes to report.
    void setTargetsAndReportGeometry(TreeChange& change);
    void forgetGoneElements(const std::vector<Element*>& fresh);
    void rebuildTimelines();
    void setTargets(Element& e);
    void reindex();
    // The text field being edited (view_host_input.cpp).
    void setFocusedField(const QString& identity);
    // Tells the field what an edit did to it; whether it took the key.
    bool applyEdit(const Node& field, const FieldEditor::Edit& edit);
    void startDrag(const Node& node);
    // Keyboard focus among the controls (view_host_keyboard.cpp).
    void setFocusedControl(const QString& identity, bool fromKeyboard);
    bool navigationKeyPressed(int key, Qt::KeyboardModifiers modifiers);
    // Scrolls the scroll view around the focused control to show it.
    void revealFocusedControl();
    // Repaints where the ring was and where it is now.
    void repaintFocusRing();
    // Frames and timelines (view_host_frames.cpp).
    // Finds what changed on the picture and asks for its repaint.
    void announceChanges();
    void onFrame();
    // Something moves or fades out at the presentation's time.
    bool inMotion() const;
    void dropFinishedExits();
    void scheduleFrames();
    void repaintTimelines();
    // Repaints the areas of custom paints that draw from the time.
    void repaint(const QStringList& paints);
    void updateHover();

    MainQueue& queue_;
    ViewFn view_;
    QSizeF size_;
    double devicePixelRatio_ = 1;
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
    int handling_ = 0;
    Lifetime lifetime_;
    FrameSchedule schedule_;
    FrameCacheRelease cacheRelease_{queue_};
    Node tree_; // the last tree the view function gave
    quint64 treeBuilds_ = 0;
    bool timelineRepaint_ = false;
    QHash<QString, ViewState> viewStates_;
    DamageTracker damage_{presentation_};
    FieldEditor editor_;
    ControlFocus focus_;

    PointerGesture pointer_;
    QHash<QString, double> scrollOffsets_;
    QString scrollTarget_;
};

} // namespace tw::ui
