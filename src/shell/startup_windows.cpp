/*
 * Assembles the notch windows and the tray item from the services in parts_. windowManager() does
 * its work once, in a fixed order: screens, pointer tracking, feeds, readouts and the shelf pane
 * come first, because contentServices() and the window manager dereference them. The content
 * factory, the view models and the game pages are callbacks that run later and reach back into the
 * same parts. makeStatusBar() is independent of that chain and reads its live values through
 * callbacks.
 */
#include "agenda/calendar_manager.h"
#include "agenda/focus_manager.h"
#include "core/settings.h"
#include "feeds/reporting_workspace.h"
#include "game/breakout_game.h"
#include "game/game_view.h"
#include "media/music_manager.h"
#include "monitors/battery_manager.h"
#include "notch/fullscreen_media_detector.h"
#include "notch/notch_view_model.h"
#include "platform/clipboard.h"
#include "platform/dbus/dbus_status_item.h"
#include "platform/drag_probe.h"
#include "platform/file_previewer.h"
#include "platform/pointer_events.h"
#include "platform/screens.h"
#include "platform/workspace.h"
#include "shelf/download_watcher.h"
#include "shelf/screenshot_watcher.h"
#include "shelf/shelf_manager.h"
#include "shell/monitor_readouts.h"
#include "shell/mouse_tracker.h"
#include "shell/notch_panel.h"
#include "shell/notch_window_manager.h"
#include "shell/startup_adapters.h"
#include "shell/startup_services.h"
#include "shell/startup_services_parts.h"
#include "shell/status_bar_controller.h"
#include "views/closed/live_closed_sources.h"
#include "views/notch_content_factory.h"
#include "views/notch_content_widget.h"
#include "views/shelf/rename_prompt.h"
#include "views/shelf/shelf_pane.h"

#include <QGuiApplication>

namespace tw {

NotchWindowManager& StartupServices::windowManager() {
    Parts& p = *parts_;
    if (p.windows) return *p.windows;
    if (!p.screens) p.screens = adapters::desktopScreens(queue_);
    makePointerTracking();
    // These calls also see to it that contentServices() can dereference p.music and p.focus below.
    MusicManager& track = music();
    FocusManager& focusFeed = focus();
    if (!p.readouts)
        p.readouts = std::make_unique<MonitorReadouts>(
            battery(), systemStats(), bluetooth(), weather(), [this] { return parts_->downloads.get(); },
            [this] { return parts_->screenshots.get(); }, *p.workspace);
    // The calendar is passed as a callback, so one that is made later is still picked up; the
    // workspace and the readouts must exist by now.
    p.closedSources = std::make_unique<LiveClosedSources>(
        track, focusFeed, [this] { return parts_->calendar.get(); }, *p.workspace, *p.readouts);
    // Calls shelf(), which fills p.shelf; contentServices() on the next line dereferences both the
    // shelf and the pane.
    makeShelfPane();
    // The services are gathered once and kept in the factory, so every notch's content is made
    // from the same set.
    p.contentFactory = [services = contentServices()](NotchViewModel& viewModel) -> QWidget* {
        return makeNotchContent(viewModel, services);
    };
    p.panels = adapters::notchPanels(settings_, queue_, p.contentFactory);
    auto makeViewModel = [this, &track, &focusFeed](const ScreenInfo* screen) {
        Parts& parts = *parts_;
        auto viewModel = std::make_unique<NotchViewModel>(
            screen, NotchViewModel::Dependencies{settings_, queue_, notifications_, *parts.screens, &track, &focusFeed,
                                                 parts.haptics.get()});
        // A new notch is brought in line with the fullscreen windows.
        if (parts.fullscreen) parts.fullscreen->viewModelsChanged();
        return viewModel;
    };
    auto shelfDrop = [this](const ClipboardSnapshot& contents) { return shelf().addContents(contents); };
    p.windows = std::make_unique<NotchWindowManager>(NotchWindowManager::Dependencies{
        settings_, notifications_, queue_, *p.screens, *p.mouseTracker, *p.panels, makeViewModel, shelfDrop});
    return *p.windows;
}

void StartupServices::makePointerTracking() {
    Parts& p = *parts_;
    // One call yields both the pointer events and the drag probe. They are stored in parts_ before
    // the tracker is made, since it is given references to them.
    adapters::PointerInput input = adapters::pointerInput(queue_);
    p.pointer = std::move(input.events);
    p.dragProbe = std::move(input.drags);
    p.mouseTracker = std::make_unique<MouseTracker>(*p.pointer, *p.dragProbe, settings_, queue_);
}

void StartupServices::makeShelfPane() {
    Parts& p = *parts_;
    p.previewer = adapters::filePreviewer();
    p.shelfPane = std::make_unique<ShelfPane>(
        ShelfPaneServices{shelf(), settings_, queue_, *p.workspace, *p.previewer,
                          [this]() -> Clipboard& {
                              // clipboardHistory() may have made the clipboard already; if not, it
                              // is made at the pane's first request and kept for the next.
                              if (!parts_->clipboard) parts_->clipboard = adapters::clipboard(queue_);
                              return *parts_->clipboard;
                          },
                          &RenamePromptDialog::run, [] { return QGuiApplication::queryKeyboardModifiers(); }});
}

// Dereferences the shelf, closed sources, music, focus, readouts and shelf pane without checks, so
// windowManager() calls it after all of them are made. The clipboard history and the calendar are
// looked up at each call and may be null.
NotchContentServices StartupServices::contentServices() {
    Parts& p = *parts_;
    return NotchContentServices{
        .settings = settings_,
        .queue = queue_,
        .shelf = *p.shelf,
        .closedSources = *p.closedSources,
        .open = {
            .music = *p.music,
            .focus = *p.focus,
            .readouts = *p.readouts,
            .shelfPane = *p.shelfPane,
            .clipboard = [this] { return parts_->clipboardHistory.get(); },
            .calendar = [this] { return parts_->calendar.get(); },
            .camera = [this]() -> WebcamManager& { return webcam(); },
            .openSettings =
                [this] {
                    // Checked at each press, so the notch can be built before controls_ is set.
                    if (controls_ && controls_->openSettings) controls_->openSettings();
                },
            .gamePage = gamePages(),
        },
    };
}

// One game for every notch; each showing board steers it with its own pointer observer.
std::function<ContentBuilder(NotchContentWidget&)> StartupServices::gamePages() {
    // Works in two steps: the outer function runs once for each content widget it is given and
    // returns a builder, and the builder runs whenever the page is built. The game is made in the
    // outer step if no earlier widget has done so.
    return [this](NotchContentWidget& content) -> ContentBuilder {
        if (!parts_->game) parts_->game = std::make_unique<BreakoutGame>(settings_);
        // The builder holds raw pointers into parts_ and to its widget, so it must not run after
        // either is gone. The tracker and the focus feed must already be made, as they are
        // dereferenced below.
        return [game = parts_->game.get(), tracker = parts_->mouseTracker.get(), focusFeed = parts_->focus.get(),
                content = &content](ui::BuildContext& context, const NotchEnvironment& env) -> ui::Node {
            if (!env.settings) return {};
            // Asked at each build: while a focus session runs, its remaining time takes the
            // board's place and the page's action leads to the focus tab.
            if (focusFeed->isActive())
                return gameBlockedDuringFocus(context, focusFeed->compactRemainingText(),
                                              curveOf(animation::notchContent), [vm = env.viewModel] {
                                                  if (vm) vm->setCurrentTab(NotchTab::focus);
                                              });
            // Moves a rectangle from widget to screen coordinates and keeps its size: with the
            // widget's corner at (600, 0), a 30 by 40 rectangle at (10, 20) lands at (610, 20),
            // still 30 by 40.
            const auto toScreen = [content](QRectF r) { return QRectF(content->mapToGlobal(r.topLeft()), r.size()); };
            return GameView::body({*game, *env.settings, *tracker, toScreen}, context);
        };
    };
}

void StartupServices::makeStatusBar(bool show) {
    Parts& p = *parts_;
    StatusBarController::Sources sources;
    sources.track = [this] { return music().track(); };
    sources.batteryLevel = [this] {
        BatteryManager& b = battery();
        // No battery gives no value, which the readout shows as no text, where a level of 0 would
        // read as "0%".
        return b.hasBattery() ? std::optional<double>(b.level()) : std::nullopt;
    };
    sources.focusIsActive = [this] { return focus().isActive(); };
    sources.focusRemainingText = [this] { return focus().remainingText(); };
    sources.focusCompactRemainingText = [this] { return focus().compactRemainingText(); };
    sources.agenda = [this] { return parts_->calendar ? parts_->calendar->items() : std::vector<AgendaItem>{}; };
    sources.shelfCount = [this] { return int(shelf().items().size()); };
    sources.startFocus = [this](qint64 minutes) { focus().start(minutes); };
    sources.stopFocus = [this] { focus().stop(); };
    sources.clearShelf = [this] { shelf().clear(); };
    // Copied now and through an unchecked pointer, so controls_ has to be set before the status
    // bar is made.
    sources.openSettings = controls_->openSettings;
    sources.restart = restart_;
    sources.quit = quit_;
    // A self test writes nothing into HOME: its icons go with its run.
    if (profile_ == RunProfile::selfTest) sources.iconFolder = selfTestPath(QStringLiteral("icons"));
    p.statusItem = adapters::statusItem(queue_);
    // Until this call the settings window has no item to ask and takes a host to be there.
    p.trayHost.attach(p.statusItem.get());
    // The desktop's panels as the notch reads them, sway's bars too.
    p.statusItem->placeMenusOn([parts = parts_.get()] { return parts->screens.get(); });
    p.statusBar = std::make_unique<StatusBarController>(*p.statusItem, settings_, notifications_, queue_, sources);
    // With show false the controller still exists and listens to the settings, so a later change
    // to the menu bar settings can install the item.
    if (show) p.statusBar->start();
}

void StartupServices::stopPointerTracking() {
    // The tracker is made along with the windows; without them there is nothing to stop.
    if (parts_->mouseTracker) parts_->mouseTracker->stop();
}

} // namespace tw
