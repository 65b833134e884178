#pragma once

#include "ui/presentation.h"

#include <QHash>
#include <QSet>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

namespace tw::ui {

// Where an element draws, in view coordinates, with what antialiasing and
// strokes add.
QRectF drawnArea(const Presentation& presentation, const Element& e, const Transforms* transforms = nullptr);

// What the picture holds since the last look at the tree: what each element
// drew (a digest and where), to skip the paint of a rebuild that changed
// nothing and to find what a change damaged; and which shadows' shades
// still hold, so that a shade is made again only when its outline may have
// changed.
class DamageTracker {
public:
    explicit DamageTracker(const Presentation& presentation) : p_(presentation) {}

    struct Damage {
        bool whole = false; // everything is to be painted again
        QRectF area;        // else this (view coordinates; empty: nothing)
    };
    // What changed since the last look, against the tree as it stands now
    // (`index`, `root`, placed by `transforms`), which it remembers. Sets
    // each element's paint bounds.
    Damage look(const QHash<QString, Element*>& index, Element* root, const Transforms& transforms);
    // What the custom paints `paints` (identities) damage when only their
    // time changed since the last look.
    Damage repaint(const QHash<QString, Element*>& index, const QStringList& paints);
    // The next look finds everything changed.
    void damageAll() { wholeNext_ = true; }
    // The tree was built again: what was found in the old one is gone.
    void treeChanged() { casters_.reset(); }

    // Shadow casters whose outline has not changed since they cast their
    // shade, and those a paint cast anew.
    const QSet<QString>& currentShadows() const { return currentShadows_; }
    void shadowsCast(const QSet<QString>& cast) { currentShadows_ |= cast; }

private:
    struct ShadowCaster {
        QString identity;
        const Element* element = nullptr; // only while the tree it was found in stands
        std::vector<QRectF> backdrops;    // opaque fills below it, unchanged since drawn
    };
    // Shadows (shadow_tracker.cpp).
    std::vector<ShadowCaster> shadowCasters(const QHash<QString, Element*>& index,
                                            const Transforms* transforms = nullptr) const;
    // Whether a change at `where` (drawn at `before` last time) of the
    // element `e` (none when it is gone) may change the outline of a shadow;
    // the shades it may change are no longer current.
    bool movesAShadow(const std::vector<ShadowCaster>& casters, const QString& identity, const Element* e,
                      const QRectF& where, const QRectF& before, const Transforms* transforms = nullptr);

    const Presentation& p_;
    QHash<QString, std::pair<size_t, QRectF>> drawn_;
    bool wholeNext_ = false;
    QSet<QString> currentShadows_;
    // The casters as the last look left them, for repaints between.
    std::optional<std::vector<ShadowCaster>> casters_;
};

} // namespace tw::ui
