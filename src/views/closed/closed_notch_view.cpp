#include "views/closed/closed_notch_view.h"

#include "core/settings.h"
#include "notch/notch_view_model.h"
#include "views/closed/activity_views.h"
#include "views/closed/closed_media_slots.h"

#include <limits>

namespace tw {

using namespace ui;

namespace {

// Slot widths that together with the housing stay inside the panel; the
// wider side gives way first.
NotchViewModel::Insets clamped(NotchViewModel::Insets in, double housingWidth) {
    const double room = std::max(0.0, notchPanelSize.width() - housingWidth);
    if (in.leading + in.trailing <= room) return in;
    const double half = room / 2;
    if (in.leading > in.trailing) {
        in.trailing = std::min(in.trailing, half);
        in.leading = room - in.trailing;
    } else {
        in.leading = std::min(in.leading, half);
        in.trailing = room - in.leading;
    }
    return in;
}

Node slot(Node content, const QString& kind) { return content.id(kind).transition(Transition::opacity()); }

} // namespace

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
    auto view = std::make_shared<ClosedNotchView>(sources, settings, queue, std::move(locale), std::move(zone),
                                                  std::move(measurer));
    return [view](BuildContext& context, const NotchEnvironment& environment) -> Node {
        if (!environment.viewModel) return {};
        return view->body(context, *environment.viewModel);
    };
}

Node ClosedNotchView::body(BuildContext& context, NotchViewModel& vm) {
    viewModel_ = &vm;
    const bool D = vm.isShowingDropZone();
    const bool H = vm.isShowingStandardHUD();
    const bool P = vm.isShowingStandardMusicPeek();
    const bool A = vm.showsClosedMediaActivity();
    const bool W = vm.isShowingWidgets();
    const bool F = vm.focusIsActive() && settings_.get(key::focusShowInClosedNotch);
    const bool M = A && !H && !P;

    const QSizeF housing = vm.closedNotchSize();
    NotchViewModel::Insets insets, wanted;
    if (!D && (H || P)) {
        const double side = std::max((vm.contentSize().width() - housing.width()) * 0.5, 0.0);
        insets = {side, side};
    } else {
        wanted = vm.closedActivityInsets();
        insets = clamped(wanted, housing.width());
    }

    const QColor accent = settings_.effectiveAccentColor();
    const MediaState media = M || P ? sources_.media() : MediaState{};
    const QColor spectrum = spectrumColor(settings_, media.artworkColor);
    const FocusState focus = F ? sources_.focus() : FocusState{};

    WidgetRowContext rows{sources_, settings_, &vm, subscriptions_, locale_, zone_, measurer_,
                          [this](NotchSide side, double width) { widths_.publish(side, width); }};
    const auto widgets = W ? vm.activeWidgets() : NotchViewModel::Widgets{};
    const BatteryReadoutState battery = sources_.readouts().battery();
    const auto anyShown = [&](const std::vector<NotchWidget>& list) {
        return std::any_of(list.begin(), list.end(), [&](NotchWidget w) { return isShown(w, battery); });
    };
    // Only a slot the panel cuts down limits its row (beside the media item,
    // to the slot but for the item); any other slot grows to what its row
    // wants.
    const double mediaWidth = M ? NotchViewModel::musicActivityInset : 0;
    const auto row = [&](NotchSide side) {
        const bool isLeading = side == NotchSide::leading;
        const double slot = isLeading ? insets.leading : insets.trailing;
        const bool cut = slot < (isLeading ? wanted.leading : wanted.trailing);
        return notchWidgetStack(isLeading ? widgets.leading : widgets.trailing, side, widgetRowInset,
                                widgetRowOuterMargin, rows, context,
                                cut ? slot - mediaWidth : std::numeric_limits<double>::infinity());
    };
    // A side without widgets to show keeps the media item alone, beside the
    // housing as it stands beside widgets, so the artwork never reaches into
    // the camera housing.
    const bool leadingRow = W && anyShown(widgets.leading);
    const bool trailingRow = W && anyShown(widgets.trailing);
    // Such a side takes no room either; its row is not built to say so.
    if (W && !widgets.leading.empty() && !leadingRow) widths_.publish(NotchSide::leading, 0);
    if (W && !widgets.trailing.empty() && !trailingRow) widths_.publish(NotchSide::trailing, 0);

    Node leading;
    if (D) leading = slot(dropZoneGlyph(QStringLiteral("tray.and.arrow.down.fill"), accent), "drop");
    else if (M && W && leadingRow)
        leading = slot(hstack({row(NotchSide::leading), closedArtworkSlot(media.artwork)
                                                            .frame(NotchViewModel::musicActivityInset, std::nullopt)},
                              0),
                       "media+widgets");
    else if (leadingRow && !M) leading = slot(row(NotchSide::leading), "widgets");
    else if (M)
        leading = slot(closedArtworkSlot(media.artwork).frame(NotchViewModel::musicActivityInset, std::nullopt),
                       "media");
    else if (F) leading = slot(dropZoneGlyph(QStringLiteral("cup.and.saucer.fill"), accent), "focus");

    Node trailing;
    if (D) trailing = slot(dropZoneGlyph(QStringLiteral("plus.circle.fill"), accent), "drop");
    else if (F) trailing = slot(closedFocusCountdown(focus.compactRemainingText, accent), "focus");
    else if (M && W && trailingRow)
        trailing = slot(hstack({closedSpectrumSlot(context, media.track.isPlaying, spectrum)
                                    .frame(NotchViewModel::musicActivityInset, std::nullopt),
                                row(NotchSide::trailing)},
                               0),
                        "media+widgets");
    else if (trailingRow && !M) trailing = slot(row(NotchSide::trailing), "widgets");
    else if (M)
        trailing = slot(closedSpectrumSlot(context, media.track.isPlaying, spectrum)
                            .frame(NotchViewModel::musicActivityInset, std::nullopt),
                        "media");

    // Content wider than its slot (a crowded row in a clamped notch) keeps to
    // the housing: what does not fit is at the outer end.
    const double h = housing.height();
    Node rowNode = hstack({leading.frame(insets.leading, h, align::trailing).clipped().testTag("closed.leading"),
                           color(Qt::transparent).frame(housing.width(), h).testTag("closed.housing"),
                           trailing.frame(insets.trailing, h, align::leading).clipped().testTag("closed.trailing")},
                          0)
                       .testTag("closed.row");
    const double width = insets.leading + housing.width() + insets.trailing;

    Node strip;
    if (D) {
        strip = dropZoneHint(vm.isDropTargeted()).frame(width, dropStripHeight).id("drop");
    } else if (H) {
        const CaptionSources captions{sources_.readouts().lastBluetoothChange(), sources_.readouts().lastDownload(),
                                      sources_.readouts().lastScreenshot()};
        strip = activityStrip(vm.expandingView(), battery, captions, accent)
                    .frame(width, announcementStripHeight)
                    .id("activity");
    } else if (P) {
        strip = standardMusicPeek(context, media, spectrum).frame(width, announcementStripHeight).id("peek");
    }
    return vstack({rowNode, when(!strip.isEmpty(), strip.transition(Transition::opacity()).testTag("closed.strip"))}, 0)
        .testTag("closed");
}

} // namespace tw
