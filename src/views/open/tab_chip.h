#pragma once

#include "notch/notch_types.h"
#include "ui/view_host.h"

#include <functional>

namespace tw {

// One tab's capsule chip in the open notch's header: its symbol and,
// when `showsLabel`, its name; bright and filled when selected, faintly
// filled under the pointer.
struct TabChip {
    NotchTab tab = NotchTab::home;
    bool isSelected = false;
    bool showsLabel = false;
    std::function<void()> action;

    static QString symbolName(NotchTab tab);
    static QString label(NotchTab tab) { return rawValue(tab); }
    // The tag of a tab's chip, e.g. "chip.Home".
    static QString tag(NotchTab tab) { return QStringLiteral("chip.") + label(tab); }

    // The chip without its background and handlers: the symbol, the label
    // when shown, and the padding. The header measures it to see whether
    // the labels fit.
    static ui::Node content(NotchTab tab, bool showsLabel);

    ui::Node view(const ui::BuildContext& context) const;
};

} // namespace tw
