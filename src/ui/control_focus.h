#pragma once

#include "ui/presentation.h"

#include <QHash>
#include <QPainterPath>
#include <QStringList>

#include <utility>
#include <vector>

class QPainter;

namespace tw::ui {

// The control the keyboard acts on (by identity, kept across rebuilds),
// the order the keyboard visits the controls in, and the ring drawn around
// the focused control while the focus came from the keyboard.
class ControlFocus {
public:
    // The control with the focus; empty when none.
    const QString& control() const { return control_; }
    // The window gave the keyboard to the whole view.
    bool navigating() const { return navigating_; }
    bool showsRing() const { return ringShown_ && !control_.isEmpty(); }

    // The controls the keyboard visits, in reading order: what cannot be
    // hit cannot be focused, nor can a disabled button.
    static std::vector<Element*> controls(Element* root);
    static bool isPageTab(const Element* e);

    // Gives the focus to `identity` (from the keyboard: with its ring);
    // true when another control has it now.
    bool moveTo(const QString& identity, bool fromKeyboard);
    // The keyboard acts on the control: its ring shows.
    void showRing() { ringShown_ = true; }
    // The pointer took over: the ring goes, the focus stays. True when it showed.
    bool hideRing() { return std::exchange(ringShown_, false); }
    // The window took the keyboard for the view: the control it starts on
    // (the one kept, the selected page tab or else the first).
    QString beginNavigation(const std::vector<Element*>& controls);
    // The window gave the keyboard back: the ring goes (the focus is taken
    // with `moveTo`).
    void endNavigation();

    // The control `step` places away along `controls`, wrapping; without
    // a focused one among them, the first (or the last, going back).
    QString stepped(const std::vector<Element*>& controls, int step) const;
    // The same among the page tabs only; empty when the focus is on none.
    QString steppedAmongPageTabs(const std::vector<Element*>& controls, int step) const;
    // After a rebuild: a focused control that went (or can no longer be
    // focused) leaves the focus to the next control after it in `before`,
    // or else to the one before it. True when the focus moved.
    bool follow(const QStringList& before, const std::vector<Element*>& now);

    // Where the ring draws now (view coordinates), empty when it does not,
    // for a view of `size` whose elements are `index`.
    QRectF ringArea(const Presentation& p, const QHash<QString, Element*>& index, QSizeF size,
                    const Transforms* transforms = nullptr) const;
    void paintRing(QPainter& painter, const Presentation& p, const QHash<QString, Element*>& index,
                   QSizeF size) const;
    // Where the ring was drawn at the last look.
    const QRectF& ringDrawn() const { return ringDrawn_; }
    // The ring is drawn at `area` now: what to repaint (where it was and
    // where it is), empty when it stays.
    QRectF ringMovedTo(const QRectF& area);

private:
    // The ring's line and the scroll views' clip it is seen through; an
    // empty path when no ring shows.
    QPainterPath ringOutline(const Presentation& p, const QHash<QString, Element*>& index, QSizeF size,
                             const Transforms* transforms, QRectF* clip) const;

    QString control_;
    bool navigating_ = false;
    bool ringShown_ = false;
    QRectF ringDrawn_;
};

} // namespace tw::ui
