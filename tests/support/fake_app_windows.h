#pragma once

#include "platform/app_windows.h"

#include <vector>

namespace tw::test {

// Records each request to hide applications.
class FakeAppWindows final : public AppWindows {
public:
    std::vector<QStringList> requests;

    int hide(const QStringList& applicationIds) override {
        requests.push_back(applicationIds);
        return 0;
    }
};

} // namespace tw::test
