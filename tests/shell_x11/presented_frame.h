#pragma once

#include "ui/view_host.h"

#include <QRect>

namespace tw::test {

// Where the node tagged `tag` shows now in the host's view (transforms and
// animation included); empty when it does not show.
inline QRect presentedFrame(ui::ViewHost& host, const QString& tag) {
    QRectF found;
    if (ui::Element* root = host.root()) {
        root->forEach([&](ui::Element& e) {
            if (found.isNull() && e.data().tag == tag && !e.exiting)
                found = host.presentation().accumulated(e).mapRect(host.presentation().frame(e));
        });
    }
    return found.toAlignedRect();
}

} // namespace tw::test
