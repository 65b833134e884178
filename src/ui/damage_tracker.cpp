// What changed on the picture since the last look: each element's digest
// and place against what it drew last time.
#include "ui/damage_tracker.h"

#include "ui/damage_digest.h"

#include <functional>

namespace tw::ui {

QRectF drawnArea(const Presentation& presentation, const Element& e, const Transforms* transforms) {
    const QRectF r = presentation.accumulated(e, transforms).mapRect(presentation.frame(e));
    // A stroke or antialiasing reaches a little beyond the frame.
    const double reach = e.data().stroke() ? e.data().stroke()->width + 2 : 2;
    return r.adjusted(-reach, -reach, reach, reach);
}

DamageTracker::Damage DamageTracker::look(const QHash<QString, Element*>& index, Element* root,
                                          const Transforms& transforms) {
    // What each element draws now, against what it drew last time.
    QHash<QString, std::pair<size_t, QRectF>> now;
    now.reserve(index.size());
    QRectF damage;
    bool whole = wholeNext_ || drawn_.isEmpty();
    wholeNext_ = false;
    // Everything is painted again, and nothing is known of what changed.
    if (whole) currentShadows_.clear();

    const std::vector<ShadowCaster> casters = shadowCasters(index, &transforms);
    const auto shadows = [&](const QString& identity, const Element* e, const QRectF& where, const QRectF& before) {
        return movesAShadow(casters, identity, e, where, before, &transforms);
    };

    for (Element* e : index) {
        const size_t sig = drawnDigest(*e, p_);
        const QRectF where = drawnArea(p_, *e, &transforms);
        now.insert(e->identity, {sig, where});
        auto old = drawn_.constFind(e->identity);
        const bool same = sig != 0 && old != drawn_.constEnd() && old->first == sig && old->second == where;
        if (same || whole) continue;
        const QRectF before = old != drawn_.constEnd() ? old->second : QRectF();
        if (shadows(e->identity, e, where, before)) whole = true;
        damage |= where;
        damage |= before;
    }
    if (!whole) {
        for (auto it = drawn_.constBegin(); it != drawn_.constEnd() && !whole; ++it) {
            if (now.contains(it.key())) continue;
            if (shadows(it.key(), nullptr, it->second, {})) whole = true;
            damage |= it->second;
        }
    }
    // Not every change was looked at: no shade is known to hold.
    if (whole) currentShadows_.clear();
    drawn_ = std::move(now);
    casters_.reset();
    // What each part of the tree covers, for paints of a part of the view.
    if (root) {
        std::function<QRectF(Element&)> cover = [&](Element& e) {
            QRectF r = drawn_.value(e.identity).second;
            for (auto& c : e.children) r |= cover(*c);
            if (const auto& s = e.data().shadow(); s && e.kind() == NodeKind::effect) {
                // A shade reaches past what casts it.
                const double spread = s->radius * 1.5 + 2;
                r |= r.translated(s->offset).adjusted(-spread, -spread, spread, spread);
            }
            e.paintBounds = r;
            return r;
        };
        cover(*root);
    }
    return {whole, whole ? QRectF() : damage};
}

DamageTracker::Damage DamageTracker::repaint(const QHash<QString, Element*>& index, const QStringList& paints) {
    QRectF damage;
    for (const QString& id : paints) {
        Element* e = index.value(id);
        if (!e) continue;
        const QRectF where = drawnArea(p_, *e);
        // Nothing else changed since the last look: its casters hold.
        if (!casters_) casters_ = shadowCasters(index);
        if (movesAShadow(*casters_, id, e, where, where)) return {true, {}};
        damage |= where;
    }
    return {false, damage};
}

} // namespace tw::ui
