/*
 * Fills an OpenNotchParts with closures over the services; nothing is drawn here, and the closures
 * read the services when the open notch is built. A clipboard or calendar service that comes back
 * null registers nothing, which keeps its chip or column away. The closures hold pointers or
 * references to the service objects rather than to the OpenNotchServices struct, so the objects
 * must outlive the parts but the struct need not.
 */
#include "views/open/open_notch_pages.h"

#include "agenda/calendar_manager.h"
#include "agenda/focus_manager.h"
#include "monitors/webcam_manager.h"
#include "shelf/clipboard_manager.h"
#include "views/calendar/calendar_pane.h"
#include "views/camera_preview.h"
#include "views/clipboard/clipboard_view.h"
#include "views/closed/closed_sources.h"
#include "views/focus/focus_view.h"
#include "views/notch_content_widget.h"
#include "views/open/mirror_pane.h"
#include "views/shelf/shelf_pane.h"

namespace tw {

namespace {

// With no entry in the map, OpenNotchView::offeredTabs drops the clipboard chip even when its
// setting is on.
void addClipboardPage(OpenNotchParts& open, ClipboardManager* history, NotchContentWidget& content) {
    if (!history) return;
    content.follow(history);
    open.pages[NotchTab::clipboard] = [history](ui::BuildContext&, const NotchEnvironment& env) {
        return env.settings ? ClipboardView::view(*history, *env.settings) : ui::Node();
    };
}

void addCalendarColumn(OpenNotchParts& open, CalendarManager* calendar) {
    if (!calendar) return;
    open.calendar = [calendar](ui::BuildContext& context, const NotchEnvironment& env) {
        return env.settings ? CalendarPane::view(context, *calendar, *env.settings) : ui::Node();
    };
}

// No camera service yet: the mirror says so.
void addMirror(OpenNotchParts& open, WebcamManager& camera, NotchContentWidget& content) {
    content.follow(&camera);
    repaintOnCameraFrames(camera, content.host());
    // The two flags are sampled at each build, while preview, start and stop reach the service
    // when they are called.
    open.mirror = [&camera](ui::BuildContext&, const NotchEnvironment& env) {
        if (!env.settings) return ui::Node();
        const MirrorCamera mirror{camera.isRunning(), camera.hasCamera(), [&camera] { return cameraPreview(camera); },
                                  [&camera] { camera.start(); }, [&camera] { camera.stop(); }};
        return MirrorPane::view(mirror, *env.settings);
    };
}

} // namespace

OpenNotchParts openNotchPages(const OpenNotchServices& services, NotchContentWidget& content) {
    OpenNotchParts open;
    open.music = &services.music;
    open.openSettings = services.openSettings;
    open.openMediaSettings = open.openSettings;
    // BatteryReading is filled by position, so this order must match the order of its fields.
    open.battery = [readouts = &services.readouts] {
        const BatteryReadoutState s = readouts->battery();
        return BatteryReading{s.hasBattery,        s.level,         s.isCharging, s.isPluggedIn, s.percentageText,
                              s.timeRemainingText, s.indicatorColor};
    };
    open.pages[NotchTab::shelf] = [pane = &services.shelfPane](ui::BuildContext& context, const NotchEnvironment& env) {
        return pane->view(context, env.viewModel);
    };
    open.pages[NotchTab::focus] = [focus = &services.focus](ui::BuildContext& context, const NotchEnvironment& env) {
        return env.settings ? FocusView::view(context, *focus, *env.settings) : ui::Node();
    };
    // gamePage runs once, now, for this content; the builder it returns is what later builds call.
    open.pages[NotchTab::game] = services.gamePage(content);
    addClipboardPage(open, services.clipboard(), content);
    addCalendarColumn(open, services.calendar());
    addMirror(open, services.camera(), content);
    return open;
}

} // namespace tw
