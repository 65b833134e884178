/*
 * Relays the attached tray item's host changes as changed(), dropping the former item's connection
 * first.
 */
#include "shell/tray_host_status_adapter.h"

#include "platform/dbus/dbus_status_item.h"

namespace tw {

void TrayHostStatusAdapter::attach(DBusStatusItem* item) {
    disconnect(follow_);
    item_ = item;
    if (item_) follow_ = connect(item_, &DBusStatusItem::hostChanged, this, &TrayHostStatus::changed);
    // Sent for null too, since a swap can change the answer below.
    emit changed();
}

bool TrayHostStatusAdapter::isHostAvailable() const { return !item_ || item_->isHostAvailable(); }

} // namespace tw
