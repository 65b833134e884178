// Which changes can move a shadow's outline, so that its shade is made again
// only then.
#include "ui/damage_tracker.h"

#include "ui/damage_digest.h"
#include "ui/kind_properties.h"

#include <functional>

namespace tw::ui {

namespace {

// Whether `identity` is the element `ancestor` or lies below it.
bool isWithin(const QString& identity, const QString& ancestor) {
    if (!identity.startsWith(ancestor)) return false;
    return identity.size() == ancestor.size() || identity.at(ancestor.size()) == QLatin1Char('/');
}

} // namespace

// A shadow follows the outline of what casts it, so a change under one
// repaints everything, unless it lies on an opaque fill of that group which
// itself stays as it was drawn: there the outline is the fill's, whatever is
// drawn over it.
std::vector<DamageTracker::ShadowCaster> DamageTracker::shadowCasters(const QHash<QString, Element*>& index,
                                                                      const Transforms* transforms) const {
    std::vector<ShadowCaster> casters;
    for (Element* e : index) {
        if (e->exiting || e->kind() != NodeKind::effect || !e->data().shadow()) continue;
        if (presentedColor(p_, *e, Animated::shadow).alpha() == 0) continue;
        ShadowCaster c{e->identity, e, {}};
        std::function<void(const Element&, double)> walk = [&](const Element& x, double opacity) {
            if (x.exiting) return;
            opacity *= p_.opacity(x);
            if (x.kind() == NodeKind::color && opacity >= 0.999 &&
                presentedColor(p_, x, Animated::fill).alpha() == 255) {
                const auto drawn = drawn_.constFind(x.identity);
                const size_t sig = drawnDigest(x, p_);
                if (sig != 0 && drawn != drawn_.constEnd() && drawn->first == sig &&
                    drawn->second == drawnArea(p_, x, transforms))
                    c.backdrops.push_back(p_.accumulated(x, transforms).mapRect(p_.frame(x)));
            }
            for (const auto& child : x.children) walk(*child, opacity);
        };
        for (const auto& child : e->children) walk(*child, 1);
        casters.push_back(std::move(c));
    }
    return casters;
}

bool DamageTracker::movesAShadow(const std::vector<ShadowCaster>& casters, const QString& identity, const Element* e,
                                 const QRectF& where, const QRectF& before, const Transforms* transforms) {
    bool moves = false;
    for (const ShadowCaster& c : casters) {
        if (!isWithin(identity, c.identity)) continue;
        // Nothing shows outside a clip between the change and the caster, so
        // only what falls inside it can change the outline.
        std::optional<QRectF> clip;
        for (const Element* x = e ? e->parent : nullptr; x && x != c.element; x = x->parent) {
            const bool clips = (x->kind() == NodeKind::effect && x->data().clip()) || x->kind() == NodeKind::scroll;
            if (!clips) continue;
            const QRectF r = p_.accumulated(*x, transforms).mapRect(p_.frame(*x));
            clip = clip ? *clip & r : r;
        }
        const auto covered = [&](QRectF r) {
            if (clip) r &= *clip;
            if (r.isEmpty()) return true;
            for (const QRectF& b : c.backdrops)
                if (b.contains(r)) return true;
            return false;
        };
        if (!covered(where) || !covered(before)) {
            currentShadows_.remove(c.identity);
            moves = true;
        }
    }
    return moves;
}

} // namespace tw::ui
