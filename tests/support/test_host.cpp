/*
 * Answers test queries by walking the host's element tree and reading frames and opacities from
 * its presentation. Lookups by tag go through find(), and the hit, tooltip and menu queries then
 * probe the centre of the frame it leads to, as a pointer would. Clicks and menu choices flush the
 * host at the end, so that the next query sees their effect.
 */
#include "support/test_host.h"

namespace tw::ui {

namespace {
// Adds a parent before its children and follows drawOrder(), so matches come out in drawing order;
// the first match is the one drawn earliest.
template <typename Pred> void collect(Element& e, Pred&& pred, std::vector<Element*>& out) {
    if (pred(e)) out.push_back(&e);
    for (const Element* c : e.drawOrder()) collect(*const_cast<Element*>(c), pred, out);
}
} // namespace

std::vector<Element*> TestHost::findAll(const QString& tag) {
    std::vector<Element*> out;
    if (Element* root = host_.root()) collect(*root, [&](const Element& e) { return e.data().tag == tag; }, out);
    return out;
}

Element* TestHost::find(const QString& tag) {
    // A live node wins over one that is leaving under the same tag.
    Element* leaving = nullptr;
    for (Element* e : findAll(tag)) {
        if (!isExiting(*e)) return e;
        // Keeps the first leaving match, in case no live one follows.
        leaving = leaving ? leaving : e;
    }
    return leaving;
}

std::vector<Element*> TestHost::findKind(NodeKind kind) {
    std::vector<Element*> out;
    if (Element* root = host_.root()) collect(*root, [&](const Element& e) { return e.kind() == kind; }, out);
    return out;
}

bool TestHost::isExiting(const Element& e) const {
    // The flag may sit on an ancestor only: a child of a leaving container counts as leaving too.
    for (const Element* x = &e; x; x = x->parent)
        if (x->exiting) return true;
    return false;
}

QRectF TestHost::frame(const Element& e) {
    const auto& p = host_.presentation();
    return p.accumulated(e).mapRect(p.frame(e));
}

QRectF TestHost::frame(const QString& tag) {
    Element* e = find(tag);
    // An unknown tag gives a null rectangle, whose centre is (0, 0). Use exists() to tell this
    // apart from a node that is really there.
    return e ? frame(*e) : QRectF();
}

double TestHost::opacity(const Element& e) {
    double o = 1;
    // A node at 0.5 inside a parent at 0.5 gives 0.25, and one fully transparent ancestor gives 0.
    for (const Element* x = &e; x; x = x->parent) o *= host_.presentation().opacity(*x);
    return o;
}

double TestHost::opacity(const QString& tag) {
    Element* e = find(tag);
    return e ? opacity(*e) : 0;
}

bool TestHost::isHittable(const QString& tag) {
    Element* e = find(tag);
    if (!e) return false;
    // Being anywhere on the hit path is enough; the node need not be its first or last entry.
    for (Element* x : host_.hitPathAt(frame(*e).center()))
        if (x == e) return true;
    return false;
}

QStringList TestHost::texts() {
    QStringList out;
    // Text laid out in several lines reports just its first line; otherwise the whole shown text
    // is used. Nodes faded to 0.001 or below are left out.
    for (Element* e : findKind(NodeKind::text))
        if (opacity(*e) > 0.001) out << (e->lines.size() > 1 ? e->lines.front() : e->shownText);
    return out;
}

QStringList TestHost::symbols() {
    QStringList out;
    for (Element* e : findKind(NodeKind::symbol))
        if (opacity(*e) > 0.001) out << e->data().symbolName();
    return out;
}

QString TestHost::toolTip(const QString& tag) { return host_.toolTipAt(frame(tag).center()); }

QStringList TestHost::contextMenu(const QString& tag) {
    QStringList out;
    for (const MenuItem& item : host_.contextMenuAt(frame(tag).center())) out << (item.separator ? "-" : item.title);
    return out;
}

bool TestHost::chooseMenuItem(const QString& tag, const QString& title) {
    for (const MenuItem& item : host_.contextMenuAt(frame(tag).center())) {
        // A disabled entry or one without an action is passed over, so false can also mean that
        // the title is there but cannot be chosen.
        if (item.separator || item.title != title || !item.enabled || !item.action) continue;
        item.action();
        host_.flush();
        return true;
    }
    return false;
}

void TestHost::click(QPointF point) {
    press(point);
    release(point);
    host_.flush();
}

} // namespace tw::ui
