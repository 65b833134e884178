/*
 * Reports whatever application name the test sets, or none by default.
 */
#pragma once

#include "platform/frontmost_app.h"

namespace tw::test {

class FakeFrontmostApp final : public FrontmostApp {
public:
    std::optional<QString> name() const override { return current; }
    std::optional<QString> current;
};

} // namespace tw::test
