#pragma once

#include "platform/notification_center.h"
#include "platform/screens.h"
#include "shell/notch_drag_handling.h"
#include "shell/notch_panel.h"

#include <QObject>
#include <QRectF>
#include <functional>
#include <memory>

namespace tw {

class MouseTracker;
class NotchViewModel;
class Settings;
struct ClipboardSnapshot;

// Takes dropped content into the shelf; true when something was kept.
using ShelfDrop = std::function<bool(const ClipboardSnapshot&)>;

// One screen's notch: its view model and its panel, kept in step.
class NotchWindowController : public QObject, public NotchDragHandling {
    Q_OBJECT
public:
    static constexpr double dragCatchHeight = 130;
    static constexpr double hoverExtension = 12;

    struct Services {
        Settings& settings;
        MouseTracker& mouseTracker;
        NotchPanelFactory& panels;
        ShelfDrop shelfDrop;
    };

    // Places the panel at the top centre of `screen` and shows it.
    NotchWindowController(const ScreenInfo& screen, std::unique_ptr<NotchViewModel> viewModel, Services services);
    ~NotchWindowController() override;

    NotchViewModel& viewModel() const { return *viewModel_; }
    NotchPanel& panel() const { return *panel_; }

    // The part of the panel that takes the pointer, in panel coordinates.
    static QRectF liveRect(const NotchViewModel& viewModel, const Settings& settings);
    static QRectF liveRect(QSizeF contentSize, bool collapsed, bool dragDetectorTargeting, bool extendHoverArea);
    // The live rectangle on the desktop.
    QRectF hoverRect() const;
    // Whether the pointer, reported at `p`, is over the live rectangle. Once
    // the panel saw it leave, a report at the point it left from does not
    // count until the panel sees it enter: XWayland keeps answering that
    // point while the pointer is over a window that is not an X window.
    bool hovers(QPointF p);
    // Centred on the screen, hanging from the bottom edge of the desktop's
    // top panel (the top of its visible frame), else, or while a fullscreen
    // window lies over that panel, at the screen's top.
    static QRectF panelFrame(const ScreenInfo& screen, bool underFullscreen = false);

    // Moves the panel onto `screen` again and re-reads the capture setting.
    void place(const ScreenInfo& screen);
    // Hides the panel for good; the controller is released next.
    void retire();

    void dragDidEnter() override;
    bool dragDidDrop(const ClipboardSnapshot& content) override;
    void dragDidEnd() override;

private:
    void updatePanel();
    void pointerCrossed(bool entered);

    std::unique_ptr<NotchViewModel> viewModel_;
    Services services_;
    std::unique_ptr<NotchPanel> panel_;
    // Where the panel was last placed, and whether a fullscreen window lay over the screen then.
    ScreenInfo screen_;
    bool placedUnderFullscreen_ = false;
    bool pointerLeft_ = false;
    QPointF leftFrom_;
    NotificationCenter::Subscription settingsWatch_;
};

} // namespace tw
