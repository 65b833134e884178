#pragma once

#include "platform/installed_applications.h"

namespace tw {

// GIO's view of the desktop files (XDG_DATA_DIRS and the user's own).
class GioInstalledApplications final : public InstalledApplications {
public:
    std::vector<InstalledApplication> list() const override;
    std::optional<InstalledApplication> find(const QString& id) const override;
};

} // namespace tw
