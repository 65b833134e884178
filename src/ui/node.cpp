#include "ui/node.h"

#include <algorithm>

namespace tw::ui {

namespace {
Node make(NodeKind kind, const std::function<void(NodeData&)>& edit) {
    auto d = std::make_shared<NodeData>();
    d->kind = kind;
    edit(*d);
    return Node(std::move(d));
}
} // namespace

const std::optional<QColor>& NodeData::color() const {
    if (const auto* t = std::get_if<TextContent>(&content)) return t->color;
    if (const auto* f = std::get_if<FieldContent>(&content)) return f->color;
    if (const auto* s = std::get_if<SymbolContent>(&content)) return s->color;
    return as<ColorContent>().color;
}

Alignment NodeData::alignment() const {
    if (const auto* s = std::get_if<StackLayout>(&content)) return s->alignment;
    if (const auto* f = std::get_if<FrameLayout>(&content)) return f->alignment;
    return as<FlexFrame>().alignment;
}

Node Node::with(const std::function<void(NodeData&)>& edit) const& {
    auto d = d_ ? std::make_shared<NodeData>(*d_) : std::make_shared<NodeData>();
    edit(*d);
    return Node(std::move(d));
}

Node Node::with(const std::function<void(NodeData&)>& edit) && {
    // A temporary nobody else holds is edited where it is.
    if (!d_ || d_.use_count() != 1) return static_cast<const Node&>(*this).with(edit);
    edit(*d_);
    return Node(std::move(d_));
}

Node Node::wrap(NodeKind kind, const std::function<void(NodeData&)>& edit) const {
    return make(kind, [&](NodeData& d) {
        d.children = {*this};
        edit(d);
    });
}

Node Node::effect(const std::function<void(EffectContent&)>& edit) const {
    return wrap(NodeKind::effect, [&](NodeData& d) { edit(d.content.emplace<EffectContent>()); });
}

Node Node::frame(std::optional<double> width, std::optional<double> height, Alignment a) const {
    return wrap(NodeKind::frame, [&](NodeData& d) { d.content = FrameLayout{width, height, a}; });
}

Node Node::frame(const FlexFrame& flex) const {
    return wrap(NodeKind::flexFrame, [&](NodeData& d) { d.content = flex; });
}

Node Node::maxWidth(double w, Alignment a) const {
    FlexFrame f;
    f.maxWidth = w;
    f.alignment = a;
    return frame(f);
}

Node Node::padding(const QMarginsF& insets) const {
    return wrap(NodeKind::padding, [&](NodeData& d) { d.content = PaddingLayout{insets}; });
}

Node Node::fixedSize(bool horizontal, bool vertical) const {
    return wrap(NodeKind::fixedSize, [&](NodeData& d) { d.content = FixedLayout{horizontal, vertical}; });
}

Node Node::background(Node content, Alignment a) const {
    return make(NodeKind::background, [&](NodeData& d) {
        d.children = {*this, std::move(content)};
        d.content = StackLayout{0, a};
    });
}

Node Node::overlay(Node content, Alignment a) const {
    return make(NodeKind::overlay, [&](NodeData& d) {
        d.children = {*this, std::move(content)};
        d.content = StackLayout{0, a};
    });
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

Node Node::id(const QString& id) && {
    return std::move(*this).with([&](NodeData& d) { d.id = id; });
}

Node Node::testTag(const QString& tag) && {
    return std::move(*this).with([&](NodeData& d) { d.tag = tag; });
}

Node Node::transition(Transition t) && {
    return std::move(*this).with([&](NodeData& d) { d.transition = t; });
}

Node Node::animation(std::optional<Animation> curve, QVariant value) && {
    return std::move(*this).with([&](NodeData& d) { d.animations.push_back({curve, std::move(value)}); });
}

Node Node::allowsHitTesting(bool on) && {
    return std::move(*this).with([&](NodeData& d) { d.hitTesting = on; });
}

Node Node::onTap(std::function<void()> fn) && {
    return std::move(*this).with([&](NodeData& d) { d.onTap = std::move(fn); });
}

Node Node::onDoubleTap(std::function<void()> fn) && {
    return std::move(*this).with([&](NodeData& d) { d.onDoubleTap = std::move(fn); });
}

Node Node::button(std::function<void()> action, bool enabled) && {
    return std::move(*this).with([&](NodeData& d) {
        d.buttonAction = std::move(action);
        d.buttonEnabled = enabled;
    });
}

Node Node::onHover(std::function<void(bool)> fn) && {
    return std::move(*this).with([&](NodeData& d) { d.onHover = std::move(fn); });
}

Node Node::onDrag(DragHandlers handlers) && {
    return std::move(*this).with([&](NodeData& d) { d.drag = std::move(handlers); });
}

Node Node::onAppear(std::function<void()> fn) && {
    return std::move(*this).with([&](NodeData& d) { d.onAppear = std::move(fn); });
}

Node Node::onDisappear(std::function<void()> fn) && {
    return std::move(*this).with([&](NodeData& d) { d.onDisappear = std::move(fn); });
}

Node Node::onSizeChange(std::function<void(QSizeF)> fn) && {
    return std::move(*this).with([&](NodeData& d) { d.onSizeChange = std::move(fn); });
}

Node Node::onFrameChange(std::function<void(QRectF)> fn) && {
    return std::move(*this).with([&](NodeData& d) { d.onFrameChange = std::move(fn); });
}

Node Node::toolTip(const QString& text) && {
    return std::move(*this).with([&](NodeData& d) { d.toolTip = text; });
}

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
    return std::move(*this).with([&](NodeData& d) { d.contextMenu = std::move(items); });
}

Node Node::dragSource(std::function<QMimeData*()> data) && {
    return std::move(*this).with([&](NodeData& d) { d.dragSource = std::move(data); });
}

Node Node::dragSource(DragSource source) && {
    return std::move(*this).with([&](NodeData& d) {
        d.dragSource = std::move(source.data);
        d.dragPreview = std::move(source.preview);
        d.onDragEnded = std::move(source.ended);
    });
}

Node Node::onFocusChange(std::function<void(bool)> fn) && {
    return std::move(*this).with([&](NodeData& d) {
        if (auto* field = std::get_if<FieldContent>(&d.content)) field->onFocusChange = std::move(fn);
    });
}

Node Node::trim(double from, double to) && {
    return std::move(*this).with([&](NodeData& d) {
        if (auto* shape = std::get_if<ShapeContent>(&d.content)) {
            shape->trimFrom = std::clamp(from, 0.0, 1.0);
            shape->trimTo = std::clamp(to, 0.0, 1.0);
        }
    });
}

Node textField(const QString& value, const QString& placeholder, const TextStyle& style,
               std::function<void(const QString&)> onChange, std::function<void()> onSubmit) {
    return make(NodeKind::textField, [&](NodeData& d) {
        auto& field = d.content.emplace<FieldContent>();
        field.text = value;
        field.style = style;
        field.placeholder = placeholder;
        field.onTextChange = std::move(onChange);
        field.onSubmit = std::move(onSubmit);
    });
}

Node scrollView(Node content, bool horizontal) {
    return make(NodeKind::scroll, [&](NodeData& d) {
        d.children = {std::move(content)};
        d.content = ScrollLayout{horizontal};
    });
}

Node text(const QString& value, double size, QFont::Weight weight) {
    TextStyle style;
    style.size = size;
    style.weight = weight;
    return text(value, style);
}

Node text(const QString& value, const TextStyle& style, std::optional<QColor> color) {
    return make(NodeKind::text, [&](NodeData& d) { d.content = TextContent{value, style, color}; });
}

Node symbol(const QString& name, double size, QFont::Weight weight, std::optional<QColor> color) {
    return make(NodeKind::symbol, [&](NodeData& d) { d.content = SymbolContent{name, size, weight, color}; });
}

Node image(const QImage& img, bool fills) {
    return make(NodeKind::image, [&](NodeData& d) { d.content = ImageContent{img, fills}; });
}

Node shape(ShapeSpec spec, Fill fill) {
    return make(NodeKind::shape, [&](NodeData& d) { d.content = ShapeContent{std::move(spec), std::move(fill), {}}; });
}

Node strokedShape(ShapeSpec spec, Stroke stroke) {
    return make(NodeKind::shape, [&](NodeData& d) { d.content = ShapeContent{std::move(spec), {}, stroke}; });
}

Node color(const QColor& c) {
    return make(NodeKind::color, [&](NodeData& d) { d.content = ColorContent{c}; });
}

Node spacer(double minLength) {
    return make(NodeKind::spacer, [&](NodeData& d) { d.content = SpacerContent{minLength}; });
}

Node customPaint(PaintFn paint, std::vector<double> animatedValues) {
    return make(NodeKind::customPaint,
                [&](NodeData& d) { d.content = PaintContent{std::move(paint), std::move(animatedValues), {}}; });
}

Node customPaint(PaintFn paint, std::vector<double> animatedValues, QVariant key) {
    return make(NodeKind::customPaint, [&](NodeData& d) {
        d.content = PaintContent{std::move(paint), std::move(animatedValues), std::move(key)};
    });
}

Node stateful(DeferredBody body) {
    return make(NodeKind::deferred, [&](NodeData& d) { d.content = DeferredContent{std::move(body), {}}; });
}

Node timelineView(Schedule schedule, DeferredBody body) {
    return make(NodeKind::deferred, [&](NodeData& d) { d.content = DeferredContent{std::move(body), schedule}; });
}

Node timelineView(Schedule schedule, std::function<Node(Seconds now)> body) {
    return timelineView(schedule, DeferredBody([body = std::move(body)](ViewState&, Seconds now) { return body(now); }));
}

Node hstack(std::vector<Node> children, double spacing, double alignY) {
    return make(NodeKind::hstack, [&](NodeData& d) {
        d.children = std::move(children);
        d.content = StackLayout{spacing, {0.5, alignY}};
    });
}

Node vstack(std::vector<Node> children, double spacing, double alignX) {
    return make(NodeKind::vstack, [&](NodeData& d) {
        d.children = std::move(children);
        d.content = StackLayout{spacing, {alignX, 0.5}};
    });
}

Node zstack(std::vector<Node> children, Alignment a) {
    return make(NodeKind::zstack, [&](NodeData& d) {
        d.children = std::move(children);
        d.content = StackLayout{0, a};
    });
}

} // namespace tw::ui
