#pragma once

#include <QString>

#include <optional>

namespace tw {

// The application the user is working in.
class FrontmostApp {
public:
    virtual ~FrontmostApp() = default;
    // Its name as users know it; none when no application is in front.
    virtual std::optional<QString> name() const = 0;
};

} // namespace tw
