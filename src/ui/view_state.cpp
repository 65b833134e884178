/*
 * Reads and writes keyed values in storage shared with a host. A write that changes a value asks
 * the host for a rebuild, as long as both are still alive.
 */
#include "ui/view_state_storage.h"

#include "ui/view_host.h"

namespace tw::ui {

QVariant ViewState::value(const QString& key, const QVariant& fallback) const {
    return s_ ? s_->values.value(key, fallback) : fallback;
}

void ViewState::set(const QString& key, const QVariant& value) const {
    if (!s_ || !s_->live) return;
    auto it = s_->values.find(key);
    if (it != s_->values.end() && *it == value) return;
    s_->values.insert(key, value);
    if (ViewHost* h = host()) h->setNeedsRebuild();
}

void ViewState::set(const QString& key, const QVariant& value, const Animation& curve) const {
    if (!s_ || !s_->live || s_->values.value(key) == value) return;
    // Handed over before the value is stored, so the rebuild that set() asks for already has its
    // curve.
    if (ViewHost* h = host()) h->animateNextRebuild(curve);
    set(key, value);
}

bool ViewState::isLive() const { return s_ && s_->live && s_->hostAlive.alive(); }

ViewHost* ViewState::host() const { return isLive() ? s_->host : nullptr; }

} // namespace tw::ui
