#pragma once

#include "ui/view_host.h"

namespace tw::ui {

// Whether the pointer is over a view, kept in the view's state under `key`
// across rebuilds: read while building, stored by the view's hover handler,
// and a change rebuilds the view.
//   const HoverState hover(context, key + ".hovering");
//   const bool hovering = hover.isOn();
//   ... .scaleEffect(hovering ? 1.04 : 1.0).onHover(hover.follower())
class HoverState {
public:
    HoverState(const BuildContext& context, QString key) : context_(context), key_(std::move(key)) {}
    // As stored now (a handler that outlives the build reads it afresh).
    bool isOn() const;
    void set(bool on) const;
    // The handler for `Node::onHover`: stores each change.
    std::function<void(bool)> follower() const;

private:
    BuildContext context_;
    QString key_;
};

} // namespace tw::ui
