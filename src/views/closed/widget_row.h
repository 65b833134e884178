#pragma once

#include "core/option_types.h"
#include "ui/text_measurer.h"
#include "ui/view_host.h"
#include "views/closed/closed_sources.h"

#include <QLocale>
#include <QTimeZone>
#include <functional>
#include <limits>
#include <memory>

namespace tw {

class NotchViewModel;
class Settings;

// The subscriptions of one notch's readouts. A readout subscribes through
// it when it comes on screen and unsubscribes when it leaves; whatever is
// still held when the notch goes is released then, so a notch that closes
// its panel never leaves a poller running.
class ReadoutSubscriptions {
public:
    explicit ReadoutSubscriptions(ReadoutSources& sources) : sources_(sources) {}
    ~ReadoutSubscriptions();
    ReadoutSubscriptions(const ReadoutSubscriptions&) = delete;
    ReadoutSubscriptions& operator=(const ReadoutSubscriptions&) = delete;

    void subscribeStats();
    void unsubscribeStats();
    void subscribeWeather();
    void unsubscribeWeather();

private:
    ReadoutSources& sources_;
    int stats_ = 0, weather_ = 0;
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

// The readout of one widget kind.
ui::Node widgetContent(NotchWidget widget, const WidgetRowContext& context, ui::BuildContext& build);

// What a click on the widget does; it never also opens the notch.
void activateWidget(NotchWidget widget, const WidgetRowContext& context, Seconds now);

} // namespace tw
