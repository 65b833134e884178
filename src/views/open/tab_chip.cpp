/*
 * Builds a chip in two layers: content() gives the symbol, label and padding, and view() adds
 * colours, the click, hover and accessibility. The header measures content() alone, so whatever
 * affects a chip's width belongs there. The tab's tag also keys the hover state, which keeps the
 * chips' states apart.
 */
#include "views/open/tab_chip.h"

#include "ui/hover_state.h"
#include "views/controls/tones.h"

namespace tw {

using namespace ui;

QString TabChip::symbolName(NotchTab tab) {
    switch (tab) {
    case NotchTab::home: return QStringLiteral("house.fill");
    case NotchTab::shelf: return QStringLiteral("tray.fill");
    case NotchTab::clipboard: return QStringLiteral("doc.on.clipboard.fill");
    case NotchTab::focus: return QStringLiteral("cup.and.saucer.fill");
    case NotchTab::game: return QStringLiteral("gamecontroller.fill");
    }
    // Reached only for a value outside the enumerators.
    return {};
}

Node TabChip::content(NotchTab tab, bool showsLabel) {
    TextStyle style;
    style.size = 11;
    style.weight = QFont::Medium;
    // The padding adds 18 to the width and 8 to the height, and counts in the header's
    // measurement.
    return hstack({symbol(symbolName(tab), 11, QFont::Medium), when(showsLabel, text(label(tab), style))}, 5)
        .padding(QMarginsF(9, 4, 9, 4));
}

Node TabChip::view(const BuildContext& context) const {
    const QString key = tag(tab);
    const HoverState hover(context, key + QStringLiteral(".hovering"));
    const bool hovering = hover.isOn();
    // Selection outranks hover, so a selected chip stays at 0.18 under the pointer.
    const double fill = isSelected ? 0.18 : hovering ? 0.1 : 0;
    return content(tab, showsLabel)
        .foreground(isSelected ? QColor(Qt::white) : whiteAt(0.55))
        .background(shape(ShapeSpec::capsule(), Fill::solid(whiteAt(fill))).testTag(key + QStringLiteral(".fill")))
        .animation(Animation::easeOut(0.15), hovering)
        .button(action)
        .accessible({.role = AccessibleRole::pageTab, .name = label(tab), .selected = isSelected})
        .onHover(hover.follower())
        .id(key)
        .testTag(key);
}

} // namespace tw
