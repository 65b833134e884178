/*
 * Draws the collapsed notch anew on each call of the content builder. A pass reads the view model,
 * settings and battery into one plain state, has the layout computed from it, and then builds the
 * two slots, the gap between them and the strip from that layout. The slot builders take what they
 * draw from one bundle of parts and decide nothing about widths. Measured row widths travel the
 * other way, through the combined preference back to the view model stored by the latest pass,
 * which is why that pointer is set before anything else.
 */
#include "views/closed/closed_notch_view.h"

#include "core/settings.h"
#include "views/closed/activity_views.h"
#include "views/closed/closed_layout.h"
#include "views/closed/closed_media_slots.h"

#include <functional>

namespace tw {

using namespace ui;

namespace {

// What the slots and the strip are drawn from.
struct SlotParts {
    // A reference to the context of the current pass, so the bundle must not be kept beyond it.
    BuildContext& context;
    QColor accent;
    MediaState media;
    QColor spectrum;
    FocusState focus;
    // Builds a widget row when called, so a slot kind without widgets costs no row.
    std::function<Node(NotchSide)> row;
};

// The kind serves as the node's id: going from media to widgets gives the slot another id, while a
// new track within media keeps the one it has.
Node slot(Node content, const QString& kind) { return content.id(kind).transition(Transition::opacity()); }

Node artwork(const SlotParts& p) {
    return closedArtworkSlot(p.media.artwork).frame(NotchViewModel::musicActivityInset, std::nullopt);
}

Node spectrumBars(const SlotParts& p) {
    return closedSpectrumSlot(p.context, p.media.track.isPlaying, p.spectrum)
        .frame(NotchViewModel::musicActivityInset, std::nullopt);
}

// The media items stand next to the housing, the widgets outside them.
Node leadingSlot(ClosedSlot kind, const SlotParts& p) {
    switch (kind) {
    case ClosedSlot::drop: return slot(dropZoneGlyph(QStringLiteral("tray.and.arrow.down.fill"), p.accent), "drop");
    case ClosedSlot::focus: return slot(dropZoneGlyph(QStringLiteral("cup.and.saucer.fill"), p.accent), "focus");
    case ClosedSlot::media: return slot(artwork(p), "media");
    case ClosedSlot::widgets: return slot(p.row(NotchSide::leading), "widgets");
    // The row comes first here and last on the trailing side, which keeps the artwork and the bars
    // against the housing on both.
    case ClosedSlot::mediaAndWidgets: return slot(hstack({p.row(NotchSide::leading), artwork(p)}, 0), "media+widgets");
    case ClosedSlot::empty: break;
    }
    // An empty node is still framed to its inset by slotRow, so an empty side does not shift the
    // housing gap.
    return {};
}

Node trailingSlot(ClosedSlot kind, const SlotParts& p) {
    switch (kind) {
    case ClosedSlot::drop: return slot(dropZoneGlyph(QStringLiteral("plus.circle.fill"), p.accent), "drop");
    case ClosedSlot::focus: return slot(closedFocusCountdown(p.focus.compactRemainingText, p.accent), "focus");
    case ClosedSlot::media: return slot(spectrumBars(p), "media");
    case ClosedSlot::widgets: return slot(p.row(NotchSide::trailing), "widgets");
    case ClosedSlot::mediaAndWidgets:
        return slot(hstack({spectrumBars(p), p.row(NotchSide::trailing)}, 0), "media+widgets");
    case ClosedSlot::empty: break;
    }
    return {};
}

// Content wider than its slot (a crowded row in a clamped notch) keeps to
// the housing: what does not fit is at the outer end.
Node slotRow(Node leading, Node trailing, const ClosedLayout& layout, QSizeF housing) {
    // The three cells share this height and stand without spacing: insets of 40 and 60 around a
    // housing 200 wide make a row of 300.
    const double h = housing.height();
    return hstack({leading.frame(layout.insets.leading, h, align::trailing).clipped().testTag("closed.leading"),
                   color(Qt::transparent).frame(housing.width(), h).testTag("closed.housing"),
                   trailing.frame(layout.insets.trailing, h, align::leading).clipped().testTag("closed.trailing")},
                  0)
        .testTag("closed.row");
}

Node stripNode(ClosedStrip kind, double width, const SlotParts& parts, const NotchViewModel& vm,
               const BatteryReadoutState& battery, ReadoutSources& readouts) {
    // Each strip gets the full layout width, so it lines up with the row above. The heights
    // differ: 26 for the drop hint, 34 for the activity and the peek.
    switch (kind) {
    case ClosedStrip::drop:
        return dropZoneHint(vm.isDropTargeted()).frame(width, ClosedNotchView::dropStripHeight).id("drop");
    case ClosedStrip::activity: {
        const CaptionSources captions{readouts.lastBluetoothChange(), readouts.lastDownload(),
                                      readouts.lastScreenshot(), readouts.lastOpenFailure()};
        return activityStrip(vm.expandingView(), battery, captions, parts.accent)
            .frame(width, ClosedNotchView::announcementStripHeight)
            .id("activity");
    }
    case ClosedStrip::peek:
        return standardMusicPeek(parts.context, parts.media, parts.spectrum)
            .frame(width, ClosedNotchView::announcementStripHeight)
            .id("peek");
    case ClosedStrip::none: break;
    }
    return {};
}

} // namespace

// The width callback captures this, so the view has to stay at one address for as long as reports
// can arrive. The view model pointer is null until the first body call, hence the check in the
// callback.
ClosedNotchView::ClosedNotchView(ClosedNotchSources& sources, Settings& settings, MainQueue& queue, QLocale locale,
                                 QTimeZone zone, std::shared_ptr<TextMeasurer> measurer)
    : sources_(sources), settings_(settings), locale_(std::move(locale)), zone_(std::move(zone)),
      measurer_(std::move(measurer)),
      subscriptions_(std::make_shared<ReadoutSubscriptions>(sources.readouts())),
      widths_(queue, [this](const CombinedPreference<NotchSide>::Map& widths) {
          if (viewModel_) viewModel_->updateMeasuredWidgetWidths(widths);
      }) {}

ContentBuilder ClosedNotchView::builder(ClosedNotchSources& sources, Settings& settings, MainQueue& queue,
                                        QLocale locale, QTimeZone zone, std::shared_ptr<TextMeasurer> measurer) {
    // The lambda owns the view through a shared pointer, so copies of the builder share one view
    // together with its subscriptions and width reports.
    auto view = std::make_shared<ClosedNotchView>(sources, settings, queue, std::move(locale), std::move(zone),
                                                  std::move(measurer));
    return [view](BuildContext& context, const NotchEnvironment& environment) -> Node {
        if (!environment.viewModel) return {};
        return view->body(context, *environment.viewModel);
    };
}

Node ClosedNotchView::body(BuildContext& context, NotchViewModel& vm) {
    // widgetRows copies this pointer into the row context and the width callback reads it later,
    // so it is set before any row is built. The view keeps no ownership: the view model must
    // outlive the reports.
    viewModel_ = &vm;
    // Read once and used for both the layout and the activity strip, so the two agree within a
    // pass.
    const BatteryReadoutState battery = sources_.readouts().battery();
    const ClosedState state = readClosedState(vm, settings_, battery);
    const ClosedLayout layout = closedLayout(state);
    // A side that takes no room has no row to report its width, so the zero is published here in
    // its place.
    if (layout.leadingTakesNoRoom) widths_.publish(NotchSide::leading, 0);
    if (layout.trailingTakesNoRoom) widths_.publish(NotchSide::trailing, 0);

    // Either the slots or the peek is reason enough to ask the player. Otherwise a default state
    // passes through the parts below.
    const MediaState media = layout.showsMedia || state.musicPeek ? sources_.media() : MediaState{};
    const SlotParts parts{context,
                          settings_.effectiveAccentColor(),
                          media,
                          spectrumColor(settings_, media.artworkColor),
                          state.focus ? sources_.focus() : FocusState{},
                          widgetRows(context, state, layout)};
    // C++ leaves the evaluation order of function arguments open. Building the leading slot in its
    // own statement puts it before the trailing one every time.
    Node leading = leadingSlot(layout.leading, parts);
    const Node row = slotRow(std::move(leading), trailingSlot(layout.trailing, parts), layout, state.housing);
    const Node strip = stripNode(layout.strip, layout.width, parts, vm, battery, sources_.readouts());
    // For ClosedStrip::none the strip node is empty and the condition leaves it out of the column.
    return vstack({row, when(!strip.isEmpty(), strip.transition(Transition::opacity()).testTag("closed.strip"))}, 0)
        .testTag("closed");
}

std::function<Node(NotchSide)> ClosedNotchView::widgetRows(BuildContext& context, const ClosedState& state,
                                                           const ClosedLayout& layout) {
    WidgetRowContext rows{sources_, settings_, viewModel_, subscriptions_, locale_, zone_, measurer_,
                          [this](NotchSide side, double width) { widths_.publish(side, width); }};
    // The row context is copied into the lambda, but context, state and layout are captured by
    // reference. They belong to the running body call, so the returned function must not be called
    // after it ends.
    return [rows, &context, &state, &layout](NotchSide side) {
        const bool isLeading = side == NotchSide::leading;
        return notchWidgetStack(isLeading ? state.widgets.leading : state.widgets.trailing, side, widgetRowInset,
                                widgetRowOuterMargin, rows, context,
                                isLeading ? layout.leadingRowRoom : layout.trailingRowRoom);
    };
}

} // namespace tw
