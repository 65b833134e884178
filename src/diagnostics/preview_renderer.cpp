/*
 * Draws a fixed list of scenes off screen and saves them as PNG files. render() walks scenes() in
 * order, and picture() makes a new view model for each, lets the scene configure it, builds the
 * widget and paints it over a backdrop. The stage, with its settings, music, focus, clipboard,
 * game and readouts, is shared by the whole run, so a scene can inherit what earlier ones left
 * there. render() puts back the settings that scenes change, whether the run succeeds or fails.
 */
#include "diagnostics/preview_renderer.h"

#include "agenda/focus_manager.h"
#include "core/settings.h"
#include "diagnostics/preview_readouts.h"
#include "game/breakout_game.h"
#include "media/music_manager.h"
#include "notch/notch_view_model.h"
#include "shelf/clipboard_manager.h"
#include "ui/view_widget.h"

#include <QDir>
#include <QFile>
#include <QLinearGradient>
#include <QPainter>
#include <QSaveFile>
#include <QUrl>
#include <cmath>

namespace tw::PreviewRenderer {

namespace {

// Takes the unused view model so that it fits Scene::configure and can be passed to add()
// directly.
void withSampleTrack(NotchViewModel&, PreviewStage& s) { s.music.injectPreviewTrack(sampleTrack(s.now)); }

// These values stay set for the scenes that follow. A scene that sets a further settings key needs
// that key added to the save and restore in render().
void widgets(PreviewStage& s, std::vector<NotchWidget> left, std::vector<NotchWidget> right) {
    s.settings.set(key::idleWidgetsEnabled, true);
    s.settings.set(key::idleLeftWidgets, left);
    s.settings.set(key::idleRightWidgets, right);
}

// The session stays on the shared stage until a later scene calls clearFocus().
void focusSession(NotchViewModel&, PreviewStage& s) { s.focus.injectPreviewSession(25, 0.35); }

void clearFocus(PreviewStage& s) { s.focus.clearPreviewSession(); }

std::vector<std::pair<ClipboardPayload, std::optional<QString>>> clipboardSamples() {
    return {
        {ClipboardPayload::fromText(QStringLiteral("https://developer.apple.com/documentation/appkit/nspasteboard")),
         QStringLiteral("Firefox")},
        {ClipboardPayload::fromText(QStringLiteral("git rebase -i origin/main")), QStringLiteral("Terminal")},
        {ClipboardPayload::fromFiles({QUrl::fromLocalFile(QStringLiteral("/home/me/Desktop/Screenshot.png"))}),
         QStringLiteral("Files")},
        {ClipboardPayload::fromText(QStringLiteral("Remember to pick up the dry cleaning before six")),
         QStringLiteral("Notes")},
        {ClipboardPayload::fromText(QStringLiteral("cmake --build build/release --config Release --parallel 8")),
         QStringLiteral("Terminal")},
    };
}

// Order matters here. The track from closed-music, for instance, is not taken back before
// closed-hud-battery, so moving or inserting a scene can change the pictures after it. A scene
// that depends on a state should set it itself.
std::vector<Scene> makeScenes() {
    using VM = NotchViewModel;
    using S = PreviewStage;
    std::vector<Scene> list;
    // The name is also the file name, so "closed-idle" is written to closed-idle.png. Names must
    // be unique, or a later scene overwrites an earlier picture, and plain Latin-1.
    const auto add = [&list](const char* name, std::function<void(VM&, S&)> configure) {
        list.push_back({QString::fromLatin1(name), std::move(configure)});
    };
    add("closed-idle", [](VM&, S&) {});
    add("closed-music", withSampleTrack);
    add("closed-hud-battery", [](VM& vm, S&) {
        vm.showExpandingView(SneakContentType::battery, 0.8, QStringLiteral("battery.100.bolt"), 3);
    });
    add("closed-hud-volume", [](VM& vm, S&) {
        vm.showExpandingView(SneakContentType::hud, 0.62, QStringLiteral("speaker.wave.2.fill"), 1.4);
    });
    add("closed-hud-brightness", [](VM& vm, S&) {
        vm.showExpandingView(SneakContentType::hud, 0.38, QStringLiteral("sun.max.fill"), 1.4);
    });
    add("closed-peek-music", [](VM& vm, S& s) {
        withSampleTrack(vm, s);
        vm.showSneakPeek(SneakContentType::music, 0, QString(), 3);
    });
    add("open-home", [](VM& vm, S& s) {
        withSampleTrack(vm, s);
        vm.open();
    });
    add("open-shelf", [](VM& vm, S&) {
        vm.open();
        vm.setCurrentTab(NotchTab::shelf);
    });
    add("closed-dropzone", [](VM& vm, S&) { vm.setDragDetectorTargeting(true); });
    add("closed-focus", [](VM& vm, S& s) {
        withSampleTrack(vm, s);
        focusSession(vm, s);
    });
    add("open-focus", [](VM& vm, S& s) {
        focusSession(vm, s);
        vm.open();
        vm.setCurrentTab(NotchTab::focus);
    });
    add("open-clipboard", [](VM& vm, S& s) {
        s.clipboard.injectPreviewEntries(clipboardSamples());
        vm.open();
        vm.setCurrentTab(NotchTab::clipboard);
    });
    add("closed-screenshot", [](VM& vm, S& s) {
        // Ends the session that closed-focus and open-focus injected, so it does not carry over
        // into this picture.
        clearFocus(s);
        // showExpandingView() is given no path, so the file has to come from the readouts.
        s.readouts.setLastScreenshot(QStringLiteral("/tmp/Screenshot 2026-08-01 at 10.24.11.png"));
        vm.showExpandingView(SneakContentType::screenshot, 1.0, QStringLiteral("camera.viewfinder"), 3);
    });
    add("closed-bluetooth", [](VM& vm, S& s) {
        clearFocus(s);
        // The level 0.82 goes both to the readouts and to the view model; keep the two equal.
        s.readouts.setBluetoothChange(BluetoothReadoutChange{true, QStringLiteral("AirPods Pro"), 0.82});
        vm.showExpandingView(SneakContentType::bluetooth, 0.82, QStringLiteral("airpods.pro"), 3);
    });
    add("closed-widgets", [](VM&, S& s) {
        widgets(s, {NotchWidget::clock}, {NotchWidget::battery});
        // The sample track from the earlier scenes is still on the stage; an empty one takes its
        // place so the widgets are shown without media.
        s.music.injectPreviewTrack(emptyTrack(s.now));
    });
    add("open-game", [](VM& vm, S& s) {
        vm.open();
        vm.setCurrentTab(NotchTab::game);
        s.game.playForPreview(4.3);
    });
    add("closed-music-and-widgets", [](VM& vm, S& s) {
        widgets(s, {NotchWidget::clock}, {NotchWidget::battery});
        s.settings.set(key::closedMediaDisplay, ClosedMediaDisplay::mediaAndWidgets);
        // Injected again because closed-widgets replaced the track with an empty one.
        withSampleTrack(vm, s);
    });
    add("closed-music-widgets-only", [](VM& vm, S& s) {
        widgets(s, {NotchWidget::clock}, {NotchWidget::battery});
        // This mode stays in force for the remaining scenes, until render() restores the setting.
        s.settings.set(key::closedMediaDisplay, ClosedMediaDisplay::widgetsOnly);
        withSampleTrack(vm, s);
    });
    add("closed-widgets-many", [](VM&, S& s) {
        widgets(s, {NotchWidget::clock, NotchWidget::weather}, {NotchWidget::cpu, NotchWidget::memory, NotchWidget::battery});
        s.music.injectPreviewTrack(emptyTrack(s.now));
    });
    add("closed-download", [](VM& vm, S&) {
        vm.showExpandingView(SneakContentType::download, 1.0, QStringLiteral("arrow.down.circle.fill"), 3);
    });
    add("open-focus-idle", [](VM& vm, S& s) {
        // Undoes what widgets() switched on for the scenes before.
        s.settings.set(key::idleWidgetsEnabled, false);
        clearFocus(s);
        vm.open();
        vm.setCurrentTab(NotchTab::focus);
    });
    return list;
}

// The off-screen window's background: white 0.16.
const QColor backdrop = QColor::fromRgbF(0.16f, 0.16f, 0.16f);

} // namespace

const std::vector<Scene>& scenes() {
    // Built on the first call and kept for the life of the process, so references to its scenes
    // stay valid.
    static const std::vector<Scene> list = makeScenes();
    return list;
}

// `now` becomes the timestamp that belongs to the elapsed 84 of 251, about a third of the track.
// Scenes pass the stage's time, so position and clock agree.
TrackInfo sampleTrack(double now) {
    TrackInfo t;
    t.title = QStringLiteral("Harbour Lights");
    t.artist = QStringLiteral("The Quiet Tides");
    t.album = QStringLiteral("Salt and Signal");
    t.artwork = std::make_shared<const QImage>(syntheticArtwork());
    t.duration = 251;
    t.elapsed = 84;
    t.isPlaying = true;
    t.isShuffled = true;
    t.repeatMode = RepeatMode::all;
    t.timestamp = now;
    return t;
}

TrackInfo emptyTrack(double now) { return TrackInfo::empty(now); }

QImage syntheticArtwork() {
    QImage image(300, 300, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // 55° from the horizontal, through the centre, across the whole square.
    const double angle = 55.0 * M_PI / 180.0;
    const QPointF centre(150, 150);
    // Image y grows downwards, so the sine is negated: the direction is about (0.57, -0.82), up
    // and to the right.
    const QPointF along(std::cos(angle), -std::sin(angle));
    // Half the square's extent along that direction: 150 * (0.574 + 0.819) is about 209. With this
    // reach the first colour falls exactly on the bottom left corner and the last on the top right
    // one.
    const double reach = 150 * (std::abs(along.x()) + std::abs(along.y()));
    QLinearGradient gradient(centre - along * reach, centre + along * reach);
    gradient.setColorAt(0, QColor::fromRgbF(0.98f, 0.36f, 0.20f));
    gradient.setColorAt(1, QColor::fromRgbF(0.42f, 0.12f, 0.55f));
    painter.fillRect(image.rect(), gradient);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgbF(1, 1, 1, 0.85f));
    painter.drawEllipse(QRectF(110, 110, 80, 80));
    return image;
}

// Returns a null image when the stage's content is not a ViewWidget. The view model is declared
// before the widget, so it is destroyed after it and outlives the content built on it.
QImage picture(const Scene& scene, PreviewStage& stage) {
    std::unique_ptr<NotchViewModel> viewModel = stage.makeViewModel();
    scene.configure(*viewModel, stage);
    // The optional settle hook runs at three points: after the scene is configured, after the
    // widget is made, and after the first round of animations is finished.
    if (stage.settle) stage.settle();
    std::unique_ptr<QWidget> widget(stage.makeContent(*viewModel));
    auto* view = dynamic_cast<ui::ViewWidget*>(widget.get());
    if (!view) return {};
    if (stage.settle) stage.settle();
    ui::ViewHost& host = view->host();
    host.rebuild();
    // The clock stands still: what the scene set moves to where it settles
    // (the collapsed notch to its measured widths, the pop-outs in).
    host.finishAnimations();
    if (stage.settle) stage.settle();
    // The settle step before this may have started further animations, so they are finished again
    // before the picture is taken.
    host.finishAnimations();
    const QImage content = host.renderImage(1.0);
    QImage image(content.size(), QImage::Format_ARGB32);
    // Filled before the content is drawn, so transparent parts of it show the backdrop.
    image.fill(backdrop);
    QPainter painter(&image);
    painter.drawImage(0, 0, content);
    return image;
}

// Creates missing parent folders too, and takes a relative path from the working directory. An
// existing folder counts as success. `error` may be null and is left untouched on success.
bool prepareFolder(const QString& folder, QString* error) {
    QString problem;
    if (folder.isEmpty()) problem = QStringLiteral("--render-preview needs a folder");
    else if (!QDir().mkpath(QDir(folder).absolutePath())) problem = QStringLiteral("cannot create the folder %1").arg(folder);
    if (problem.isEmpty()) return true;
    if (error) *error = problem;
    return false;
}

bool render(const QString& folder, PreviewStage& stage, QString* error) {
    const auto fail = [error](const QString& text) {
        if (error) *error = text;
        return false;
    };
    // Comes before the settings are read or changed, so a bad folder needs no restore.
    if (!prepareFolder(folder, error)) return false;
    const QDir dir(folder);

    Settings& settings = stage.settings;
    // Read before the first scene runs. These four keys are the ones the scenes write.
    const bool enabled = settings.get(key::idleWidgetsEnabled);
    const auto left = settings.get(key::idleLeftWidgets);
    const auto right = settings.get(key::idleRightWidgets);
    const ClosedMediaDisplay media = settings.get(key::closedMediaDisplay);
    const auto restore = [&] {
        settings.set(key::idleWidgetsEnabled, enabled);
        settings.set(key::idleLeftWidgets, left);
        settings.set(key::idleRightWidgets, right);
        settings.set(key::closedMediaDisplay, media);
    };

    // A run that cannot finish takes back what it wrote: a partial set is no preview.
    QStringList written;
    for (const Scene& scene : scenes()) {
        const QImage image = picture(scene, stage);
        const QString path = dir.absoluteFilePath(scene.name + QStringLiteral(".png"));
        QSaveFile file(path);
        // The order of the tests matters: a null image stops before the file is opened, and saving
        // needs an open file. QSaveFile writes to a temporary file and commit() moves it into
        // place, so a failed write leaves no half picture under the final name.
        if (image.isNull() || !file.open(QIODevice::WriteOnly) || !image.save(&file, "PNG") || !file.commit()) {
            restore();
            // Holds the pictures finished earlier in this run; the failing one was never committed
            // and is not in the list.
            for (const QString& done : written) QFile::remove(done);
            // With a null image the file was never opened, so its error string would not explain
            // the failure.
            const QString why = image.isNull() ? QStringLiteral("nothing was drawn") : file.errorString();
            return fail(QStringLiteral("cannot write %1: %2").arg(path, why));
        }
        written << path;
    }
    restore();
    return true;
}

} // namespace tw::PreviewRenderer
