#include "views/controls/notch_slider.h"

#include "ui/hover_state.h"

#include <QPointer>
#include <algorithm>
#include <cmath>

namespace tw {

using namespace ui;

namespace {
double span(double lower, double upper) {
    const double s = upper - lower;
    return std::isfinite(s) ? std::max(s, NotchSlider::minimumSpan) : NotchSlider::minimumSpan;
}
} // namespace

double NotchSlider::fraction() const {
    if (!std::isfinite(lower) || !std::isfinite(upper)) return 0;
    const double f = (value - lower) / span(lower, upper);
    return std::isfinite(f) ? std::clamp(f, 0.0, 1.0) : 0.0;
}

double NotchSlider::valueAt(double x, double width) const {
    if (!std::isfinite(lower) || !std::isfinite(upper)) return std::isfinite(lower) ? lower : 0;
    const double f = width > 0 && std::isfinite(x) ? std::clamp(x / width, 0.0, 1.0) : 0.0;
    return lower + span(lower, upper) * f;
}

Node NotchSlider::view(const BuildContext& context, const QString& key) const {
    const QString dragKey = key + QStringLiteral(".dragging"), frameKey = key + QStringLiteral(".frame");
    const HoverState hover(context, key + QStringLiteral(".hovering"));
    const bool hovering = hover.isOn();
    const bool dragging = context.state(dragKey, false).toBool();
    const double width = context.state(frameKey, QRectF()).toRectF().width();
    const double bar = height + (hovering || dragging ? hoverThickening : 0);

    QColor trackColor = Qt::white;
    trackColor.setAlphaF(0.22f);
    FlexFrame fullWidth;
    fullWidth.minWidth = 0;
    fullWidth.maxWidth = infinity;
    fullWidth.alignment = align::leading;
    const Node track = shape(ShapeSpec::capsule(), Fill::solid(trackColor)).frame(fullWidth).frame(std::nullopt, bar);
    const Node fill = shape(ShapeSpec::capsule(), Fill::solid(color))
                          .frame(width * fraction(), bar)
                          .testTag(key + QStringLiteral(".fill"));
    const Node barStack = zstack({track, fill}, align::leading).testTag(key + QStringLiteral(".bar"));

    FlexFrame whole;
    whole.minWidth = 0;
    whole.maxWidth = infinity;
    whole.minHeight = 0;
    whole.maxHeight = infinity;
    whole.alignment = align::leading;

    // The handlers read the drag state and the width afresh: a drag's moves
    // can arrive before the rebuild that its start asked for.
    const NotchSlider self = *this;
    const auto change = [context, self, dragKey, frameKey](QPointF point) {
        if (!self.isEnabled) return;
        if (!context.state(dragKey, false).toBool()) {
            context.setState(dragKey, true);
            if (self.onEditingChanged) self.onEditingChanged(true);
        }
        const QRectF frame = context.state(frameKey, QRectF()).toRectF();
        if (self.setValue) self.setValue(self.valueAt(point.x() - frame.x(), frame.width()));
    };
    DragHandlers drag;
    drag.began = change;
    drag.changed = [change](QPointF point, QPointF) { change(point); };
    // The end is told on the next turn of the main queue: the host still
    // reads the released node after this handler, and a rebuild asked for
    // here (the drag state, the seek's position write) would free it first.
    drag.ended = [context, self, dragKey](QPointF, QPointF) {
        if (!self.isEnabled || !context.state(dragKey, false).toBool()) return;
        QPointer<ViewHost> host(&context.host());
        context.host().queue().post([host, self, dragKey] {
            if (!host) return;
            host->setState(dragKey, false);
            if (self.onEditingChanged) self.onEditingChanged(false);
        });
    };

    // A transparent layer under the bar lets the whole rectangle take the
    // pointer.
    // A screen reader sets the value as one whole drag.
    Accessibility reader{.role = AccessibleRole::slider, .name = accessibleName, .value = shownValue,
                         .minimum = lower, .maximum = upper, .current = value};
    if (isEnabled) {
        reader.setValue = [self](double v) {
            if (self.onEditingChanged) self.onEditingChanged(true);
            if (self.setValue) self.setValue(v);
            if (self.onEditingChanged) self.onEditingChanged(false);
        };
    }
    return zstack({ui::color(Qt::transparent), barStack.frame(fullWidth)}, align::leading)
        .accessible(std::move(reader))
        .frame(whole)
        .onFrameChange([context, frameKey](QRectF r) { context.setState(frameKey, r); })
        .animation(Animation::easeOut(0.15), hovering || dragging)
        .onHover(hover.follower())
        .onDrag(drag)
        .testTag(key);
}

} // namespace tw
