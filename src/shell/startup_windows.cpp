#include "core/settings.h"
#include "game/game_view.h"
#include "notch/notch_view_model.h"
#include "platform/x11/x11_connection.h"
#include "shell/monitor_readouts.h"
#include "shell/startup_services.h"
#include "shell/startup_services_parts.h"
#include "views/notch_content_factory.h"
#include "views/notch_content_widget.h"
#include "views/shelf/rename_prompt.h"

#include <QDBusConnection>
#include <QDir>
#include <QGuiApplication>

namespace tw {

NotchWindowManager& StartupServices::windowManager() {
    Parts& p = *parts_;
    if (p.windows) return *p.windows;
    if (!p.screens) p.screens = desktopScreens();
    makePointerTracking();
    MusicManager& track = music();
    FocusManager& focusFeed = focus();
    if (!p.readouts)
        p.readouts = std::make_unique<MonitorReadouts>(
            battery(), systemStats(), bluetooth(), weather(), [this] { return parts_->downloads.get(); },
            [this] { return parts_->screenshots.get(); });
    p.closedSources = std::make_unique<LiveClosedSources>(
        track, focusFeed, [this] { return parts_->calendar.get(); }, p.workspace, *p.readouts);
    makeShelfPane();
    p.contentFactory = [services = contentServices()](NotchViewModel& viewModel) -> QWidget* {
        return makeNotchContent(viewModel, services);
    };
    p.panels = std::make_unique<X11NotchPanelFactory>(settings_, queue_, p.contentFactory);
    auto makeViewModel = [this, &track, &focusFeed](const ScreenInfo* screen) {
        Parts& parts = *parts_;
        auto viewModel = std::make_unique<NotchViewModel>(
            screen, NotchViewModel::Dependencies{settings_, queue_, notifications_, *parts.screens, &track, &focusFeed,
                                                 &parts.haptics});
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
    // One connection for both, so a press is always seen before its drag.
    auto x11 = std::make_shared<X11Connection>();
    p.pointer = std::make_unique<X11PointerEvents>(x11);
    p.dragProbe = std::make_unique<X11DragProbe>(x11);
    p.mouseTracker = std::make_unique<MouseTracker>(*p.pointer, *p.dragProbe, settings_, queue_);
}

void StartupServices::makeShelfPane() {
    Parts& p = *parts_;
    p.previewer = std::make_unique<DBusFilePreviewer>(QDBusConnection::sessionBus());
    p.shelfPane = std::make_unique<ShelfPane>(
        ShelfPaneServices{shelf(), settings_, queue_, p.workspace, *p.previewer,
                          [this]() -> Clipboard& {
                              if (!parts_->clipboard) parts_->clipboard = std::make_unique<X11Clipboard>(queue_);
                              return *parts_->clipboard;
                          },
                          &RenamePromptDialog::run, [] { return QGuiApplication::queryKeyboardModifiers(); }});
}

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
                    if (controls_ && controls_->openSettings) controls_->openSettings();
                },
            .gamePage = gamePages(),
        },
    };
}

// One game for every notch; each showing board steers it with its own pointer observer.
std::function<ContentBuilder(NotchContentWidget&)> StartupServices::gamePages() {
    return [this](NotchContentWidget& content) -> ContentBuilder {
        if (!parts_->game) parts_->game = std::make_unique<BreakoutGame>(settings_);
        return [game = parts_->game.get(), tracker = parts_->mouseTracker.get(), focusFeed = parts_->focus.get(),
                content = &content](ui::BuildContext& context, const NotchEnvironment& env) -> ui::Node {
            if (!env.settings) return {};
            if (focusFeed->isActive())
                return gameBlockedDuringFocus(context, focusFeed->compactRemainingText(),
                                              curveOf(animation::notchContent), [vm = env.viewModel] {
                                                  if (vm) vm->setCurrentTab(NotchTab::focus);
                                              });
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
    sources.openSettings = controls_->openSettings;
    sources.restart = restart_;
    sources.quit = quit_;
    // A self test writes nothing into HOME: its icons go with its run.
    if (selfTesting_)
        sources.iconFolder =
            (selfTestFolder_.isEmpty() ? QDir::tempPath() + QStringLiteral("/tarnwick-selftest") : selfTestFolder_) +
            QStringLiteral("/icons");
    p.statusItem = std::make_unique<DBusStatusItem>(queue_);
    p.trayHost.attach(p.statusItem.get());
    p.statusBar = std::make_unique<StatusBarController>(*p.statusItem, settings_, notifications_, queue_, sources);
    if (show) p.statusBar->start();
}

void StartupServices::stopPointerTracking() {
    if (parts_->mouseTracker) parts_->mouseTracker->stop();
}

} // namespace tw
