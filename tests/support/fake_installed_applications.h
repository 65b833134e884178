/*
 * Serves the applications that a test puts straight into the list; a lookup walks it in order, so
 * with duplicate ids the first entry wins.
 */
#pragma once

#include "platform/installed_applications.h"

namespace tw::test {

class FakeInstalledApplications final : public InstalledApplications {
public:
    std::vector<InstalledApplication> list() const override { return apps; }
    std::optional<InstalledApplication> find(const QString& id) const override {
        for (const auto& app : apps)
            if (app.id == id) return app;
        return std::nullopt;
    }
    std::vector<InstalledApplication> apps;
};

} // namespace tw::test
