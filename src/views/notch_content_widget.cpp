#include "views/notch_content_widget.h"

#include "core/settings.h"
#include "media/music_manager.h"
#include "notch/notch_view_model.h"
#include "platform/freed_memory.h"
#include "ui/hit_testing.h"
#include "ui/tree_painter.h"

#include <QMouseEvent>
#include <QPointer>
#include <cmath>

namespace tw {

namespace {

ui::ViewHost::ViewFn contentView(Settings& settings, std::function<ContentView::Inputs()> read, QSizeF windowSize) {
    return [&settings, read = std::move(read), windowSize](ui::BuildContext& context) {
        ContentView::Inputs in = read();
        in.windowSize = windowSize;
        in.environment.settings = &settings;
        return ContentView::body(in, settings, context);
    };
}

std::unique_ptr<ui::ViewHost> makeHost(Settings& settings, MainQueue& queue, std::function<ContentView::Inputs()> read,
                                       QSizeF windowSize) {
    return std::make_unique<ui::ViewHost>(queue, contentView(settings, std::move(read), windowSize), windowSize);
}

} // namespace

NotchContentWidget::NotchContentWidget(NotchViewModel& viewModel, Settings& settings, MainQueue& queue, QWidget* parent)
    : NotchContentWidget(viewModel, settings, queue, std::make_shared<Parts>(), parent) {}

NotchContentWidget::NotchContentWidget(NotchViewModel& viewModel, Settings& settings, MainQueue& queue,
                                       std::shared_ptr<Parts> parts, QWidget* parent)
    : NotchContentWidget(
          settings, queue,
          [&viewModel, parts] {
              ContentView::Inputs in;
              in.environment.viewModel = &viewModel;
              in.notchState = viewModel.notchState();
              in.contentSize = viewModel.contentSize();
              in.topCornerRadius = viewModel.topCornerRadius();
              in.bottomCornerRadius = viewModel.bottomCornerRadius();
              in.hiddenForFullscreen = viewModel.hiddenForFullscreen();
              if (parts->artworkColor) in.artworkColor = parts->artworkColor();
              in.open = [&viewModel] { viewModel.open(); };
              in.closedContent = parts->closedContent;
              in.openContent = parts->openContent;
              return in;
          },
          notchPanelSize, parent) {
    parts_ = std::move(parts);
    viewModel_ = &viewModel;
    // The view model says which spring its change runs with (announcements).
    connect(&viewModel, &NotchViewModel::changed, &host(), [this, &viewModel] {
        if (const auto& spring = viewModel.changeAnimation()) host().animateNextRebuild(curveOf(*spring));
        else host().setNeedsRebuild();
    });
}

NotchContentWidget::NotchContentWidget(Settings& settings, MainQueue& queue, std::function<ContentView::Inputs()> read,
                                       QSizeF windowSize, QWidget* parent)
    : ui::ViewWidget(makeHost(settings, queue, read, windowSize), parent), settings_(settings), read_(std::move(read)) {
    // The tray menu's word for it ("Open Notch"). Made before the first
    // panel is shown, which a change notice would hold back.
    setSpokenName(QStringLiteral("Notch"));
    settingsWatch_ = settings.notifications().observe(notice::settingsChanged,
                                                      [this](const Notification&) { host().setNeedsRebuild(); });
    followDrawnBody();
}

void NotchContentWidget::followDrawnBody() {
    connect(&host(), &ui::ViewHost::presented, this, [this] {
        const DrawnBody now = drawnBody();
        if (now == drawn_) return;
        drawn_ = now;
        emit drawnBodyChanged();
    });
}

NotchContentWidget::DrawnBody NotchContentWidget::drawnBody() {
    ui::Element* root = host().builtRoot();
    if (!root) return {};
    host().syncTime();
    const auto& p = host().presentation();
    ui::Element* body = nullptr;
    root->forEach([&](ui::Element& e) {
        if (!body && !e.exiting && e.data().tag == QLatin1String("notch.body")) body = &e;
    });
    if (!body) return {};
    double opacity = 1;
    for (const ui::Element* x = body; x; x = x->parent) opacity *= p.opacity(*x);
    if (opacity <= 0.001) return {};
    DrawnBody out;
    out.rect = p.accumulated(*body).mapRect(p.frame(*body));
    // The body's curved clip holds the presented radii.
    const ui::Element* clip = body->parent;
    if (clip && clip->data().clip()) {
        const auto radii = p.value(clip->identity, ui::Animated::clip, clip->data().clip()->params);
        if (radii.size() >= 2) {
            out.topRadius = radii[0];
            out.bottomRadius = radii[1];
        }
    }
    return out;
}

bool NotchContentWidget::takesPressAt(QPointF point) {
    const std::vector<ui::Element*> path = host().hitPathAt(point);
    ui::Element* target = ui::pressTarget(path);
    // The path runs from the innermost element out: a target met before the
    // body is inside it; the body's own tap (opening the notch) lies outside.
    for (ui::Element* e : path) {
        if (e == target) return true;
        if (e->data().tag == QLatin1String("notch.body")) return false;
    }
    return false;
}

void NotchContentWidget::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && ignoredPress_ == event->timestamp()) {
        ignoringRelease_ = true;
        return;
    }
    ViewWidget::mousePressEvent(event);
}

void NotchContentWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && std::exchange(ignoringRelease_, false)) return;
    ViewWidget::mouseReleaseEvent(event);
}

void NotchContentWidget::paintEvent(QPaintEvent* event) {
    ViewWidget::paintEvent(event);
    if (!std::exchange(warmUpDue_, false)) return;
    host().queue().post([self = QPointer(this)] {
        if (self) self->warmOpenContent();
    });
}

// The first opening of a process would load the open notch's fonts (new
// sizes and weights) and rasterise its glyphs and symbols inside its first
// frame, and drop frames of its animation for it: drawing it once while the
// app is idle pays for that ahead, at this screen's pixel ratio.
void NotchContentWidget::warmOpenContent() {
    const auto open = [read = read_] {
        ContentView::Inputs in = read();
        in.notchState = NotchState::open;
        in.contentSize = openNotchSize;
        in.topCornerRadius = cornerRadiusInsets::opened.top;
        in.bottomCornerRadius = cornerRadiusInsets::opened.bottom;
        return in;
    };
    {
        const double ratio = devicePixelRatioF();
        auto shown = std::make_shared<bool>(true);
        ui::ViewHost offscreen(
            host().queue(),
            [shown, body = contentView(settings_, open, host().size())](ui::BuildContext& context) {
                return *shown ? body(context) : ui::Node();
            },
            host().size());
        offscreen.setDevicePixelRatio(ratio);
        offscreen.renderImage(ratio);
        // Taken down before it goes, so that what its views started as they
        // appeared (the mirror's camera, a readout's subscription) stops.
        *shown = false;
        offscreen.rebuild();
    }
    // Its layer images would only wait for the next opening's first frame.
    ui::TreePainter::releaseFrameCaches();
    returnFreedMemory();
}

void NotchContentWidget::follow(QObject* source) {
    connect(source, SIGNAL(changed()), &host(), SLOT(setNeedsRebuild()));
}

void NotchContentWidget::followPosition(MusicManager& music) {
    // Previews have no view model: their notch counts as open.
    const auto isOpen = [this] { return !viewModel_ || viewModel_->notchState() == NotchState::open; };
    const auto watchWhileOpen = [this, &music, isOpen] {
        if (!isOpen()) positionWatch_.reset();
        else if (!positionWatch_) positionWatch_.emplace(music.watchPosition());
    };
    if (viewModel_) connect(viewModel_, &NotchViewModel::changed, this, watchWhileOpen);
    connect(&music, &MusicManager::positionChanged, this, [this, &music, isOpen] {
        const bool open = isOpen();
        const qint64 second = open ? qint64(std::floor(music.displayedElapsed())) : -1;
        if (second == shownSecond_ && !music.isScrubbing()) return;
        shownSecond_ = second;
        if (open) host().setNeedsRebuild();
    });
    watchWhileOpen();
}

} // namespace tw
