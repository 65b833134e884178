#pragma once

#include <QString>

namespace tw {

// Opens a panel of the desktop's own settings application where one is
// installed (`gnome-control-center <panel>`, started as argv); false when
// there is none to open.
bool openDesktopSettingsPanel(const QString& gnomePanel);

} // namespace tw
