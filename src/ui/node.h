#pragma once

#include "ui/animation.h"
#include "ui/shape.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QMarginsF>
#include <QPointF>
#include <QString>
#include <QVariant>

class QMimeData;

#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <tuple>
#include <variant>
#include <vector>

class QPainter;

namespace tw::ui {

class ViewHost;

inline constexpr double infinity = std::numeric_limits<double>::infinity();

// The structs that say what a node draws list all their fields once, in
// order, in `fields()`; the damage digest reads them from there (and fails
// to build when one is left out), so what is drawn and what is compared
// for a repaint are one list.

// Where a child sits in a larger box: 0 leading/top, 0.5 centre, 1 trailing/bottom.
struct Alignment {
    double x = 0.5, y = 0.5;
    bool operator==(const Alignment&) const = default;
    auto fields() const { return std::tie(x, y); }
};
namespace align {
inline constexpr Alignment center{0.5, 0.5}, top{0.5, 0}, bottom{0.5, 1}, leading{0, 0.5}, trailing{1, 0.5},
    topLeading{0, 0}, topTrailing{1, 0}, bottomLeading{0, 1}, bottomTrailing{1, 1};
}

struct TextStyle {
    double size = 13; // points, drawn at that pixel size
    QFont::Weight weight = QFont::Normal;
    bool monospacedDigits = false;
    bool monospaced = false;
    bool wraps = false; // otherwise one line with a tail ellipsis
    int lineLimit = 0;  // 0: no limit (when wrapping)
    bool elidesInMiddle = false; // one line cut in the middle instead of at the end
    bool strikeOut = false;      // a line through every line of the text
    bool operator==(const TextStyle&) const = default;
    auto fields() const {
        return std::tie(size, weight, monospacedDigits, monospaced, wraps, lineLimit, elidesInMiddle, strikeOut);
    }
};

struct GradientStop {
    double at;
    QColor color;
    auto fields() const { return std::tie(at, color); }
};

// A solid colour or a linear gradient between two unit points of the rect.
struct Fill {
    QColor color;
    std::vector<GradientStop> stops;
    QPointF start{0, 0}, end{1, 1};
    static Fill solid(const QColor& c) { return Fill{c, {}, {}, {}}; }
    static Fill linear(std::vector<GradientStop> stops, QPointF start, QPointF end) {
        return Fill{{}, std::move(stops), start, end};
    }
    auto fields() const { return std::tie(color, stops, start, end); }
};

struct Stroke {
    QColor color = Qt::white;
    double width = 1;
    Qt::PenCapStyle cap = Qt::FlatCap;
    Qt::PenJoinStyle join = Qt::MiterJoin;
    double miterLimit = 10;
    // Dash and gap lengths in points, repeated; empty: a solid line.
    //   Stroke{.color = Qt::white, .width = 2, .dashes = {4, 3}}
    std::vector<double> dashes;
    double dashOffset = 0; // in points along the path
    auto fields() const { return std::tie(color, width, cap, join, miterLimit, dashes, dashOffset); }
};

struct Shadow {
    QColor color = Qt::black;
    double radius = 0;
    QPointF offset;
    auto fields() const { return std::tie(color, radius, offset); }
};

// How a node enters and leaves: fade, and a scale about a unit anchor.
struct Transition {
    bool fade = true;
    double scale = 1;
    QPointF anchor{0.5, 0.5};
    static Transition opacity() { return {}; }
    static Transition scaleAndFade(double scale, QPointF anchor) { return {true, scale, anchor}; }
};

// A pressed pointer followed outside the node's bounds until release.
struct DragHandlers {
    std::function<void(QPointF)> began;
    std::function<void(QPointF position, QPointF translation)> changed;
    std::function<void(QPointF position, QPointF translation)> ended;
};

// A drag out of the view (`Node::dragSource`): the data handed over, the
// picture under the pointer while dragging, and what became of the drag
// (the drop action; Qt::IgnoreAction when nobody took it).
//   .dragSource({[=] { return mimeFor(file); }, thumbnail, [=](Qt::DropAction a) { if (a == Qt::MoveAction) remove(file); }})
struct DragSource {
    std::function<QMimeData*()> data;
    QImage preview;
    std::function<void(Qt::DropAction)> ended;
};

// One entry of a context menu.
struct MenuItem {
    QString title;
    std::function<void()> action;
    bool enabled = true;
    bool separator = false;
    static MenuItem divider() { return {{}, {}, false, true}; }
};

enum class NodeKind {
    empty,
    text, symbol, image, shape, color, spacer, customPaint, textField,
    hstack, vstack, zstack,
    frame, flexFrame, padding, fixedSize, background, overlay, effect, scroll,
    // Built when its place in the tree is known: views with state of their
    // own and timeline views (`stateful`, `timelineView`).
    deferred,
};

// When a timeline view is rebuilt: every frame, or at the start of each
// period of wall time (every second, every minute).
struct Schedule {
    Seconds period = 0; // 0: every frame
    static Schedule everyFrame() { return {0}; }
    static Schedule everySecond() { return {1}; }
    static Schedule everyMinute() { return {60}; }
    auto fields() const { return std::tie(period); }
};

class Node;
class ViewState;
// Builds the content of a deferred node; `now` is the wall time of the build.
using DeferredBody = std::function<Node(ViewState&, Seconds now)>;

// Called with the node's presented rect, the current monotonic time and the
// presented values of the node's animated numbers.
using PaintFn = std::function<void(QPainter&, const QRectF&, Seconds, const std::vector<double>&)>;

struct FlexFrame {
    static constexpr NodeKind kind = NodeKind::flexFrame;
    std::optional<double> minWidth, idealWidth, maxWidth, minHeight, idealHeight, maxHeight;
    Alignment alignment = align::center;
    auto fields() const { return std::tie(minWidth, idealWidth, maxWidth, minHeight, idealHeight, maxHeight, alignment); }
};

// What a screen reader and the keyboard make of a node, declared beside it
// with the words a sighted user reads; a control that shows only a symbol
// is named after what it does ("Play", "Settings").
enum class AccessibleRole { none, button, pageTab, slider, textField, toggle, listItem, staticText };
struct Accessibility {
    AccessibleRole role = AccessibleRole::none;
    QString name;
    QString value;               // a slider's value as shown ("1:23", "40%")
    // What the picture tells beside the name ("Pinned", "24:58 left").
    QString description;
    std::optional<bool> checked; // toggles
    bool selected = false;       // the chip of the current tab
    // Sliders: where the value stands in its range, and moving it there.
    double minimum = 0, maximum = 1, current = 0;
    std::function<void(double)> setValue;
    // Nothing of the node or below it is read (a copy kept for measuring).
    // With neither role nor `hidden`, the node is no object itself, and
    // what it holds reads on its own.
    bool hidden = false;
};

class Node;

// What each kind of node holds beside what every node has; `kind` is the
// kind that holds it.
struct TextContent {
    static constexpr NodeKind kind = NodeKind::text;
    QString text;
    TextStyle style;
    std::optional<QColor> color; // else the inherited foreground
    auto fields() const { return std::tie(text, style, color); }
};
struct FieldContent : TextContent { // a text field's text beside its own
    static constexpr NodeKind kind = NodeKind::textField;
    QString placeholder;
    std::function<void(const QString&)> onTextChange;
    std::function<void()> onSubmit;
    std::function<void(bool)> onFocusChange;
    auto fields() const {
        return std::tie(static_cast<const TextContent&>(*this), placeholder, onTextChange, onSubmit, onFocusChange);
    }
};
struct SymbolContent {
    static constexpr NodeKind kind = NodeKind::symbol;
    QString name;
    double size = 13;
    QFont::Weight weight = QFont::Normal;
    std::optional<QColor> color;
    auto fields() const { return std::tie(name, size, weight, color); }
};
struct ImageContent {
    static constexpr NodeKind kind = NodeKind::image;
    QImage image;
    bool fills = false;
    auto fields() const { return std::tie(image, fills); }
};
struct ShapeContent {
    static constexpr NodeKind kind = NodeKind::shape;
    ShapeSpec shape;
    std::optional<Fill> fill;
    std::optional<Stroke> stroke;
    double trimFrom = 0, trimTo = 1; // the part of the outline drawn (0…1)
    auto fields() const { return std::tie(shape, fill, stroke, trimFrom, trimTo); }
};
struct ColorContent {
    static constexpr NodeKind kind = NodeKind::color;
    std::optional<QColor> color;
    auto fields() const { return std::tie(color); }
};
struct SpacerContent {
    static constexpr NodeKind kind = NodeKind::spacer;
    double minLength = 0;
    auto fields() const { return std::tie(minLength); }
};
struct PaintContent {
    static constexpr NodeKind kind = NodeKind::customPaint;
    PaintFn paint;
    std::vector<double> values; // animated for the painter (progress, levels)
    QVariant key;               // what the painter draws; invalid: unknown
    auto fields() const { return std::tie(paint, values, key); }
};
struct StackLayout { // stacks, background, overlay
    double spacing = 0;
    Alignment alignment = align::center;
    auto fields() const { return std::tie(spacing, alignment); }
};
template <NodeKind K> struct Stacked : StackLayout {
    static constexpr NodeKind kind = K;
    auto fields() const { return std::tie(static_cast<const StackLayout&>(*this)); }
};
struct FrameLayout {
    static constexpr NodeKind kind = NodeKind::frame;
    std::optional<double> width, height;
    Alignment alignment = align::center;
    auto fields() const { return std::tie(width, height, alignment); }
};
struct PaddingLayout {
    static constexpr NodeKind kind = NodeKind::padding;
    QMarginsF insets;
    auto fields() const { return std::tie(insets); }
};
struct FixedLayout {
    static constexpr NodeKind kind = NodeKind::fixedSize;
    bool horizontal = false, vertical = false;
    auto fields() const { return std::tie(horizontal, vertical); }
};
struct ScrollLayout {
    static constexpr NodeKind kind = NodeKind::scroll;
    bool horizontally = true;
    auto fields() const { return std::tie(horizontally); }
};
struct EffectContent { // an effect wrapper holds one or more
    static constexpr NodeKind kind = NodeKind::effect;
    QPointF offset;
    double scale = 1;
    QPointF scaleAnchor{0.5, 0.5};
    double opacity = 1;
    double rotation = 0; // degrees, clockwise
    QPointF rotationAnchor{0.5, 0.5};
    std::optional<ShapeSpec> clip;
    std::optional<Shadow> shadow;
    std::optional<QColor> foreground;
    auto fields() const {
        return std::tie(offset, scale, scaleAnchor, opacity, rotation, rotationAnchor, clip, shadow, foreground);
    }
};
struct DeferredContent { // state of its own, timelines
    static constexpr NodeKind kind = NodeKind::deferred;
    DeferredBody body;
    std::optional<Schedule> schedule;
    auto fields() const { return std::tie(body, schedule); }
};

// A node's content, one alternative for each kind in the order of
// `NodeKind`, so the content tells the kind.
using NodeContent =
    std::variant<std::monostate, TextContent, SymbolContent, ImageContent, ShapeContent, ColorContent, SpacerContent,
                 PaintContent, FieldContent, Stacked<NodeKind::hstack>, Stacked<NodeKind::vstack>,
                 Stacked<NodeKind::zstack>, FrameLayout, FlexFrame, PaddingLayout, FixedLayout,
                 Stacked<NodeKind::background>, Stacked<NodeKind::overlay>, EffectContent, ScrollLayout, DeferredContent>;
namespace detail {
template <size_t... I> constexpr bool contentInKindOrder(std::index_sequence<I...>) {
    return ((std::variant_alternative_t<I + 1, NodeContent>::kind == NodeKind(I + 1)) && ...);
}
// How many of the alternatives are a `T` or made from one, and are a `T`.
template <typename T, typename Variant> struct Holders;
template <typename T, typename... A> struct Holders<T, std::variant<A...>> {
    static constexpr size_t made = (size_t(std::is_base_of_v<T, A>) + ...);
    static constexpr size_t exactly = (size_t(std::is_same_v<T, A>) + ...);
};
} // namespace detail
static_assert(std::variant_size_v<NodeContent> == size_t(NodeKind::deferred) + 1 &&
              detail::contentInKindOrder(std::make_index_sequence<std::variant_size_v<NodeContent> - 1>()));

// What a node answers: taps, presses, drags, hovers, its menu, and its own
// coming, going and moving.
struct Handlers {
    std::function<void()> onTap;
    std::function<void()> onDoubleTap;
    std::function<void()> buttonAction;
    bool buttonEnabled = true;
    std::function<void(bool)> onHover;
    std::optional<DragHandlers> drag;
    std::function<void()> onAppear, onDisappear;
    std::function<void(QSizeF)> onSizeChange;
    std::function<void(QRectF)> onFrameChange; // the laid-out frame in view coordinates
    std::vector<MenuItem> contextMenu;
    // Dragging the node out of the view: the data to hand over, asked for
    // when the pointer has moved past the drag distance.
    std::function<QMimeData*()> dragSource;
    QImage dragPreview;
    std::function<void(Qt::DropAction)> onDragEnded;
};

struct NodeData {
    // Containers and wrappers.
    std::vector<Node> children;

    // Behaviour.
    QString id;
    QString tag;
    std::optional<Transition> transition;
    struct Binding {
        std::optional<Animation> curve; // none: changes of `value` are not animated
        QVariant value;
    };
    std::vector<Binding> animations;
    bool hitTesting = true;
    QString toolTip;
    // Shared, so that the modifiers' copies of a node stay small.
    std::shared_ptr<const Accessibility> accessibility;
    std::optional<Seconds> timeline; // 0: every frame
    // Shared by the copies of a node until one of them changes its own.
    const Handlers& handlers() const {
        static const Handlers none;
        return handlers_ ? *handlers_ : none;
    }
    Handlers& editHandlers();

    // What the kind holds of its own: a wrapper carries no leaf's fields.
    NodeContent content;
    NodeKind kind() const { return NodeKind(content.index()); }
    // The content as a `T` (a text field's counts as a text's, a stack's
    // as a `StackLayout`), or a `T` as made when the node is of a kind
    // that holds none.
    template <typename T> const T& as() const {
        if (const T* c = find<T>()) return *c;
        static const T none{};
        return none;
    }

    // Leaves.
    const QString& text() const { return as<TextContent>().text; }
    const TextStyle& textStyle() const { return as<TextContent>().style; }
    const QString& symbolName() const { return as<SymbolContent>().name; }
    double symbolSize() const { return as<SymbolContent>().size; }
    // A text's, a symbol's or a colour leaf's own colour.
    const std::optional<QColor>& color() const;
    const QImage& image() const { return as<ImageContent>().image; }
    bool imageFills() const { return as<ImageContent>().fills; }
    const ShapeSpec& shape() const { return as<ShapeContent>().shape; }
    const std::optional<Fill>& fill() const { return as<ShapeContent>().fill; }
    const std::optional<Stroke>& stroke() const { return as<ShapeContent>().stroke; }
    double trimFrom() const { return as<ShapeContent>().trimFrom; }
    double trimTo() const { return as<ShapeContent>().trimTo; }
    double spacerMin() const { return as<SpacerContent>().minLength; }
    const PaintFn& paint() const { return as<PaintContent>().paint; }
    const std::vector<double>& paintValues() const { return as<PaintContent>().values; }
    const QVariant& paintKey() const { return as<PaintContent>().key; }
    // Text field.
    const QString& placeholder() const { return as<FieldContent>().placeholder; }
    const std::function<void(const QString&)>& onTextChange() const { return as<FieldContent>().onTextChange; }
    const std::function<void()>& onSubmit() const { return as<FieldContent>().onSubmit; }
    const std::function<void(bool)>& onFocusChange() const { return as<FieldContent>().onFocusChange; }
    // Containers and layout wrappers.
    bool scrollsHorizontally() const { return as<ScrollLayout>().horizontally; }
    double spacing() const { return as<StackLayout>().spacing; }
    Alignment alignment() const;
    const std::optional<double>& width() const { return as<FrameLayout>().width; }
    const std::optional<double>& height() const { return as<FrameLayout>().height; }
    const FlexFrame& flex() const { return as<FlexFrame>(); }
    const QMarginsF& insets() const { return as<PaddingLayout>().insets; }
    bool fixedHorizontal() const { return as<FixedLayout>().horizontal; }
    bool fixedVertical() const { return as<FixedLayout>().vertical; }
    // Effects.
    const EffectContent& effect() const { return as<EffectContent>(); }
    QPointF offset() const { return effect().offset; }
    double scale() const { return effect().scale; }
    QPointF scaleAnchor() const { return effect().scaleAnchor; }
    double opacity() const { return effect().opacity; }
    double rotation() const { return effect().rotation; }
    QPointF rotationAnchor() const { return effect().rotationAnchor; }
    const std::optional<ShapeSpec>& clip() const { return effect().clip; }
    const std::optional<Shadow>& shadow() const { return effect().shadow; }
    const std::optional<QColor>& foreground() const { return effect().foreground; }
    // Deferred content.
    const DeferredBody& body() const { return as<DeferredContent>().body; }
    const std::optional<Schedule>& schedule() const { return as<DeferredContent>().schedule; }

private:
    // The content when it is a `T` or made from one.
    template <typename T> const T* find() const {
        using Holders = detail::Holders<T, NodeContent>;
        static_assert(Holders::made > 0, "no kind of node holds this");
        if constexpr (Holders::made == 1 && Holders::exactly == 1) {
            return std::get_if<T>(&content);
        } else {
            return std::visit([](const auto& c) -> const T* {
                if constexpr (std::is_base_of_v<T, std::decay_t<decltype(c)>>) return &c;
                else return nullptr;
            }, content);
        }
    }
    std::shared_ptr<Handlers> handlers_;
};

// A view tree node: a cheap handle; modifiers return new nodes. Behaviour
// modifiers on a temporary edit it in place, so a chain of them copies
// nothing.
class Node {
public:
    Node() = default;
    explicit Node(std::shared_ptr<NodeData> d) : d_(std::move(d)) {}

    bool isEmpty() const { return kind() == NodeKind::empty; }
    const NodeData& data() const { return *d_; }
    NodeKind kind() const { return d_ ? d_->kind() : NodeKind::empty; }

    // Layout.
    Node frame(std::optional<double> width, std::optional<double> height, Alignment a = align::center) const;
    Node frame(const FlexFrame& flex) const;
    Node maxWidth(double w = infinity, Alignment a = align::center) const;
    Node padding(double all) const { return padding(QMarginsF(all, all, all, all)); }
    Node padding(double horizontal, double vertical) const {
        return padding(QMarginsF(horizontal, vertical, horizontal, vertical));
    }
    Node padding(const QMarginsF& insets) const;
    Node fixedSize(bool horizontal = true, bool vertical = true) const;
    Node background(Node content, Alignment a = align::center) const;
    Node overlay(Node content, Alignment a = align::center) const;

    // Drawing.
    Node offset(double x, double y) const;
    Node scaleEffect(double s, QPointF anchor = {0.5, 0.5}) const;
    // Turns the node and its content about a unit anchor (animatable):
    //   symbol("view-refresh-symbolic").rotationEffect(spinning ? 360 : 0)
    Node rotationEffect(double degrees, QPointF anchor = {0.5, 0.5}) const;
    Node opacity(double o) const;
    Node clipShape(ShapeSpec shape) const;
    Node clipped() const { return clipShape(ShapeSpec::rect()); }
    Node shadow(QColor color, double radius, double x = 0, double y = 0) const;
    Node foreground(QColor color) const;

    // Behaviour (set on this node, no wrapper). The edit is written once, for
    // a temporary; a node held elsewhere edits a new handle to its data,
    // which copies the data first.
    Node id(const QString& id) const& { return Node(*this).id(id); }
    Node id(const QString& id) &&;
    Node testTag(const QString& tag) const& { return Node(*this).testTag(tag); }
    Node testTag(const QString& tag) &&;
    Node transition(Transition t) const& { return Node(*this).transition(t); }
    Node transition(Transition t) &&;
    Node animation(std::optional<Animation> curve, QVariant value) const& {
        return Node(*this).animation(curve, std::move(value));
    }
    Node animation(std::optional<Animation> curve, QVariant value) &&;
    Node allowsHitTesting(bool on) const& { return Node(*this).allowsHitTesting(on); }
    Node allowsHitTesting(bool on) &&;
    Node onTap(std::function<void()> fn) const& { return Node(*this).onTap(std::move(fn)); }
    Node onTap(std::function<void()> fn) &&;
    Node button(std::function<void()> action, bool enabled = true) const& {
        return Node(*this).button(std::move(action), enabled);
    }
    Node button(std::function<void()> action, bool enabled = true) &&;
    Node onHover(std::function<void(bool)> fn) const& { return Node(*this).onHover(std::move(fn)); }
    Node onHover(std::function<void(bool)> fn) &&;
    Node onDrag(DragHandlers handlers) const& { return Node(*this).onDrag(std::move(handlers)); }
    Node onDrag(DragHandlers handlers) &&;
    Node onAppear(std::function<void()> fn) const& { return Node(*this).onAppear(std::move(fn)); }
    Node onAppear(std::function<void()> fn) &&;
    Node onDisappear(std::function<void()> fn) const& { return Node(*this).onDisappear(std::move(fn)); }
    Node onDisappear(std::function<void()> fn) &&;
    Node onSizeChange(std::function<void(QSizeF)> fn) const& { return Node(*this).onSizeChange(std::move(fn)); }
    Node onSizeChange(std::function<void(QSizeF)> fn) &&;
    Node onFrameChange(std::function<void(QRectF)> fn) const& { return Node(*this).onFrameChange(std::move(fn)); }
    Node onFrameChange(std::function<void(QRectF)> fn) &&;
    Node toolTip(const QString& text) const& { return Node(*this).toolTip(text); }
    Node toolTip(const QString& text) &&;
    //   symbol("play.fill").button(play).accessible(AccessibleRole::button, "Play")
    Node accessible(AccessibleRole role, const QString& name) const& { return Node(*this).accessible(role, name); }
    Node accessible(AccessibleRole role, const QString& name) &&;
    Node accessible(Accessibility a) const& { return Node(*this).accessible(std::move(a)); }
    Node accessible(Accessibility a) &&;
    Node timeline(Seconds period) const& { return Node(*this).timeline(period); }
    Node timeline(Seconds period) &&;
    Node contextMenu(std::vector<MenuItem> items) const& { return Node(*this).contextMenu(std::move(items)); }
    Node contextMenu(std::vector<MenuItem> items) &&;
    Node dragSource(std::function<QMimeData*()> data) const& { return Node(*this).dragSource(std::move(data)); }
    Node dragSource(std::function<QMimeData*()> data) &&;
    // A second tap on the node soon after the first (the first still taps):
    //   .onDoubleTap([=] { rename(item); })
    Node onDoubleTap(std::function<void()> fn) const& { return Node(*this).onDoubleTap(std::move(fn)); }
    Node onDoubleTap(std::function<void()> fn) &&;
    // Drag out with a preview under the pointer and the drop result reported:
    //   .dragSource({[=] { return mime(); }, thumb, [=](Qt::DropAction a) { ended(a); }})
    Node dragSource(DragSource source) const& { return Node(*this).dragSource(std::move(source)); }
    Node dragSource(DragSource source) &&;
    // Text field: told when it gains (true) or loses the keyboard.
    Node onFocusChange(std::function<void(bool)> fn) const& { return Node(*this).onFocusChange(std::move(fn)); }
    Node onFocusChange(std::function<void(bool)> fn) &&;
    // Shape: draws only the part of its outline between two fractions
    // (animatable), e.g. a progress ring:
    //   strokedShape(ShapeSpec::circle(), ring).trim(0, progress).rotationEffect(-90)
    Node trim(double from, double to) const& { return Node(*this).trim(from, to); }
    Node trim(double from, double to) &&;

    // For the leaf builders.
    Node with(const std::function<void(NodeData&)>& edit) const&;
    Node with(const std::function<void(NodeData&)>& edit) &&;

private:
    // A wrapper holding this node.
    template <typename Content> Node wrap(Content&& content) const;
    Node effect(const std::function<void(EffectContent&)>& edit) const;
    std::shared_ptr<NodeData> d_;
};

// State local to one view, created when the view first shows and dropped
// when it goes (see `stateful`). A cheap handle: handlers keep a copy; a
// write after the view has gone is ignored.
class ViewState {
public:
    ViewState() = default;
    QVariant value(const QString& key, const QVariant& fallback = {}) const;
    template <typename T> T get(const QString& key, const T& fallback = T()) const {
        const QVariant v = value(key);
        return v.isValid() ? v.value<T>() : fallback;
    }
    // Stores and rebuilds soon (at once after the handler that called it).
    void set(const QString& key, const QVariant& value) const;
    // The same, with the rebuild's changes animated by `curve`.
    void set(const QString& key, const QVariant& value, const Animation& curve) const;
    bool isLive() const;
    // The host, while both it and the view live.
    ViewHost* host() const;

private:
    friend class ViewHost;
    struct Storage;
    std::shared_ptr<Storage> s_;
};

// Leaves.
Node text(const QString& text, double size = 13, QFont::Weight weight = QFont::Normal);
Node text(const QString& text, const TextStyle& style, std::optional<QColor> color = std::nullopt);
Node symbol(const QString& name, double size = 13, QFont::Weight weight = QFont::Normal,
            std::optional<QColor> color = std::nullopt);
Node image(const QImage& image, bool fills = false);
Node shape(ShapeSpec spec, Fill fill);
Node strokedShape(ShapeSpec spec, Stroke stroke);
Node color(const QColor& c);
Node spacer(double minLength = 0);
// A rebuild that gives an unchanged tree skips the paint; a custom paint
// counts as changed on every rebuild unless it has a `key` that says what
// it draws (the same key and values: the same picture).
//   customPaint(drawBoard, {}, board.revision())
Node customPaint(PaintFn paint, std::vector<double> animatedValues = {});
Node customPaint(PaintFn paint, std::vector<double> animatedValues, QVariant key);
// One line of editable text; typing reports the new text through `onChange`
// (the caller stores it and rebuilds), Return calls `onSubmit`.
Node textField(const QString& text, const QString& placeholder, const TextStyle& style,
               std::function<void(const QString&)> onChange, std::function<void()> onSubmit = {});
// Content larger than the view along one axis, moved by the wheel and
// clipped to the view.
Node scrollView(Node content, bool horizontal = true);

// A view with state of its own, kept per identity: created when it first
// shows, dropped when it disappears, so a view shown again starts afresh.
//   stateful([](ViewState& s, Seconds) {
//       const bool hover = s.get<bool>("hover");
//       return symbol("play").opacity(hover ? 1 : 0.6).onHover([s](bool in) { s.set("hover", in); });
//   })
Node stateful(DeferredBody body);
// A subtree rebuilt on a schedule without rebuilding the rest of the view:
// every frame (a game board, a marquee driven by time), every second or
// at each minute (clocks). Stops with its view.
//   timelineView(Schedule::everyMinute(), [](Seconds now) { return text(clockText(now)); })
Node timelineView(Schedule schedule, std::function<Node(Seconds now)> body);
Node timelineView(Schedule schedule, DeferredBody body);

// Containers. Empty nodes keep their slot, so a conditional child does not
// shift the identity of the ones after it.
Node hstack(std::vector<Node> children, double spacing = 8, double alignY = 0.5);
Node vstack(std::vector<Node> children, double spacing = 8, double alignX = 0.5);
Node zstack(std::vector<Node> children, Alignment a = align::center);

inline Node when(bool condition, const Node& node) { return condition ? node : Node(); }

} // namespace tw::ui
