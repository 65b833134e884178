/*
 * Builds the managed settings' key names once, on first use, into one shared list.
 */
#include "core/settings_keys.h"

namespace tw {

const QStringList& allSettingsKeys() {
    static const QStringList keys = [] {
        QStringList names;
        forEachManagedSetting([&](const auto& k) { names.append(k.key()); });
        return names;
    }();
    return keys;
}

} // namespace tw
