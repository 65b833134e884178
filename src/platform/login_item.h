#pragma once

#include <QString>
#include <optional>

namespace tw {

// Whether the application starts when the user logs in.
class LoginItem {
public:
    virtual ~LoginItem() = default;
    virtual bool isEnabled() const = 0;
    // None on success, else the error's description.
    virtual std::optional<QString> setEnabled(bool enabled) = 0;
};

} // namespace tw
