/*
 * Reads and writes one flag in the build state; the follower captures its own copy.
 */
#include "ui/hover_state.h"

namespace tw::ui {

bool HoverState::isOn() const { return context_.state(key_, false).toBool(); }

void HoverState::set(bool on) const { context_.setState(key_, on); }

std::function<void(bool)> HoverState::follower() const {
    return [hover = *this](bool on) { hover.set(on); };
}

} // namespace tw::ui
