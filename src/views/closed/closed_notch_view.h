#pragma once

#include "notch/notch_view_model.h"
#include "ui/combined_preference.h"
#include "views/closed/closed_sources.h"
#include "views/closed/widget_row.h"
#include "views/content_view.h"

#include <QLocale>
#include <QTimeZone>
#include <functional>
#include <memory>

namespace tw {

class Settings;
struct ClosedLayout;
struct ClosedState;

// The content of the collapsed notch: a row at the height of the camera
// housing with a slot on each side of a gap as large as the housing, and,
// while something is announced or dragged, a strip below it. What each slot
// and the strip show follows the view model's conditions; the widths come
// from the view model, which in turn gets the measured widths of the widget
// rows from here, all sides in one report per layout pass.
//
// One per notch panel; the root view calls it through its content builder:
//     content->setClosedContent(ClosedNotchView::builder(sources, settings, queue));
class ClosedNotchView {
public:
    static constexpr double dropStripHeight = 26;
    static constexpr double announcementStripHeight = 34;
    static constexpr double widgetRowInset = 12;
    static constexpr double widgetRowOuterMargin = NotchViewModel::widgetRowOuterMargin;

    // `measurer` measures as the host does (the host's default: the real fonts).
    ClosedNotchView(ClosedNotchSources& sources, Settings& settings, MainQueue& queue, QLocale locale = QLocale(),
                    QTimeZone zone = QTimeZone::systemTimeZone(),
                    std::shared_ptr<ui::TextMeasurer> measurer = ui::QtTextMeasurer::shared());

    ui::Node body(ui::BuildContext& context, NotchViewModel& viewModel);

    // A content builder owning a fresh view for one panel.
    static ContentBuilder builder(ClosedNotchSources& sources, Settings& settings, MainQueue& queue,
                                  QLocale locale = QLocale(), QTimeZone zone = QTimeZone::systemTimeZone(),
                                  std::shared_ptr<ui::TextMeasurer> measurer = ui::QtTextMeasurer::shared());

private:
    // Builds a side's widget row, in the room the layout gives it.
    std::function<ui::Node(NotchSide)> widgetRows(ui::BuildContext& context, const ClosedState& state,
                                                  const ClosedLayout& layout);

    ClosedNotchSources& sources_;
    Settings& settings_;
    QLocale locale_;
    QTimeZone zone_;
    std::shared_ptr<ui::TextMeasurer> measurer_;
    NotchViewModel* viewModel_ = nullptr;
    std::shared_ptr<ReadoutSubscriptions> subscriptions_;
    ui::CombinedPreference<NotchSide> widths_;
};

} // namespace tw
