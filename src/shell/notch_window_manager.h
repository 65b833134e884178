#pragma once

#include "notch/view_model_directory.h"
#include "platform/main_queue.h"
#include "platform/notification_center.h"
#include "shell/notch_window_controller.h"

#include <QObject>
#include <QPointF>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tw {

class MouseTracker;
class NotchPanelFactory;
class NotchViewModel;
class Screens;
class Settings;
struct ScreenInfo;

// The single owner of the notch windows: picks the screens, rebuilds when
// screens or geometry settings change or the pointer moves to another screen,
// and turns the tracker's pointer events into hover, open and close.
//
// Start-up builds it once from the shared services and calls start():
//     NotchWindowManager manager({settings, notifications, queue, screens, tracker,
//                                 panelFactory, makeViewModel, shelfDrop});
//     manager.start();
class NotchWindowManager : public QObject, public ViewModelDirectory {
    Q_OBJECT
public:
    static constexpr Seconds screenChangeDelay = 0.3;
    static constexpr Seconds geometryChangeDelay = 0.12;
    static constexpr Seconds gesturePause = 0.4;

    // A view model for a screen; none means no screen at all.
    using ViewModelMaker = std::function<std::unique_ptr<NotchViewModel>(const ScreenInfo* screen)>;

    struct Dependencies {
        Settings& settings;
        NotificationCenter& notifications;
        MainQueue& queue;
        Screens& screens;
        MouseTracker& mouseTracker;
        NotchPanelFactory& panels;
        ViewModelMaker makeViewModel;
        // The shelf's intake; without it drops are refused.
        ShelfDrop shelfDrop;
    };

    explicit NotchWindowManager(Dependencies dependencies);
    ~NotchWindowManager() override;

    void start();
    void rebuild();

    std::vector<NotchViewModel*> viewModels() const override;
    NotchViewModel* activeViewModel() const override;
    const std::vector<std::unique_ptr<NotchWindowController>>& controllers() const { return controllers_; }

    void handleMove(QPointF p);
    void handleClick(QPointF p, EventTime time);
    void handlePress(QPointF p, EventTime time);
    void handleScroll(QPointF p, double delta);
    void handleDragState(bool dragging);

private:
    NotchWindowController* controllerAt(QPointF p) const;
    // The notch of the screen under the pointer, else the first.
    NotchWindowController* activeController() const;
    // Where the screens say the pointer is, else where it last moved to.
    std::optional<QPointF> pointerLocation() const;

    Dependencies deps_;
    std::optional<QPointF> lastMove_;
    std::vector<std::unique_ptr<NotchWindowController>> controllers_;
    double gestureAccumulator_ = 0;
    Seconds lastGestureReset_;
    Debouncer screensDebounce_;
    Debouncer geometryDebounce_;
    std::vector<NotificationCenter::Subscription> subscriptions_;
    std::vector<QMetaObject::Connection> connections_;
};

} // namespace tw
