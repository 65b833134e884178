// A digest of what an element draws, to tell whether it draws the same.
#include "ui/damage_digest.h"

#include "ui/kind_properties.h"

#include <array>
#include <functional>
#include <optional>
#include <tuple>
#include <type_traits>
#include <variant>
#include <vector>

namespace tw::ui {

namespace {

size_t mix(size_t seed, size_t v) { return seed ^ (v + 0x9e3779b97f4a7c15ull + (seed << 6) + (seed >> 2)); }
size_t hashDouble(double v) { return qHash(v); }
size_t hashColor(const QColor& c) { return c.isValid() ? size_t(c.rgba64()) : 1; }
size_t hashValues(size_t seed, std::span<const double> v) {
    for (double x : v) seed = mix(seed, hashDouble(x));
    return seed;
}

// How many fields an aggregate has, as brace initialisation counts them (a
// base counts as one).
struct AnyField {
    template <typename T> operator T() const;
};
template <typename T, typename... Taken> consteval size_t fieldCount() {
    if constexpr (requires { T{Taken{}..., AnyField{}}; }) return fieldCount<T, Taken..., AnyField>();
    else return sizeof...(Taken);
}

template <typename T> struct IsOptional : std::false_type {};
template <typename T> struct IsOptional<std::optional<T>> : std::true_type {};
template <typename T> struct IsVector : std::false_type {};
template <typename T> struct IsVector<std::vector<T>> : std::true_type {};
template <typename T> struct IsFunction : std::false_type {};
template <typename Signature> struct IsFunction<std::function<Signature>> : std::true_type {};

// Adds a value of what a node holds to the digest, a struct by its
// `fields()`.
template <typename T> size_t hashAppend(size_t h, const T& v) {
    if constexpr (requires { v.fields(); }) {
        static_assert(fieldCount<T>() == std::tuple_size_v<decltype(v.fields())>,
                      "a field is missing from fields(): it would not be repainted when it changes");
        std::apply([&](const auto&... field) { ((h = hashAppend(h, field)), ...); }, v.fields());
        return h;
    } else if constexpr (std::is_floating_point_v<T>) {
        return mix(h, hashDouble(v));
    } else if constexpr (std::is_integral_v<T> || std::is_enum_v<T>) {
        return mix(h, size_t(v));
    } else if constexpr (std::is_same_v<T, QString>) {
        return mix(h, qHash(v));
    } else if constexpr (std::is_same_v<T, QColor>) {
        return mix(h, hashColor(v));
    } else if constexpr (std::is_same_v<T, QPointF>) {
        return mix(mix(h, hashDouble(v.x())), hashDouble(v.y()));
    } else if constexpr (std::is_same_v<T, QMarginsF>) {
        return hashValues(h, std::array{v.left(), v.top(), v.right(), v.bottom()});
    } else if constexpr (std::is_same_v<T, QImage>) {
        return mix(h, size_t(v.cacheKey()));
    } else if constexpr (std::is_same_v<T, QVariant>) {
        return mix(h, qHash(v.toString()) ^ size_t(v.typeId()));
    } else if constexpr (IsOptional<T>::value) {
        return v ? hashAppend(mix(h, 1), *v) : mix(h, 0);
    } else if constexpr (IsVector<T>::value) {
        h = mix(h, v.size());
        for (const auto& x : v) h = hashAppend(h, x);
        return h;
    } else if constexpr (IsFunction<T>::value) {
        // Code is told apart by its type (a circle's outline from a
        // rectangle's); what a custom paint draws, by its key. The type's
        // address, as its hash_code hashes the name on every frame; a type
        // seen at two addresses only costs a repaint.
        return mix(h, reinterpret_cast<uintptr_t>(&v.target_type()));
    } else {
        static_assert(std::is_same_v<T, std::monostate>, "no digest for this type");
        return h;
    }
}

// What an element draws that does not animate: its node's content, and
// what the element keeps beside it (a text as laid out, a field's editing).
size_t hashFixed(size_t h, const Element& e) {
    h = std::visit([h](const auto& content) { return hashAppend(h, content); }, e.data().content);
    switch (e.kind()) {
    case NodeKind::text:
        h = mix(h, qHash(e.shownText));
        for (const QString& l : e.lines) h = mix(h, qHash(l));
        return h;
    case NodeKind::textField:
        h = mix(h, size_t(e.focused) + size_t(e.caret) * 3 + size_t(e.anchor) * 7919);
        return mix(h, qHash(e.preedit));
    default:
        return h;
    }
}

} // namespace

size_t drawnDigest(const Element& e, const Presentation& p) {
    const auto& d = e.data();
    // Without a key nobody can say whether a custom paint draws the same.
    if (e.kind() == NodeKind::customPaint && !d.paintKey().isValid()) return 0;
    size_t h = mix(qHash(e.identity), size_t(d.kind()));
    h = mix(h, hashColor(e.foreground));
    h = mix(h, e.exiting);
    h = hashFixed(h, e);
    if (d.transition) h = mix(h, 23);
    h = mix(h, hashDouble(p.opacity(e)));
    // What animates: the node's value, and the one presented now.
    std::vector<double> scratch;
    forEachAnimated(e, [&](Animated property, std::span<const double> target) {
        h = hashValues(mix(h, size_t(property) + 1), target);
        h = hashValues(h, p.valueNow(e, property, target, scratch));
    });
    return h == 0 ? 1 : h;
}

} // namespace tw::ui
