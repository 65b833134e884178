#pragma once

#include "settings/settings_services.h"

#include <QMetaObject>

namespace tw {

class DBusStatusItem;

// The tray item's host as the settings window sees it. Until the item is
// made, a host reads as there: the page says nothing it does not know.
class TrayHostStatusAdapter final : public TrayHostStatus {
public:
    void attach(DBusStatusItem* item);
    bool isHostAvailable() const override;

private:
    DBusStatusItem* item_ = nullptr;
    QMetaObject::Connection follow_;
};

} // namespace tw
