#pragma once

#include "notch/notch_types.h"
#include "platform/pointer_events.h"

#include <QRectF>
#include <QSizeF>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace tw {

class NotchDragHandling;
class NotchViewModel;

// The visible notch inside a panel, in panel coordinates, for windows that
// must cut themselves to it.
struct NotchBody {
    QRectF rect;
    double topRadius = 0;
    double bottomRadius = 0;
    // How far the body's own shadow reaches past its sides and bottom.
    double shadowRoom = 0;
    bool operator==(const NotchBody&) const = default;
};

// One notch window: borderless, above everything, never focused, letting
// clicks through outside its active rectangle. Coordinates are logical
// points; the frame is in desktop coordinates, the rest in the panel's own.
class NotchPanel {
public:
    static constexpr QSizeF windowSize = notchPanelSize;

    virtual ~NotchPanel() = default;
    virtual void setFrame(const QRectF& frame) = 0;
    virtual QRectF frame() const = 0;
    // The only part of the panel that takes the pointer; empty for none.
    virtual void setActiveRect(const QRectF& rect) = 0;
    virtual void setBody(const NotchBody& body) = 0;
    // Keeps the panel out of screen captures where the system can.
    virtual void setHiddenFromCapture(bool hidden) = 0;
    virtual void orderFront() = 0;
    // Hides the panel and lets go of its content.
    virtual void orderOut() = 0;

    // Whether a press at `point` lands on a part of the content that acts on
    // a click by itself (a widget of the collapsed notch), not on the body.
    virtual bool contentTakesPressAt(QPointF point) = 0;
    // The notch opened on the press made at `time`. That press and its
    // release belong to the body under it: should they reach the panel only
    // now, they go to nothing of what the open notch shows there.
    virtual void pressOpenedNotch(EventTime time) = 0;
    // A button went down outside the notch's body at `time`: a text field
    // of the content that holds the keyboard lets go of it, and the focus
    // goes back to the window that had it.
    virtual void pressedOutsideBody(EventTime time) = 0;
    // The user opened the notch to use it from the keyboard (the tray's
    // "Open Notch"): the panel takes the input focus and the content's
    // keyboard starts on the current tab's chip. The focus goes back to the
    // window that had it on Escape (which closes the notch too), when the
    // notch closes and on a press outside the body.
    virtual void takeKeyboard() = 0;

    // Moves the pointer to `global` (desktop coordinates) the way the window
    // system moves a user's, so that the panel hears of it as of a mouse (the
    // self test's hover). Empty once asked for, else why it cannot be; where
    // it lands is then told as any pointer's is. The first move notes where
    // the pointer was, and `restorePointer` puts it back there.
    virtual std::optional<QString> movePointer(QPointF global) = 0;
    virtual void restorePointer() = 0;
    // Whether the window system's last crossing put the pointer on the panel.
    virtual bool pointerOver() const = 0;

    // What the window system holds of the panel's window, which the self
    // test reads; all false where it holds none.
    struct WindowFacts {
        // Placed and stacked by no window manager.
        bool unmanaged = false;
        bool viewable = false;
        // No shown top-level window that overlaps it is stacked above it.
        bool uncovered = false;
        // Announced to drag sources as a place to drop on.
        bool announcedForDrops = false;
        // The window itself takes drops.
        bool acceptsDrops = false;
    };
    virtual WindowFacts windowFacts() const = 0;
    // Which of the window's shapes, as the window system holds them now,
    // contain `point` (logical, window coordinates). It gives the pointer
    // there to this window only when both do. None while the panel is not shown.
    struct ShapesAt {
        bool bounding = false, input = false;
        bool takesInput() const { return bounding && input; }
    };
    virtual ShapesAt serverShapesAt(const QPointF& point) const = 0;
    // What the panel last learnt of whether a compositing manager runs.
    virtual bool followsCompositor() const = 0;

    // Told when the window system sees the pointer come onto (true) or
    // leave (false) the active rectangle.
    std::function<void(bool entered)> onPointerCrossing;
};

class NotchPanelFactory {
public:
    virtual ~NotchPanelFactory() = default;
    // The panel shows `viewModel`'s notch and reports drops to `dragHandler`;
    // both outlive it.
    virtual std::unique_ptr<NotchPanel> makePanel(NotchViewModel& viewModel, NotchDragHandling& dragHandler) = 0;
};

} // namespace tw
