/*
 * Builds view trees: leaf and container builders fill one kind of content and hand it to a shared
 * helper, while modifiers derive a new handle from an existing one. Layout and drawing modifiers
 * put the node inside a new wrapper as its first child; behaviour modifiers change the node's own
 * data, so the order in a chain decides which level they land on. Data held by several handles is
 * copied before an edit, and handlers are shared separately and split off only when one copy
 * changes them. Nothing is measured or painted here, and callbacks are only stored.
 */
#include "ui/node.h"

#include <algorithm>

namespace tw::ui {

namespace {
// The decayed type picks the variant alternative, and with it the node's kind, so content and kind
// cannot disagree. Children passed as a braced list are copied out of it, which costs a handle
// each, not a subtree.
template <typename Content> Node make(Content&& content, std::vector<Node> children = {}) {
    auto d = std::make_shared<NodeData>();
    d->content.emplace<std::decay_t<Content>>(std::forward<Content>(content));
    d->children = std::move(children);
    return Node(std::move(d));
}
} // namespace

// Copy on write. Copying a NodeData copies only the pointer, so after `b = a.onTap(f)` both would
// share one Handlers; the count of 2 makes `b` clone it first and `a` keeps its old callbacks.
// Write handlers only through here, or the change shows up in other nodes.
Handlers& NodeData::editHandlers() {
    if (!handlers_) handlers_ = std::make_shared<Handlers>();
    else if (handlers_.use_count() > 1) handlers_ = std::make_shared<Handlers>(*handlers_);
    return *handlers_;
}

// A text field is found as a TextContent too, since its content derives from it. For a kind with
// no colour the last line yields a default ColorContent, so the result is an empty optional.
const std::optional<QColor>& NodeData::color() const {
    if (const auto* t = find<TextContent>()) return t->color;
    if (const auto* s = find<SymbolContent>()) return s->color;
    return as<ColorContent>().color;
}

// The StackLayout lookup covers the three stacks, background and overlay. A kind that holds no
// alignment ends at a default FlexFrame and reads as centred.
Alignment NodeData::alignment() const {
    if (const auto* s = find<StackLayout>()) return s->alignment;
    if (const auto* f = find<FrameLayout>()) return f->alignment;
    return as<FlexFrame>().alignment;
}

// The copy is shallow: children are handles, so both nodes go on sharing their subtrees. An empty
// handle gets fresh data whose kind is still `empty`, which lets a modifier be applied to the
// result of a false `when`.
Node Node::with(const std::function<void(NodeData&)>& edit) const& {
    auto d = d_ ? std::make_shared<NodeData>(*d_) : std::make_shared<NodeData>();
    edit(*d);
    return Node(std::move(d));
}

// The const& modifiers call this on `Node(*this)`, which raises the count to 2, so the first edit
// copies and the rest of the chain works in place. The edited data is moved out, leaving this
// handle empty.
Node Node::with(const std::function<void(NodeData&)>& edit) && {
    // A temporary nobody else holds is edited where it is.
    if (!d_ || d_.use_count() != 1) return static_cast<const Node&>(*this).with(edit);
    edit(*d_);
    return Node(std::move(d_));
}

// The wrapper starts with no id, tag or handlers; those stay on the child. So
// `n.onTap(f).padding(8)` answers taps on the inner node, and `n.padding(8).onTap(f)` on the
// padded one. Wrapping an empty node gives a node that is no longer empty.
template <typename Content> Node Node::wrap(Content&& content) const {
    return make(std::forward<Content>(content), {*this});
}

// Each call adds its own wrapper with the other effects at their neutral defaults, so effects nest
// in call order: `opacity(0.5).opacity(0.5)` is two wrappers, not one overwritten value.
Node Node::effect(const std::function<void(EffectContent&)>& edit) const {
    auto d = std::make_shared<NodeData>();
    edit(d->content.emplace<EffectContent>());
    d->children = {*this};
    return Node(std::move(d));
}

Node Node::frame(std::optional<double> width, std::optional<double> height, Alignment a) const {
    return wrap(FrameLayout{.width = width, .height = height, .alignment = a});
}

Node Node::frame(const FlexFrame& flex) const { return wrap(flex); }

Node Node::maxWidth(double w, Alignment a) const {
    FlexFrame f;
    f.maxWidth = w;
    f.alignment = a;
    return frame(f);
}

Node Node::padding(const QMarginsF& insets) const { return wrap(PaddingLayout{.insets = insets}); }

Node Node::fixedSize(bool horizontal, bool vertical) const {
    return wrap(FixedLayout{.horizontal = horizontal, .vertical = vertical});
}

// This node must stay the first child, as a wrapper takes its size from that one. Overlay uses the
// same child order, so only the kind tells which of the two is meant to lie behind.
Node Node::background(Node content, Alignment a) const {
    return make(Stacked<NodeKind::background>{{0, a}}, {*this, std::move(content)});
}

Node Node::overlay(Node content, Alignment a) const {
    return make(Stacked<NodeKind::overlay>{{0, a}}, {*this, std::move(content)});
}

Node Node::offset(double x, double y) const {
    return effect([&](EffectContent& d) { d.offset = QPointF(x, y); });
}

Node Node::scaleEffect(double s, QPointF anchor) const {
    return effect([&](EffectContent& d) {
        d.scale = s;
        d.scaleAnchor = anchor;
    });
}

Node Node::rotationEffect(double degrees, QPointF anchor) const {
    return effect([&](EffectContent& d) {
        d.rotation = degrees;
        d.rotationAnchor = anchor;
    });
}

Node Node::opacity(double o) const {
    return effect([&](EffectContent& d) { d.opacity = o; });
}

Node Node::clipShape(ShapeSpec shape) const {
    return effect([&](EffectContent& d) { d.clip = std::move(shape); });
}

Node Node::shadow(QColor color, double radius, double x, double y) const {
    return effect([&](EffectContent& d) { d.shadow = Shadow{color, radius, QPointF(x, y)}; });
}

Node Node::foreground(QColor color) const {
    return effect([&](EffectContent& d) { d.foreground = color; });
}

// `std::move(*this)` is needed in these modifiers: a named object is an lvalue even in a &&
// method, and would pick the copying `with`. Capturing by reference is fine because `with` runs
// the edit before it returns.
Node Node::id(const QString& id) && {
    return std::move(*this).with([&](NodeData& d) { d.id = id; });
}

Node Node::testTag(const QString& tag) && {
    return std::move(*this).with([&](NodeData& d) { d.tag = tag; });
}

Node Node::transition(Transition t) && {
    return std::move(*this).with([&](NodeData& d) { d.transition = t; });
}

// Bindings add up rather than replace each other, so a node can tie different curves to different
// values.
Node Node::animation(std::optional<Animation> curve, QVariant value) && {
    return std::move(*this).with([&](NodeData& d) { d.animations.push_back({curve, std::move(value)}); });
}

Node Node::allowsHitTesting(bool on) && {
    return std::move(*this).with([&](NodeData& d) { d.hitTesting = on; });
}

Node Node::onTap(std::function<void()> fn) && {
    return std::move(*this).with([&](NodeData& d) { d.editHandlers().onTap = std::move(fn); });
}

Node Node::onDoubleTap(std::function<void()> fn) && {
    return std::move(*this).with([&](NodeData& d) { d.editHandlers().onDoubleTap = std::move(fn); });
}

Node Node::button(std::function<void()> action, bool enabled) && {
    return std::move(*this).with([&](NodeData& d) {
        Handlers& h = d.editHandlers();
        h.buttonAction = std::move(action);
        h.buttonEnabled = enabled;
    });
}

Node Node::onHover(std::function<void(bool)> fn) && {
    return std::move(*this).with([&](NodeData& d) { d.editHandlers().onHover = std::move(fn); });
}

Node Node::onDrag(DragHandlers handlers) && {
    return std::move(*this).with([&](NodeData& d) { d.editHandlers().drag = std::move(handlers); });
}

Node Node::onAppear(std::function<void()> fn) && {
    return std::move(*this).with([&](NodeData& d) { d.editHandlers().onAppear = std::move(fn); });
}

Node Node::onDisappear(std::function<void()> fn) && {
    return std::move(*this).with([&](NodeData& d) { d.editHandlers().onDisappear = std::move(fn); });
}

Node Node::onSizeChange(std::function<void(QSizeF)> fn) && {
    return std::move(*this).with([&](NodeData& d) { d.editHandlers().onSizeChange = std::move(fn); });
}

Node Node::onFrameChange(std::function<void(QRectF)> fn) && {
    return std::move(*this).with([&](NodeData& d) { d.editHandlers().onFrameChange = std::move(fn); });
}

Node Node::toolTip(const QString& text) && {
    return std::move(*this).with([&](NodeData& d) { d.toolTip = text; });
}

// Replaces the whole description: a value, hidden flag or slider range set by an earlier call is
// lost.
Node Node::accessible(AccessibleRole role, const QString& name) && {
    Accessibility a;
    a.role = role;
    a.name = name;
    return std::move(*this).accessible(std::move(a));
}

Node Node::accessible(Accessibility a) && {
    return std::move(*this).with([&](NodeData& d) { d.accessibility = std::make_shared<const Accessibility>(std::move(a)); });
}

Node Node::timeline(Seconds period) && {
    return std::move(*this).with([&](NodeData& d) { d.timeline = period; });
}

Node Node::contextMenu(std::vector<MenuItem> items) && {
    return std::move(*this).with([&](NodeData& d) { d.editHandlers().contextMenu = std::move(items); });
}

// Sets the data callback alone; a preview or end callback from an earlier DragSource stays.
Node Node::dragSource(std::function<QMimeData*()> data) && {
    return std::move(*this).with([&](NodeData& d) { d.editHandlers().dragSource = std::move(data); });
}

Node Node::dragSource(DragSource source) && {
    return std::move(*this).with([&](NodeData& d) {
        Handlers& h = d.editHandlers();
        h.dragSource = std::move(source.data);
        h.dragPreview = std::move(source.preview);
        h.onDragEnded = std::move(source.ended);
    });
}

// The callback lives in the field's content, not in Handlers. On any other kind the call does
// nothing, so it must come before a wrapper: after `textField(...).padding(8)` the outer node is a
// padding.
Node Node::onFocusChange(std::function<void(bool)> fn) && {
    return std::move(*this).with([&](NodeData& d) {
        if (auto* field = std::get_if<FieldContent>(&d.content)) field->onFocusChange = std::move(fn);
    });
}

// Acts only on a shape itself, so call it before wrapping modifiers. Each end is clamped on its
// own, making `trim(-0.2, 1.5)` the full 0 to 1, but the ends are not put in order.
Node Node::trim(double from, double to) && {
    return std::move(*this).with([&](NodeData& d) {
        if (auto* shape = std::get_if<ShapeContent>(&d.content)) {
            shape->trimFrom = std::clamp(from, 0.0, 1.0);
            shape->trimTo = std::clamp(to, 0.0, 1.0);
        }
    });
}

// The colour is left unset, so the text takes the inherited foreground.
Node textField(const QString& value, const QString& placeholder, const TextStyle& style,
               std::function<void(const QString&)> onChange, std::function<void()> onSubmit) {
    FieldContent field;
    field.text = value;
    field.style = style;
    field.placeholder = placeholder;
    field.onTextChange = std::move(onChange);
    field.onSubmit = std::move(onSubmit);
    return make(std::move(field));
}

Node scrollView(Node content, bool horizontal) {
    return make(ScrollLayout{.horizontally = horizontal}, {std::move(content)});
}

Node text(const QString& value, double size, QFont::Weight weight) {
    TextStyle style;
    style.size = size;
    style.weight = weight;
    return text(value, style);
}

Node text(const QString& value, const TextStyle& style, std::optional<QColor> color) {
    return make(TextContent{value, style, color});
}

Node symbol(const QString& name, double size, QFont::Weight weight, std::optional<QColor> color) {
    return make(SymbolContent{name, size, weight, color});
}

Node image(const QImage& img, bool fills) {
    return make(ImageContent{img, fills});
}

// Leaves the stroke empty, as `strokedShape` leaves the fill empty; the trim keeps its default of
// the whole outline.
Node shape(ShapeSpec spec, Fill fill) {
    return make(ShapeContent{std::move(spec), std::move(fill), {}});
}

Node strokedShape(ShapeSpec spec, Stroke stroke) {
    return make(ShapeContent{std::move(spec), {}, stroke});
}

Node color(const QColor& c) {
    return make(ColorContent{c});
}

Node spacer(double minLength) {
    return make(SpacerContent{minLength});
}

Node customPaint(PaintFn paint, std::vector<double> animatedValues) {
    return make(PaintContent{std::move(paint), std::move(animatedValues), {}});
}

// The key has to change with everything the painter draws apart from the animated values, or a
// rebuild may skip a paint that was due.
Node customPaint(PaintFn paint, std::vector<double> animatedValues, QVariant key) {
    return make(PaintContent{std::move(paint), std::move(animatedValues), std::move(key)});
}

// The empty schedule means no timed rebuilds, which differs from a Schedule with period 0, meaning
// every frame.
Node stateful(DeferredBody body) {
    return make(DeferredContent{std::move(body), {}});
}

Node timelineView(Schedule schedule, DeferredBody body) {
    return make(DeferredContent{std::move(body), schedule});
}

// Adapts a body that needs no state to the common signature by ignoring the ViewState.
Node timelineView(Schedule schedule, std::function<Node(Seconds now)> body) {
    return timelineView(schedule, DeferredBody([body = std::move(body)](ViewState&, Seconds now) { return body(now); }));
}

// Only the cross-axis alignment is the caller's; the 0.5 along the stack's own axis is a filler,
// as in `vstack`.
Node hstack(std::vector<Node> children, double spacing, double alignY) {
    return make(Stacked<NodeKind::hstack>{StackLayout{spacing, {0.5, alignY}}}, std::move(children));
}

Node vstack(std::vector<Node> children, double spacing, double alignX) {
    return make(Stacked<NodeKind::vstack>{StackLayout{spacing, {alignX, 0.5}}}, std::move(children));
}

Node zstack(std::vector<Node> children, Alignment a) {
    return make(Stacked<NodeKind::zstack>{StackLayout{0, a}}, std::move(children));
}

} // namespace tw::ui
