#pragma once

#include "platform/app_windows.h"

namespace tw {

// Hides nothing: for runs that must leave the desktop as it is.
class UnavailableAppWindows final : public AppWindows {
public:
    int hide(const QStringList&) override { return 0; }
};

} // namespace tw
