#pragma once

#include "platform/main_queue.h"
#include "platform/x11/x11_input_focus.h"
#include "shell/notch_drop_target.h"
#include "shell/notch_panel.h"

#include <QPointer>
#include <QRect>
#include <QRegion>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tw {

class AskedAtoms;
class Settings;
class X11Connection;
class X11StackingPlace;

// A notch panel as an override-redirect ARGB window of the dock type (no
// compositor shadow). Clicks pass through everywhere but the active
// rectangle (the X input shape); the window is cut to the notch body (the
// bounding shape), following the body as the content draws it on every
// frame of an animation, so a compositor could only shadow the notch. Without
// a compositor, whose absence would turn transparent pixels black, the cut
// is the body's outline alone; with one, the body's soft edge and its own
// shadow keep their room. Whether a compositor runs is read once and then
// followed through the owner of the `_NET_WM_CM_S<n>` selection (XFixes),
// never asked per shape. An XWayland server is composited by its Wayland
// compositor, which may own no selection (sway) and shows the window's
// whole picture whatever its bounding shape: there the bounding shape is
// the whole panel, so that the panel can clear all it drew.
//
// Nobody keeps an unmanaged window on top: the panel goes on top when it is
// shown, and whenever a top-level window is mapped or restacked (the root's
// substructure notices) it goes back right above the topmost application
// window if it is not there (X11StackingPlace: frames made override-redirect
// count, desktop panels stay above), unless it shows nothing (hidden for a
// fullscreen window). It restacks itself with the server alone, and only
// then: a window manager hears of no restack of a window it does not manage.
// Under XWayland it restacks nothing: the Wayland compositor keeps unmanaged
// windows above the managed ones.
//
// The panel never takes the keyboard by itself. While a text field of its
// content wants the keyboard, or after the user opened the notch for the
// keyboard (`takeKeyboard`), it holds the X input focus, set explicitly
// (no window manager focuses an override-redirect window), and hands it
// back to the window that had it when the field lets go (left, Escape, or
// gone because the notch closed), on Escape and when the notch closes after
// `takeKeyboard`, or when a button goes down outside the body; the window
// manager moving the focus away makes the panel let go too.
//
// The server's own enter and leave notifications on the window (the input
// shape is the active rectangle) are passed on: under XWayland they are
// the only news of a pointer that left for a window that is not an X one.
class X11NotchPanel final : public QWidget, public NotchPanel {
    Q_OBJECT
public:
    // `content` fills the panel and draws the notch.
    X11NotchPanel(Settings& settings, MainQueue& queue, NotchDragHandling& dragHandler, QWidget* content = nullptr);
    ~X11NotchPanel() override;

    void setFrame(const QRectF& frame) override;
    QRectF frame() const override;
    void setActiveRect(const QRectF& rect) override;
    void setBody(const NotchBody& body) override;
    void setHiddenFromCapture(bool) override {}
    void orderFront() override;
    void orderOut() override;
    bool contentTakesPressAt(QPointF point) override;
    void pressOpenedNotch(EventTime time) override;
    void pressedOutsideBody(EventTime time) override;
    void takeKeyboard() override;
    std::optional<QString> movePointer(QPointF global) override;
    void restorePointer() override;
    // Whether the server's last enter or leave on the window put the pointer on it.
    bool pointerOver() const override { return pointerOver_; }
    // The notch closed: whatever holds the keyboard lets go of it.
    void notchClosed() { releaseKeyboard(); }

    QRectF activeRect() const { return activeRect_; }
    // None without a connection either.
    ShapesAt serverShapesAt(const QPointF& point) const override;
    // Read from the server on Qt's connection.
    WindowFacts windowFacts() const override;
    // True when a compositing manager runs on the panel's X screen (asks
    // the server).
    static bool compositorRunning();
    // The atoms a panel asks for as it is made: the compositor's selection
    // and the keyboard's time marker.
    static std::vector<QByteArray> atomNames();
    // Told when a text field of the content takes (true) or lets go of the keyboard.
    std::function<void(bool)> onKeyboardHeld;
    // Escape with the keyboard on the notch's controls: close the notch.
    std::function<void()> onCloseRequested;
    bool holdsKeyboard() const { return focus_.isHeld(); }
    // From the selection owner.
    bool followsCompositor() const override { return compositor_; }
    // The parts of `region` inside `bounds` (device pixels), each small
    // enough for an X rectangle, whatever sizes the region was made from.
    static std::vector<QRect> shapeRects(const QRegion& region, const QRect& bounds);

protected:
    void changeEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void applyShapes();
    void applyBounding();
    void describeToCompositors();
    void watchCompositor();
    void watchStacking();
    // Restacks the panel where it belongs, if it is not there.
    void raiseIfCovered();
    // Above every window, or right above `sibling`.
    void restackAbove(uint32_t sibling = 0);
    void keyboardWanted(bool wanted);
    // Lets the field go and gives the focus back; `press` is the time of a
    // button press outside the body that made it.
    void releaseKeyboard(std::optional<EventTime> press = {});
    void watchCrossings();
    // Learns the server's time of taking the keyboard (asynchronously).
    void markTakeTime();
    static constexpr const char* takeMarker = "_TARNWICK_KEYBOARD_TAKEN";
    void noticePointerAlreadyOver();
    void tellCrossing(bool entered);
    uint32_t windowUnderPointer() const;
    bool ownsWindowUnderPointer() const;

    MainQueue& queue_;
    NotchDropTarget dropTarget_;
    QPointer<QWidget> content_;
    QRectF activeRect_;
    NotchBody body_;
    // The body as the content draws it, when the content says.
    std::optional<NotchBody> drawn_;
    bool compositor_ = true;
    bool alwaysComposited_ = false;
    bool watching_ = false;
    std::vector<unsigned> bounding_; // the last bounding shape sent, as x, y, w, h
    bool boundingSent_ = false;
    bool described_ = false;
    // Asked for when the panel is made, read when it is first shown.
    std::unique_ptr<AskedAtoms> dockAtoms_;
    bool registered_ = false;
    // Our own connection tells us when a compositing manager comes or goes.
    std::shared_ptr<X11Connection> watch_;
    int watchHandler_ = -1;
    int stackingHandler_ = -1;
    std::unique_ptr<X11StackingPlace> stackingPlace_;
    bool restackPending_ = false;
    int crossingHandler_ = -1;
    bool pointerOver_ = false;
    // An enter heard, its pointer not yet seen moving inside.
    bool awaitingMotion_ = false;
    X11InputFocus focus_;
    // When the keyboard was taken for the notch, by the server's clock;
    // unknown while the server's answer is on its way.
    std::optional<EventTime> takenAt_;
    bool awaitingTakeTime_ = false;
    // Where `movePointer` found the pointer first, in root coordinates.
    std::optional<QPoint> pointerHome_;
    // The turns posted for a burst of notices go with the panel.
    Lifetime lifetime_;
};

// Makes X11 panels. `makeContent` builds the widget that draws a notch
// (the start-up gives the content widget its closed and open views and the
// sources it follows); by default a bare NotchContentWidget.
class X11NotchPanelFactory final : public NotchPanelFactory {
public:
    using ContentMaker = std::function<QWidget*(NotchViewModel&)>;
    X11NotchPanelFactory(Settings& settings, MainQueue& queue, ContentMaker makeContent = {})
        : settings_(settings), queue_(queue), makeContent_(std::move(makeContent)) {}
    std::unique_ptr<NotchPanel> makePanel(NotchViewModel& viewModel, NotchDragHandling& dragHandler) override;

private:
    Settings& settings_;
    MainQueue& queue_;
    ContentMaker makeContent_;
};

} // namespace tw
