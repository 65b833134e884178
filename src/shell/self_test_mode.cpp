#include "shell/self_test_mode.h"

#include "agenda/focus_manager.h"
#include "core/settings.h"
#include "diagnostics/self_test.h"
#include "diagnostics/self_test_checks.h"
#include "media/music_manager.h"
#include "notch/notch_view_model.h"
#include "notch/screen_choice.h"
#include "platform/app_host.h"
#include "platform/audio_output.h"
#include "platform/screens.h"
#include "shelf/clipboard_snapshot.h"
#include "shelf/shelf_manager.h"
#include "shell/mouse_tracker.h"
#include "shell/notch_drop_target.h"
#include "shell/notch_window_controller.h"
#include "shell/notch_window_manager.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QSaveFile>
#include <QSet>
#include <QTemporaryDir>
#include <cmath>
#include <functional>
#include <memory>
#include <unistd.h>

namespace tw {

namespace {

void writeFile(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size()) file.commit();
}

QSet<QUuid> shelfIds(const ShelfManager& shelf) {
    QSet<QUuid> ids;
    for (const ShelfItem& item : shelf.items()) ids.insert(item.id);
    return ids;
}

bool startedByInit() { return ::getppid() == 1; }

// The drop path's points: well below the notch, and near the window's side.
const QPointF dropBelow(NotchPanel::windowSize.width() / 2, 90);
const QPointF dropCorner(20, 40);

// Everything one run keeps between its stages; lives until the process ends.
struct Run {
    explicit Run(SelfTestEnvironment environment)
        : env(std::move(environment)),
          test([host = &env.host](const QString& line) { host->writeOutput(line + QLatin1Char('\n')); }),
          runner(test, env.queue, [host = &env.host](int status) { host->exit(status); }),
          scratch(QDir::tempPath() + QStringLiteral("/tarnwick-selftest-XXXXXX")) {}

    SelfTestEnvironment env;
    SelfTest test;
    SelfTestRunner runner;
    // The run's own files live here, never beside the user's.
    QTemporaryDir scratch;
    // Empty when the folder could not be made: the checks needing it fail.
    QString runFolder() const { return scratch.isValid() ? scratch.path() : QString(); }
    std::optional<SelfTestSubjects> live;
    std::optional<ScreenInfo> screen;
    QSizeF measured;
    NotchWindowController* controller = nullptr;
    std::unique_ptr<QObject> quitFilter;
    // Why the run's pointer could not reach the notch, if it could not.
    std::optional<QString> hoverUnreached;
    // The screens told of a change since the run began: an i3-compatible
    // compositor's first answer, with its bars' room, comes as one.
    bool screensChanged = false;
    QMetaObject::Connection screensWatch;
    // The hover opened the notch; the pointer was sent off it; it went.
    bool opened = false, leaving = false, left = false;
    const QString hoverRegisters = QStringLiteral("pointer inside the notch registers as hovering");
    const QString pointerLeaves = QStringLiteral("pointer leaving clears hover");

    Settings& settings() { return env.settings; }
    NotchViewModel& vm() { return controller->viewModel(); }
    double contentWidth() { return vm().contentSize().width(); }

    void start();
    SelfTestPlan plan();
    bool panelSettled();
    void panelPlacement(SelfTest& t);
    void restNotch(SelfTest& t);
    void collapsedWidths(SelfTest& t);
    void dropZone(SelfTest& t);
    void hover(SelfTest& t);
    void hoverRegistered(SelfTest& t);
    void hoverOpen(SelfTest& t);
    void hoverClose(SelfTest& t);
    void pointerLeaving(SelfTest& t);
    void dragPlumbing(SelfTest& t, const QString& phase);
    void dropPath(SelfTest& t);
    void dropCatchArea(SelfTest& t, const NotchPanel& panel);
    void dropRoomAroundTheOpenNotch(SelfTest& t);
    void dropOntoTheShelf(SelfTest& t);
    void nowPlaying(SelfTest& t);
};

std::unique_ptr<Run> currentRun;

// A quit before the last stage (SIGTERM, SIGINT) still ends with a verdict,
// and with status 1: an unfinished run has not passed.
class QuitBeforeTheEnd final : public QObject {
public:
    explicit QuitBeforeTheEnd(Run& run) : run_(run) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Quit || watched != QCoreApplication::instance() || run_.test.isFinished())
            return false;
        run_.test.check(QStringLiteral("the self test ran to its end"), false, QStringLiteral("told to quit"));
        run_.runner.finishNow();
        return true;
    }

private:
    Run& run_;
};

void Run::start() {
    routeQtMessagesToLog();
    quitFilter = std::make_unique<QuitBeforeTheEnd>(*this);
    QCoreApplication::instance()->installEventFilter(quitFilter.get());
    screensWatch = QObject::connect(&env.screens, &Screens::changed, [this] { screensChanged = true; });
    screen = env.screens.mainScreen();
    if (!test.begin(startedByInit(), screen.has_value())) {
        env.host.exit(1);
        return;
    }
    test.atFinish([this] { scratch.remove(); });
    test.info(QStringLiteral("display"), screen->name + QLatin1Char(' ') + SelfTest::whole(screen->frame.width()) +
                                             QLatin1Char('x') + SelfTest::whole(screen->frame.height()));
    test.info(QStringLiteral("has physical notch"), SelfTest::boolean(screen->topInset > 0));
    measured = measureClosedNotch(&*screen, settings());
    test.info(QStringLiteral("measured notch"),
              SelfTest::whole(measured.width()) + QStringLiteral(" x ") + SelfTest::whole(measured.height()));
    test.check(QStringLiteral("notch measurement is plausible"), measured.width() > 100 && measured.height() > 10);

    live.emplace(env.startServices(runFolder()));
    // BlueZ asks nothing of the program that reads it, so the monitor runs
    // however the test was started.
    if (!startedByInit())
        test.info(QStringLiteral("Bluetooth"),
                  QStringLiteral("started — BlueZ asks no permission of a program run from a shell"));
    live->windows.start();
    const bool made = !live->windows.controllers().empty();
    test.check(QStringLiteral("a notch panel was created"), made);
    if (!made) {
        runner.finishNow();
        return;
    }
    controller = live->windows.controllers().front().get();
    runner.start(plan());
}

SelfTestPlan Run::plan() {
    using namespace SelfTestChecks;
    SelfTestSubjects& s = *live;
    SelfTestPlan p;
    const Seconds waited = p.serviceWait;
    const auto group = [&p](const char* name, std::function<void(SelfTest&)> run, std::function<bool()> answered = {}) {
        p.groups.push_back({QString::fromUtf8(name), std::move(run), std::move(answered)});
    };
    group("panel placement", [this](SelfTest& t) { panelPlacement(t); }, [this] { return panelSettled(); });
    group("drag plumbing", [this](SelfTest& t) { dragPlumbing(t, QStringLiteral("immediately")); });
    group("usage descriptions", [](SelfTest& t) { usageDescriptions(t); });
    group(
        "battery", [&s, waited](SelfTest& t) { battery(t, s.battery, s.powerSources, waited); },
        [&s] { return batteryAnswered(s.battery, s.powerSources); });
    group("media backends", [&s, this](SelfTest& t) {
        mediaBackends(t, s.music, settings(), s.cameraAuthorization ? s.cameraAuthorization() : 0);
    });
    group("shelf round trip", [&s, this](SelfTest& t) { shelfRoundTrip(t, s.shelf, runFolder()); });
    group("website blocklist", [&s](SelfTest& t) { websiteBlocklist(t, s.focus); });
    group("focus session", [&s, this](SelfTest& t) { focusSession(t, s.focus, settings()); });
    group("screenshot folder", [&s](SelfTest& t) { screenshotFolder(t, s.desktopSettings, s.files); });
    group("clipboard", [&s](SelfTest& t) { clipboard(t, s.clipboard, s.selectionRoundTrip); });
    group(
        "Bluetooth devices", [&s, waited](SelfTest& t) { bluetoothDevices(t, s.bluetooth, s.pairedDevices, waited); },
        [&s] { return bluetoothAnswered(s.bluetooth, s.pairedDevices); });
    group("collapsed-notch widths", [this](SelfTest& t) { collapsedWidths(t); });
    group("statistics", [&s, this](SelfTest& t) {
        statistics(t, s.stats, env.queue.clock().now(), s.locationAuthorization ? s.locationAuthorization() : 0);
    });
    group("meeting links", [](SelfTest& t) { meetingLinks(t); });
    group("browser media", [&s](SelfTest& t) { browserMedia(t, s.installedBrowsers); });
    group(
        "display controls",
        [&s, waited](SelfTest& t) {
            displayControls(t, s.hud, s.soundOutput.serverReached(), waited);
        },
        [&s] { return volumeAnswered(s.hud); });
    group("HUD", [&s, this](SelfTest& t) { hud(t, s.hud, settings()); });
    group(
        "menu-bar readout", [&s](SelfTest& t) { menuBarReadout(t, s.tray); },
        [&s] { return !s.tray.settled || s.tray.settled(); });
    group("sample agenda", [](SelfTest& t) { sampleAgenda(t); });
    group("shelf sharing", [&s](SelfTest& t) { shelfSharing(t, s.shelf); });
    group("diagnostics report", [&s](SelfTest& t) { diagnosticsReport(t, s.report, s.scriptErrors); });
    group("page access", [&s, this](SelfTest& t) { pageAccess(t, s.installedBrowsers, settings()); });
    group("themes", [](SelfTest& t) { themes(t); });
    group("game", [&s, this](SelfTest& t) { game(t, s.game, settings()); });
    group("drop zone", [this](SelfTest& t) { dropZone(t); });
    group("pasteboard filter", [](SelfTest& t) {
        t.check(QStringLiteral("the pasteboard filter ignores empty content"),
                !MouseTracker::pasteboardHasAcceptableContent({}));
    });
    group("hover", [this](SelfTest& t) { hover(t); });
    // The hover's stages wait for the notch to follow the pointer, two
    // seconds at most each.
    const auto isOpen = [this] { return vm().notchState() == NotchState::open; };
    p.stages = {{2.0, [this](SelfTest& t) { hoverRegistered(t); },
                 [this] { return hoverUnreached || vm().isHovering(); }},
                {2.0, [this](SelfTest& t) { hoverOpen(t); }, [this, isOpen] { return hoverUnreached || isOpen(); }},
                {2.0, [this](SelfTest& t) { pointerLeaving(t); },
                 [this] { return !leaving || (!controller->panel().pointerOver() && !vm().isHovering()); }},
                {2.0, [this](SelfTest& t) { hoverClose(t); }, [this, isOpen] { return !left || !isOpen(); }},
                {2.0, [this](SelfTest& t) {
                     dragPlumbing(t, QStringLiteral("settled"));
                     dropPath(t);
                     nowPlaying(t);
                 }}};
    return p;
}

// The panel is judged where it comes to rest: under an i3-compatible
// compositor (sway, i3) the room its bars take is known only once it has
// answered over its socket, and the panel moves below them after that.
bool Run::panelSettled() {
    if (env.screensAwaitCompositor && !screensChanged) return false;
    const std::optional<ScreenInfo> now = env.screens.mainScreen();
    return now && controller->panel().frame() == NotchWindowController::panelFrame(*now);
}

// Linux: the facts the X server keeps of the window stand for the levels.
void Run::panelPlacement(SelfTest& t) {
    if (const std::optional<ScreenInfo> now = env.screens.mainScreen()) screen = now;
    const QRectF frame = controller->panel().frame();
    t.info(QStringLiteral("panel frame"), SelfTest::rect(frame));
    const NotchPanel::WindowFacts facts = controller->panel().windowFacts();
    t.check(QStringLiteral("panel is on screen"), facts.viewable);
    t.info(QStringLiteral("panel level"), facts.unmanaged ? QStringLiteral("override-redirect")
                                                          : QStringLiteral("managed"));
    t.check(QStringLiteral("panel sits above the menu bar"), facts.unmanaged && facts.uncovered);
    t.check(QStringLiteral("panel is not at an unusable level for drags"), facts.announcedForDrops);
    const QRectF screenFrame = screen->frame;
    t.check(QStringLiteral("panel is horizontally centred"), std::abs(frame.center().x() - screenFrame.center().x()) < 1,
            QStringLiteral("panel ") + SelfTest::decimal(frame.center().x()) + QStringLiteral(" vs screen ") +
                SelfTest::decimal(screenFrame.center().x()));
    // Below the desktop's top panel, as the window manager reports it, so
    // what the panel shows at its centre stays reachable; at the top without one.
    const double panelBottom = screen->visibleFrame.top();
    if (screen->topInset <= 0 && panelBottom > screenFrame.top() && panelBottom < screenFrame.bottom()) {
        t.check(QStringLiteral("panel hangs from the desktop's top panel"), std::abs(frame.top() - panelBottom) < 1,
                QStringLiteral("panel top ") + SelfTest::decimal(frame.top()) + QStringLiteral(" vs top panel bottom ") +
                    SelfTest::decimal(panelBottom));
    } else {
        t.check(QStringLiteral("panel is flush with the top of the display"),
                std::abs(frame.top() - screenFrame.top()) < 1);
    }
}

// The widths read next are the collapsed notch's, but a pointer resting on
// it (the user's, where the run began) has opened it: the pointer is sent
// off it, and back where it was at the end, and the notch closed. The hover
// stages bring the pointer on again, as a user's comes.
void Run::restNotch(SelfTest& t) {
    NotchPanel& panel = controller->panel();
    NotchViewModel& m = vm();
    if (panel.pointerOver() || m.isHovering()) {
        const QRectF frame = panel.frame();
        if (!panel.movePointer({frame.center().x(), frame.bottom() + 40})) t.atFinish([&panel] { panel.restorePointer(); });
        m.setHovering(false);
    }
    m.close();
}

void Run::collapsedWidths(SelfTest& t) {
    restNotch(t);
    Settings& s = settings();
    NotchViewModel& m = vm();
    const bool enabled = s.get(key::idleWidgetsEnabled);
    const auto left = s.get(key::idleLeftWidgets);
    const auto right = s.get(key::idleRightWidgets);
    const ClosedMediaDisplay media = s.get(key::closedMediaDisplay);
    // The focus group's announcement would still be showing. The music and
    // focus flags are set here as each step needs, whatever plays.
    m.clearAnnouncements();
    m.setDragDetectorTargeting(false);
    m.setShowsMusicActivity(false);
    m.setFocusIsActive(false);

    s.set(key::idleWidgetsEnabled, false);
    const double w0 = contentWidth();
    t.check(QStringLiteral("with widgets off the notch is just the cutout"), std::abs(w0 - measured.width()) < 1);
    s.set(key::idleWidgetsEnabled, true);
    s.set(key::idleLeftWidgets, std::vector<NotchWidget>{NotchWidget::clock});
    s.set(key::idleRightWidgets, std::vector<NotchWidget>{NotchWidget::battery});
    // A desktop without a battery hides the battery widget, so the clock alone must widen it.
    t.check(QStringLiteral("widgets are shown when enabled"), m.isShowingWidgets());
    const double w1 = contentWidth();
    t.check(QStringLiteral("widgets widen the collapsed notch"), w1 > w0,
            SelfTest::whole(w0) + QStringLiteral(" → ") + SelfTest::whole(w1));
    s.set(key::idleRightWidgets, std::vector<NotchWidget>{});
    t.check(QStringLiteral("a side set to Nothing takes no room"), m.closedActivityInsets().trailing == 0);

    s.set(key::idleRightWidgets, std::vector<NotchWidget>{NotchWidget::battery});
    const double wW = contentWidth();
    m.setShowsMusicActivity(true);
    s.set(key::closedMediaDisplay, ClosedMediaDisplay::mediaOnly);
    t.check(QStringLiteral("by default music takes the row from the widgets"), !m.isShowingWidgets());
    t.check(QStringLiteral("and the artwork and spectrum are drawn"), m.showsClosedMediaActivity());
    const double wM = contentWidth();
    s.set(key::closedMediaDisplay, ClosedMediaDisplay::mediaAndWidgets);
    t.check(QStringLiteral("sharing shows both"), m.isShowingWidgets() && m.showsClosedMediaActivity());
    const double wB = contentWidth();
    t.check(QStringLiteral("sharing needs more room than either alone"), wB > std::max(wM, wW),
            SelfTest::whole(wM) + QStringLiteral(" / ") + SelfTest::whole(wW) + QStringLiteral(" → ") +
                SelfTest::whole(wB));
    s.set(key::closedMediaDisplay, ClosedMediaDisplay::widgetsOnly);
    t.check(QStringLiteral("handing the row over hides the media"), !m.showsClosedMediaActivity());
    t.check(QStringLiteral("and leaves the widgets on their own"), m.isShowingWidgets());
    t.check(QStringLiteral("which is the same width as when nothing is playing"), std::abs(contentWidth() - wW) < 1);

    s.set(key::closedMediaDisplay, ClosedMediaDisplay::mediaAndWidgets);
    m.setFocusIsActive(true);
    t.check(QStringLiteral("a focus countdown still takes the row"), !m.isShowingWidgets());
    m.setFocusIsActive(false);
    s.set(key::closedMediaDisplay, media);
    m.setShowsMusicActivity(false);
    m.updateMeasuredWidgetWidths({{NotchSide::leading, 240}, {NotchSide::trailing, 90}});
    const double leading = m.closedActivityInsets().leading;
    t.check(QStringLiteral("a measured width overrides the declared one"), leading == 240, SelfTest::decimal(leading));
    m.updateMeasuredWidgetWidths({});
    s.set(key::idleWidgetsEnabled, enabled);
    s.set(key::idleLeftWidgets, left);
    s.set(key::idleRightWidgets, right);
    // Back to what the feeds say.
    m.setShowsMusicActivity(!live->music.track().isEmpty());
    m.setFocusIsActive(live->focus.isActive());
}

void Run::dropZone(SelfTest& t) {
    restNotch(t);
    NotchViewModel& m = vm();
    Settings& s = settings();
    m.clearAnnouncements();
    // The drop zone takes the row from the widgets and grows from the bare
    // notch: wide widgets may well make the collapsed notch wider than it.
    const bool widgets = s.get(key::idleWidgetsEnabled);
    s.set(key::idleWidgetsEnabled, false);
    const double bare = contentWidth();
    m.setDragDetectorTargeting(true);
    const double zone = contentWidth();
    m.setDragDetectorTargeting(false);
    s.set(key::idleWidgetsEnabled, widgets);
    t.check(QStringLiteral("a live drag widens the notch into a drop zone"), zone > bare,
            SelfTest::whole(bare) + QStringLiteral(" → ") + SelfTest::whole(zone));
    const double w0 = contentWidth();
    m.setDragDetectorTargeting(true);
    const QSizeF size = m.contentSize();
    t.check(QStringLiteral("the drop zone is taller than the collapsed notch"), size.height() > measured.height());
    t.check(QStringLiteral("the drop target grows with it"), controller->hoverRect().width() >= size.width() - 1);
    m.setDragDetectorTargeting(false);
    t.check(QStringLiteral("the notch shrinks back when the drag ends"), std::abs(contentWidth() - w0) < 1);
}

// The pointer as the window system moves it, onto and off the notch: the
// panel hears of it as of a user's mouse (its enter and leave, the pointer's
// moves). Where it does not get there (XWayland moves it only over X
// windows), the hover checks say so instead of judging.
void Run::hover(SelfTest& t) {
    const QRectF r = controller->hoverRect();
    t.info(QStringLiteral("hover rect"), SelfTest::rect(r));
    t.check(QStringLiteral("hover rect covers the notch"), r.width() >= measured.width() - 1);
    Settings& s = settings();
    const bool onHover = s.get(key::openNotchOnHover);
    const double duration = s.get(key::minimumHoverDuration);
    t.atFinish([&s, onHover, duration] {
        s.set(key::openNotchOnHover, onHover);
        s.set(key::minimumHoverDuration, duration);
    });
    s.set(key::openNotchOnHover, true);
    s.set(key::minimumHoverDuration, 0.05);

    NotchPanel& panel = controller->panel();
    hoverUnreached = panel.movePointer(r.center());
    if (hoverUnreached) return t.skip(hoverRegisters, *hoverUnreached);
    t.atFinish([&panel] { panel.restorePointer(); });
}

// Once the notch hovers, or the time is up.
void Run::hoverRegistered(SelfTest& t) {
    if (hoverUnreached) return;
    if (!vm().isHovering() && !controller->panel().pointerOver()) {
        hoverUnreached = QStringLiteral("the X server did not put the pointer on the notch (XWayland moves it only "
                                        "over X windows)");
        return t.skip(hoverRegisters, *hoverUnreached);
    }
    t.check(hoverRegisters, vm().isHovering());
}

void Run::hoverOpen(SelfTest& t) {
    const QString opens = QStringLiteral("hovering opens the notch");
    const QString grows = QStringLiteral("the open notch grows to its full size");
    if (hoverUnreached) {
        t.skip(opens, *hoverUnreached);
        t.skip(grows, *hoverUnreached);
        t.skip(pointerLeaves, *hoverUnreached);
        return;
    }
    opened = vm().notchState() == NotchState::open;
    t.check(opens, opened);
    const QRectF live = NotchWindowController::liveRect(vm(), settings());
    if (opened)
        t.check(grows, std::abs(live.width() - openNotchSize.width()) < 1, SelfTest::decimal(live.width()));
    else
        t.skip(grows, QStringLiteral("the notch did not open"));
    if (!opened) return t.skip(pointerLeaves, QStringLiteral("the notch did not open"));
    // Down off the panel, as a user's pointer leaves.
    const QRectF frame = controller->panel().frame();
    leaving = !controller->panel().movePointer({frame.center().x(), frame.bottom() + 40});
    if (!leaving) t.skip(pointerLeaves, QStringLiteral("the pointer could not be moved off the notch"));
}

// The panel's own leave (all a pointer that goes on to a Wayland window is
// seen by) or the pointer's moves clear the hover.
void Run::pointerLeaving(SelfTest& t) {
    if (!leaving) return;
    if (controller->panel().pointerOver())
        return t.skip(pointerLeaves, QStringLiteral("the X server did not move the pointer off the panel"));
    left = true;
    t.check(pointerLeaves, !vm().isHovering());
}

void Run::hoverClose(SelfTest& t) {
    const QString name = QStringLiteral("leaving closes the notch");
    if (!opened) return t.skip(name, hoverUnreached ? *hoverUnreached : QStringLiteral("the notch did not open"));
    if (!left) return t.skip(name, QStringLiteral("the pointer could not be moved off the notch"));
    t.check(name, vm().notchState() != NotchState::open);
}

// X11 has one drop destination per top-level window: the panel, announced
// by XdndAware; the input shape decides which points reach it.
void Run::dragPlumbing(SelfTest& t, const QString& phase) {
    const NotchPanel& panel = controller->panel();
    const NotchPanel::WindowFacts facts = panel.windowFacts();
    const bool registered = facts.acceptsDrops && facts.announcedForDrops;
    const QString prefix = QLatin1Char('[') + phase + QLatin1Char(']');
    t.info(prefix + QStringLiteral(" views registered for drags"), QString::number(registered ? 1 : 0));
    if (registered)
        t.info(prefix + QStringLiteral("   X11NotchPanel"),
               NotchDropTarget::acceptedTypes().mid(0, 6).join(QStringLiteral(", ")));
    const QPointF centre(NotchPanel::windowSize.width() / 2, measured.height() / 2);
    const bool hit = panel.serverShapesAt(centre).takesInput();
    t.info(prefix + QStringLiteral(" hit test at the notch centre"), hit ? QStringLiteral("X11NotchPanel") : QStringLiteral("nil"));
    if (phase != QStringLiteral("settled")) return;
    t.check(QStringLiteral("the content view accepts file drags"),
            registered && NotchDropTarget::acceptedTypes().contains(QStringLiteral("text/uri-list")));
    t.check(QStringLiteral("hit testing reaches the notch"), hit);
}

void Run::dropPath(SelfTest& t) {
    NotchPanel& panel = controller->panel();
    t.check(QStringLiteral("the content view is the drag destination"), panel.windowFacts().acceptsDrops);
    dropCatchArea(t, panel);
    dropRoomAroundTheOpenNotch(t);
    dropOntoTheShelf(t);
}

void Run::dropCatchArea(SelfTest& t, const NotchPanel& panel) {
    NotchViewModel& m = vm();
    // Where the shapes the X server holds let the pointer through (window
    // coordinates, top left).
    m.setDragDetectorTargeting(false);
    const NotchPanel::ShapesAt idle = panel.serverShapesAt(dropBelow);
    m.setDragDetectorTargeting(true);
    const NotchPanel::ShapesAt below = panel.serverShapesAt(dropBelow);
    const NotchPanel::ShapesAt side = panel.serverShapesAt(dropCorner);
    t.check(QStringLiteral("idle, the notch ignores points well below it"), !idle.takesInput());
    // Without a compositor the window is cut to the notch as drawn (else its
    // transparent room shows black), and the server gives a drag only there.
    const auto catchArea = [&](const QString& name, const NotchPanel::ShapesAt& at) {
        if (!at.takesInput() && at.input && !panel.followsCompositor())
            t.skip(name, QStringLiteral("no compositing manager: the window is cut to the notch as drawn, so only "
                                        "the notch itself takes a drop"));
        else
            t.check(name, at.takesInput());
    };
    catchArea(QStringLiteral("mid-drag, the catch area extends below the notch"), below);
    catchArea(QStringLiteral("mid-drag, the catch area spans the window width"), side);

}

void Run::dropRoomAroundTheOpenNotch(SelfTest& t) {
    NotchViewModel& m = vm();
    DefaultsStore& store = settings().store();
    const QVariant shadow = store.value(key::enableShadow.key());
    store.remove(key::enableShadow.key());
    t.check(QStringLiteral("out of the box the drop shadow is off"), !settings().get(key::enableShadow));
    store.setValue(key::enableShadow.key(), shadow);

    // The window as the X server holds it, around the open notch.
    const QSizeF window = controller->panel().frame().size();
    t.check(QStringLiteral("the window leaves room for the shadow on every side"),
            window.height() - openNotchSize.height() == panelShadowPadding &&
                window.width() - openNotchSize.width() == 2 * panelShadowPadding,
            SelfTest::whole(window.width()) + QStringLiteral("×") + SelfTest::whole(window.height()) +
                QStringLiteral(" around ") + SelfTest::whole(openNotchSize.width()) + QStringLiteral("×") +
                SelfTest::whole(openNotchSize.height()));

    m.setDragDetectorTargeting(false);
    m.open();
    const QRectF l = NotchWindowController::liveRect(m, settings());
    const double half = NotchPanel::windowSize.width() / 2;
    t.check(QStringLiteral("the open notch stays centred in it"), std::abs(l.center().x() - half) < 0.01,
            SelfTest::decimal(l.center().x()) + QStringLiteral(" vs ") + SelfTest::decimal(half));
    t.check(QStringLiteral("with the shadow margin clear on both sides"),
            l.left() >= panelShadowPadding - 0.01 && l.right() <= NotchPanel::windowSize.width() - panelShadowPadding + 0.01,
            SelfTest::whole(l.left()) + QStringLiteral(" … ") + SelfTest::whole(NotchPanel::windowSize.width() - l.right()));
    m.close();
    m.setDragDetectorTargeting(false);
}

void Run::dropOntoTheShelf(SelfTest& t) {
    NotchViewModel& m = vm();
    ShelfManager& shelf = live->shelf;
    const QString path = runFolder().isEmpty() ? QString() : QDir(runFolder()).filePath(QStringLiteral("tarnwick-drop-test.txt"));
    if (!path.isEmpty()) writeFile(path, QByteArrayLiteral("dropped"));
    const QUrl url = QUrl::fromLocalFile(path);
    ClipboardSnapshot file;
    file.types = {QStringLiteral("text/uri-list")};
    file.urls = file.fileUrls = {url};
    const size_t n = shelf.items().size();
    QSet<QUuid> before = shelfIds(shelf);
    t.check(QStringLiteral("a dropped file is accepted"), controller->dragDidDrop(file));
    t.check(QStringLiteral("the dropped file lands on the shelf"), shelf.items().size() == n + 1,
            QString::number(n) + QStringLiteral(" → ") + QString::number(shelf.items().size()));
    t.check(QStringLiteral("the drop switches to the shelf tab"), m.currentTab() == NotchTab::shelf);
    const ShelfItem* kept = nullptr;
    for (const ShelfItem& item : shelf.items())
        if (item.url == url && !before.contains(item.id)) kept = &item;
    t.check(QStringLiteral("the shelf kept the right file"), kept && kept->name == QStringLiteral("tarnwick-drop-test.txt"));
    if (kept) shelf.remove(kept->id);
    if (!path.isEmpty()) QFile::remove(path);

    ClipboardSnapshot text;
    text.types = {QStringLiteral("text/plain")};
    text.text = QStringLiteral("hello from a drag");
    const size_t count = shelf.items().size();
    before = shelfIds(shelf);
    t.check(QStringLiteral("dropped text is accepted"), controller->dragDidDrop(text));
    t.check(QStringLiteral("dropped text becomes a shelf file"), shelf.items().size() == count + 1);
    // By the id the drop made, never "the newest": that could be the user's.
    for (const QUuid& id : shelfIds(shelf) - before) shelf.remove(id);
    m.setCurrentTab(NotchTab::home);
    m.setPinnedOpen(false);
}

void Run::nowPlaying(SelfTest& t) {
    const TrackInfo& track = live->music.track();
    if (track.isEmpty()) {
        t.info(QStringLiteral("now playing"), QStringLiteral("nothing reported (no MPRIS player on the session bus)"));
        return;
    }
    // Players that only know the file name report no artist.
    const QString who = track.artist.isEmpty() ? QString() : QStringLiteral(" — ") + track.artist;
    t.info(QStringLiteral("now playing"), track.title + who + QStringLiteral(" [") +
                                              (track.isPlaying ? QStringLiteral("playing") : QStringLiteral("paused")) +
                                              QLatin1Char(']'));
    t.info(QStringLiteral("track duration"), SelfTest::whole(track.duration) + QLatin1Char('s'));
    t.info(QStringLiteral("artwork"), track.artwork ? QStringLiteral("loaded") : QStringLiteral("none"));
}

} // namespace

void runSelfTest(SelfTestEnvironment environment) {
    currentRun = std::make_unique<Run>(std::move(environment));
    currentRun->start();
}

QString selfTestWithoutDisplay() {
    QString out;
    SelfTest test([&out](const QString& line) { out += line + QLatin1Char('\n'); });
    test.begin(startedByInit(), false);
    return out;
}

} // namespace tw
