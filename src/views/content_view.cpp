/*
 * Composes the notch panel as one tree: black, tint and content are stacked, cut to the notch
 * outline, then given a border, a shadow, the tap and the fullscreen fade. The result sits at the
 * top of a frame as large as the window. The notch state decides which content builder runs,
 * whether border and shadow apply, and which spring animates the change. Every value comes from
 * the inputs or the settings, so a rebuild with equal ones describes the same tree.
 */
#include "views/content_view.h"

#include "core/settings.h"
#include "views/notch_shape.h"

namespace tw {

using namespace ui;

namespace {

Node notchContent(const ContentView::Inputs& in, BuildContext& context) {
    if (in.notchState == NotchState::open) {
        if (!in.openContent) return {};
        // The open and the collapsed content carry different ids, so a change of state replaces
        // one with the other and each has its own transition.
        return in.openContent(context, in.environment).id("open").transition(Transition::scaleAndFade(0.96, {0.5, 0}));
    }
    if (!in.closedContent) return {};
    return in.closedContent(context, in.environment).id("closed").transition(Transition::opacity());
}

Node border(const ContentView::Inputs& in, const Settings& settings) {
    const bool open = in.notchState == NotchState::open;
    // The main switch rules out the border in both states; with it on, an open notch has one,
    // while a collapsed notch also needs the second setting.
    if (!settings.get(key::notchBorderEnabled) || !(open || settings.get(key::notchBorderWhenClosed))) return {};
    const double w = settings.get(key::notchBorderWidth);
    QColor color = settings.resolvedBorderColor(in.artworkColor);
    // The setting scales the alpha the colour already has: 0.8 at an opacity of 0.5 gives 0.4. The
    // clamp keeps the product within the range setAlphaF accepts.
    color.setAlphaF(float(std::clamp(color.alphaF() * settings.get(key::notchBorderOpacity), 0.0, 1.0)));
    Stroke stroke;
    stroke.color = color;
    stroke.width = w;
    stroke.cap = Qt::FlatCap;
    stroke.join = Qt::MiterJoin;
    stroke.miterLimit = 10;
    // Inset by half the width so the stroke lies just inside the clipped body.
    return strokedShape(NotchOutline{in.topCornerRadius, in.bottomCornerRadius, w * 0.5}.spec(), stroke)
        .allowsHitTesting(false)
        .transition(Transition::opacity())
        .testTag("notch.border");
}

} // namespace

Node ContentView::body(const Inputs& in, const Settings& settings, BuildContext& context) {
    const bool open = in.notchState == NotchState::open;
    const double tint = settings.get(key::notchTintIntensity);

    // The tint is drawn at half its intensity, so 0.6 gives an opacity of 0.3 and even 1 leaves
    // the black half visible. It lies below the content and does not colour it.
    Node layers = zstack({color(Qt::black).testTag("notch.black"),
                          when(tint > 0, color(settings.get(key::notchTintColor))
                                             .opacity(tint * 0.5)
                                             .testTag("notch.tint")
                                             .transition(Transition::opacity())),
                          notchContent(in, context)},
                         align::top);

    const auto onClick = in.open;
    // Collapsed content wider than the panel is clamped to it.
    const QSizeF size = in.contentSize.boundedTo(in.windowSize);
    // The order matters: the clip cuts the layers to the outline, and border and shadow are added
    // after it. Clipping last would cut off the shadow, which falls outside the body.
    Node notch = layers.frame(size.width(), size.height(), align::center)
                     .testTag("notch.body")
                     .clipShape(NotchShape{in.topCornerRadius, in.bottomCornerRadius, 0}.spec())
                     .overlay(border(in, settings), align::center)
                     .shadow(QColor::fromRgbF(0, 0, 0, settings.get(key::enableShadow) && open ? 0.55f : 0.0f), shadowRadius, 0,
                             shadowDrop)
                     .testTag("notch.shadow")
                     .onTap([open, onClick] {
                         if (!open && onClick) onClick();
                     })
                     // Not a control to a screen reader: what it shows reads on its own.
                     .accessible(ui::Accessibility{})
                     .opacity(in.hiddenForFullscreen ? 0 : 1)
                     .testTag("notch")
                     .animation(Animation::easeInOut(0.25), in.hiddenForFullscreen);

    // Changes of the state animate with the open or close spring, size-only
    // changes with the content spring.
    const Animation stateCurve = curveOf(open ? animation::notchOpen : animation::notchClose);
    // The outer frame keeps the window's size while the body changes, and holds it at the top
    // edge, so a taller body grows downward.
    return zstack({notch}, align::top)
        .frame(in.windowSize.width(), in.windowSize.height(), align::top)
        .animation(stateCurve, int(in.notchState))
        .animation(curveOf(animation::notchContent), in.contentSize);
}

} // namespace tw
