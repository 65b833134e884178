#pragma once

#include "core/option_types.h"
#include "ui/text_measurer.h"
#include "ui/view_host.h"
#include "views/closed/closed_sources.h"

#include <QLocale>
#include <QTimeZone>
#include <functional>
#include <limits>
#include <map>
#include <memory>

namespace tw {

class NotchViewModel;
class Settings;

// The subscriptions of one notch's readouts, each held under its readout's
// identity from when it comes on screen until it leaves; whatever is still
// held when the notch goes is released then, so a notch that closes its
// panel never leaves a poller running.
class ReadoutSubscriptions {
public:
    explicit ReadoutSubscriptions(ReadoutSources& sources) : sources_(sources) {}

    void holdStats(const QString& readout) { held_[readout] = sources_.statsSubscription(); }
    void holdWeather(const QString& readout) { held_[readout] = sources_.weatherSubscription(); }
    void release(const QString& readout) { held_.erase(readout); }

private:
    ReadoutSources& sources_;
    std::map<QString, FeedSubscription> held_;
};

// What the widget rows read and act on.
struct WidgetRowContext {
    ClosedNotchSources& sources;
    Settings& settings;
    NotchViewModel* viewModel = nullptr; // missing in previews
    std::shared_ptr<ReadoutSubscriptions> subscriptions;
    QLocale locale;
    QTimeZone zone;
    std::shared_ptr<ui::TextMeasurer> measurer;
    // Receives the row's width (stack, inset and outer margin) from layout.
    std::function<void(NotchSide, double)> publishWidth;
};

// Whether the widget shows at all: the battery readout is hidden on a
// machine without a battery.
bool isShown(NotchWidget widget, const BatteryReadoutState& battery);

// One side's row of readouts, hugging the camera housing, `inset` points
// from it; it reports its width plus inset and outer margin. Given less
// `room` than that, it shows the widgets from the housing outward that fit
// whole with the outer margin kept free; the others stay laid out (the row
// reports the width it wants) but draw nothing and take no clicks.
ui::Node notchWidgetStack(const std::vector<NotchWidget>& widgets, NotchSide side, double inset, double outerMargin,
                          const WidgetRowContext& context, ui::BuildContext& build,
                          double room = std::numeric_limits<double>::infinity());

// The readout of one widget kind; `id` is its identity in the row.
ui::Node widgetContent(NotchWidget widget, const QString& id, const WidgetRowContext& context, ui::BuildContext& build);

// What a click on the widget does; it never also opens the notch.
void activateWidget(NotchWidget widget, const WidgetRowContext& context, Seconds now);

} // namespace tw
