#include "views/notch_content_widget.h"

#include "app/core/settings.h"
#include "app/notch/notch_view_model.h"

namespace tw {

namespace {

std::unique_ptr<ui::ViewHost> makeHost(Settings& settings, MainQueue& queue, std::function<ContentView::Inputs()> read,
                                       QSizeF windowSize) {
    return std::make_unique<ui::ViewHost>(
        queue,
        [&settings, read = std::move(read), windowSize](ui::BuildContext& context) {
            ContentView::Inputs in = read();
            in.windowSize = windowSize;
            in.environment.settings = &settings;
            return ContentView::body(in, settings, context);
        },
        windowSize);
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
    // The view model says which spring its change runs with (announcements).
    connect(&viewModel, &NotchViewModel::changed, &host(), [this, &viewModel] {
        if (const auto& spring = viewModel.changeAnimation()) host().animateNextRebuild(curveOf(*spring));
        else host().setNeedsRebuild();
    });
}

NotchContentWidget::NotchContentWidget(Settings& settings, MainQueue& queue, std::function<ContentView::Inputs()> read,
                                       QSizeF windowSize, QWidget* parent)
    : ui::ViewWidget(makeHost(settings, queue, std::move(read), windowSize), parent) {
    follow(&settings);
}

void NotchContentWidget::follow(QObject* source) {
    connect(source, SIGNAL(changed()), &host(), SLOT(setNeedsRebuild()));
}

} // namespace tw
