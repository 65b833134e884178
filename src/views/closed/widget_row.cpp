/*
 * Builds one side's row of small readouts beside the camera housing and carries out the clicks on
 * them. A rebuild drops widgets that do not apply, decides from stored widths which ones fit,
 * makes each readout and wraps it in its hover, click and screen reader behaviour. Layout feeds
 * back into this: each cell writes its measured width to the view's state, and a later rebuild
 * reads it there. A click resolves the widget's target and either launches a program or acts
 * within the notch and its sources. Stats and weather readouts also hold a feed subscription from
 * when they appear until they disappear.
 */
#include "views/closed/widget_row.h"

#include "agenda/calendar_manager.h"
#include "core/desktop_applications.h"
#include "core/settings.h"
#include "notch/notch_view_model.h"
#include "ui/hover_state.h"
#include "views/closed/readout_widgets.h"

#include <cmath>

namespace tw {

using namespace ui;

namespace {

// Used both to lay out the row and to count what fits; if the two differed, the count would not
// match the drawn row.
constexpr double widgetSpacing = 12;
constexpr double hoverScale = 1.06;

QString sideName(NotchSide side) { return side == NotchSide::leading ? QStringLiteral("leading") : QStringLiteral("trailing"); }

// Empty for a widget that is no stat. widgetContent dereferences the result unchecked in its three
// stat cases, so a new stat widget has to be added here as well as there.
std::optional<StatKind> statKind(NotchWidget widget) {
    switch (widget) {
    case NotchWidget::cpu: return StatKind::cpu;
    case NotchWidget::memory: return StatKind::memory;
    case NotchWidget::disk: return StatKind::disk;
    default: return std::nullopt;
    }
}

QDateTime nowIn(const WidgetRowContext& c, Seconds wall) { return momentAt(wall).toTimeZone(c.zone); }

// The pane a Wi-Fi readout opens once location access is granted, or where
// there is no location service.
const QString wifiSettingsPane = QStringLiteral("com.apple.wifi-settings-extension");

// An identifier that resolves to no program leaves the click without effect.
void launch(const WidgetRowContext& c, const QString& identifier) {
    if (const auto program = programFor(identifier)) c.sources.launch(*program);
}

void act(WidgetAction action, const WidgetRowContext& c, Seconds now) {
    switch (action) {
    case WidgetAction::focusTimer:
        if (c.viewModel) {
            // The tab is set first, so it is already current when open() runs.
            c.viewModel->setCurrentTab(NotchTab::focus);
            c.viewModel->open();
        }
        return;
    case WidgetAction::nextEvent: {
        // Looked up anew from the agenda at the click, so it can be a later event than the one
        // last drawn; with none left the click does nothing.
        const auto item = CalendarManager::next(c.sources.agenda().items, nowIn(c, now));
        if (!item) return;
        if (item->meetingURL) c.sources.joinMeeting(*item);
        else c.sources.openAgendaItem(*item);
        return;
    }
    case WidgetAction::nowPlaying: c.sources.openPlayingApp(); return;
    case WidgetAction::wifi: {
        // Without a location service there is nothing to ask for.
        const WeatherReadoutState weather = c.sources.readouts().weather();
        // Only a location service that exists but has not been granted leads to a request; with
        // access granted, or with no service at all, the settings pane opens.
        if (weather.isLocationAuthorized || !weather.isLocationAvailable) launch(c, wifiSettingsPane);
        else c.sources.readouts().requestLocationAccess();
        return;
    }
    }
}

// What a readout shows, in reading order; a copy kept for measuring is not
// read.
void collectShownTexts(const Node& node, QStringList& out) {
    if (node.kind() == NodeKind::empty) return;
    const NodeData& d = node.data();
    // Returning before the children leaves out everything below a hidden node, not just its own
    // text.
    if (d.accessibility && d.accessibility->hidden) return;
    if (node.kind() == NodeKind::text && !d.text().trimmed().isEmpty()) out << d.text();
    for (const Node& child : d.children) collectShownTexts(child, out);
}

// A readout is told by its kind, then what it shows ("Battery 42%"); a
// symbol alone (the moon) by its tool tip.
QString spokenName(NotchWidget widget, const Node& readout) {
    QStringList words{rawValue(widget)};
    collectShownTexts(readout, words);
    // One word means that only the widget's kind was collected, so the tool tip stands in for the
    // missing text.
    if (words.size() == 1 && readout.kind() != NodeKind::empty && !readout.data().toolTip.isEmpty())
        words << readout.data().toolTip;
    return words.join(QLatin1Char(' '));
}

} // namespace

bool isShown(NotchWidget widget, const BatteryReadoutState& battery) {
    return widget != NotchWidget::battery || battery.hasBattery;
}

Node widgetContent(NotchWidget widget, const QString& id, const WidgetRowContext& c, BuildContext& build) {
    ReadoutSources& readouts = c.sources.readouts();
    const Seconds wall = build.now();
    const std::weak_ptr<ReadoutSubscriptions> subs = c.subscriptions;
    // The appear and disappear handlers refer to the subscriptions weakly: they do not prolong
    // their life, and do nothing once they are gone.
    const auto released = [subs, id] { if (auto s = subs.lock()) s->release(id); };
    const auto withStats = [subs, id, released](Node n) {
        // Held under the cell's id, so appearing again under the same id replaces the entry
        // instead of adding a second one, and a single release ends it.
        return n.onAppear([subs, id] { if (auto s = subs.lock()) s->holdStats(id); }).onDisappear(released);
    };
    const auto withWeather = [subs, id, released](Node n) {
        return n.onAppear([subs, id] { if (auto s = subs.lock()) s->holdWeather(id); }).onDisappear(released);
    };
    switch (widget) {
    case NotchWidget::battery: return batteryReadout(readouts.battery());
    case NotchWidget::clock: return clockReadout(false, nowIn(c, wall), c.locale);
    case NotchWidget::date: return clockReadout(true, nowIn(c, wall), c.locale);
    case NotchWidget::focusTimer: return focusTimerReadout(c.sources.focus(), c.settings.effectiveAccentColor());
    case NotchWidget::nextEvent: return nextEventReadout(c.sources.agenda(), nowIn(c, wall), c.locale, *c.measurer);
    case NotchWidget::nowPlaying: return nowPlayingReadout(c.sources.media(), *c.measurer);
    case NotchWidget::cpu:
    case NotchWidget::memory:
    case NotchWidget::disk: return withStats(statReadout(*statKind(widget), readouts.stats(), c.locale));
    case NotchWidget::weather: return withWeather(weatherReadout(readouts.weather()));
    case NotchWidget::wifi: return withWeather(wifiReadout(readouts.weather()));
    case NotchWidget::moonPhase: return moonReadout(wall);
    }
    return {};
}

void activateWidget(NotchWidget widget, const WidgetRowContext& c, Seconds now) {
    const auto target = clickTarget(widget);
    if (!target) return;
    using T = WidgetClickTarget;
    // Settings panes and applications both start through launch. Whatever is left is taken as an
    // action in the notch; std::get throws for another alternative, so a new kind of target needs
    // its own branch before it.
    if (const auto* pane = std::get_if<T::SettingsPane>(&target->target)) launch(c, pane->identifier);
    else if (const auto* app = std::get_if<T::Application>(&target->target)) launch(c, app->bundleIdentifier);
    else act(std::get<T::InNotch>(target->target).action, c, now);
}

Node notchWidgetStack(const std::vector<NotchWidget>& widgets, NotchSide side, double inset, double outerMargin,
                      const WidgetRowContext& c, BuildContext& build, double room) {
    const BatteryReadoutState battery = c.sources.readouts().battery();
    const QString sideTag = sideName(side);
    const bool leading = side == NotchSide::leading;
    struct Cell {
        NotchWidget widget;
        QString id;
        bool fits = false;
    };
    std::vector<Cell> cells;
    // The index counts hidden widgets too, so the ids of the others do not shift when the battery
    // appears or goes: a clock after it keeps index 1 either way.
    for (size_t i = 0; i < widgets.size(); ++i) {
        // Identified by position, so two widgets of one kind keep their own
        // hover state.
        if (isShown(widgets[i], battery))
            cells.push_back({widgets[i], QStringLiteral("%1.%2.%3").arg(sideTag).arg(i).arg(rawValue(widgets[i]))});
    }
    // From the housing outward, each widget that fits whole by the widths
    // the last layout gave; in a limited row one not measured yet waits for
    // its width, so a glyph is never cut at the body's edge.
    const auto widthKey = [](const QString& id) { return QStringLiteral("width/") + id; };
    // With infinite room nothing has to be measured first, so every cell fits from the first
    // layout on.
    const bool limited = !std::isinf(room);
    // With room 100, inset 8 and margin 10 this starts at 82.5. Widths of 40 and 30.3 leave 42.5
    // and then, with the spacing of 12, 0.2, so both fit; without the half point the second would
    // end at -0.3 and be dropped.
    double left = room - inset - outerMargin + 0.5; // half a point for rounding
    for (size_t k = 0; k < cells.size(); ++k) {
        // k counts from the housing outward. The leading row has its housing end at the last cell,
        // so three cells are visited as 2, 1, 0 there and as 0, 1, 2 in the trailing row.
        Cell& cell = cells[leading ? cells.size() - 1 - k : k];
        if (limited) {
            const QVariant width = build.state(widthKey(cell.id));
            // Stopping here, rather than skipping the cell, keeps the shown widgets an unbroken
            // run from the housing: a narrow one farther out never jumps past one that is too wide
            // or not yet measured.
            if (!width.isValid()) break;
            left -= width.toDouble() + (k > 0 ? widgetSpacing : 0);
            if (left < 0) break;
        }
        cell.fits = true;
    }

    std::vector<Node> buttons;
    for (const Cell& cell : cells) {
        const NotchWidget widget = cell.widget;
        const QString& id = cell.id;
        const Node readout = widgetContent(widget, id, c, build);
        // Copied because the size handler below runs after this call has returned.
        BuildContext ctx = build;
        // The whole cell takes the pointer, gaps between its parts too.
        Node content = readout.fixedSize()
                           .background(color(Qt::transparent))
                           .toolTip(readout.data().toolTip)
                           .onSizeChange([ctx, key = widthKey(id)](QSizeF size) {
                               // Writes only a width that differs, so a layout that changes
                               // nothing asks for no further rebuild. Before the first measurement
                               // the state is an invalid QVariant, which differs from any width.
                               if (ctx.state(key) != QVariant(size.width())) ctx.setState(key, size.width());
                           });
        if (!cell.fits) {
            // Stays in the tree under its own id, so its width is still measured and it can be
            // shown by a later rebuild; hidden from the pointer and from screen readers meanwhile.
            buttons.push_back(content.opacity(0).allowsHitTesting(false).accessible({.hidden = true}).id(id));
            continue;
        }
        const QString spoken = spokenName(widget, readout);
        // Without a click target the cell is plain text to a screen reader and does not grow under
        // the pointer, which would suggest a button.
        if (!clickTarget(widget)) {
            buttons.push_back(content.accessible(AccessibleRole::staticText, spoken)
                                  .id(id)
                                  .testTag(QStringLiteral("widget.") + rawValue(widget)));
            continue;
        }
        const HoverState hover(build, QStringLiteral("hover/") + id);
        const bool hovering = hover.isOn();
        const WidgetRowContext copy = c;
        buttons.push_back(content.scaleEffect(hovering ? hoverScale : 1.0)
                              .animation(Animation::easeOut(0.15), hovering)
                              .onHover(hover.follower())
                              .button([widget, copy, &host = build.host()] {
                                  // The time is read at the click, since the moment this row was
                                  // built may be well past by then.
                                  activateWidget(widget, copy, host.queue().clock().now());
                              })
                              .accessible(AccessibleRole::button, spoken)
                              .id(id)
                              .testTag(QStringLiteral("widget.") + rawValue(widget)));
    }
    const auto publish = c.publishWidth;
    // Has to be read before the next statement moves the vector away. With inset 8 and margin 10
    // an empty row then reports 0, not 18.
    const bool empty = buttons.empty();
    return hstack(std::move(buttons), widgetSpacing)
        .onSizeChange([publish, side, inset, outerMargin, empty](QSizeF size) {
            // A row whose widgets are all hidden counts as empty: it takes no room.
            if (publish) publish(side, empty ? 0 : size.width() + inset + outerMargin);
        })
        .padding(leading ? QMarginsF(0, 0, inset, 0) : QMarginsF(inset, 0, 0, 0))
        .maxWidth(infinity, leading ? align::trailing : align::leading)
        .testTag(QStringLiteral("widgets.") + sideTag);
}

} // namespace tw
