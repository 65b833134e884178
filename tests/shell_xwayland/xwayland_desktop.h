#pragma once

#include "support/headless_sway.h"

#include <gtest/gtest.h>

namespace tw::test {

// The run's Wayland desktop, running or not.
extern HeadlessSway* xwaylandDesktop;

} // namespace tw::test

// Fails where the desktop's programs are missing or did not bring it up.
#define REQUIRE_XWAYLAND_DESKTOP()                                                                                     \
    do {                                                                                                               \
        ASSERT_TRUE(::tw::test::HeadlessSway::isInstalled() && !QString(VIRTUAL_POINTER).isEmpty())                    \
            << "needs sway, Xwayland, xhost and the Wayland client library (make deps installs them)";                 \
        ASSERT_TRUE(::tw::test::xwaylandDesktop->isRunning()) << qPrintable(::tw::test::xwaylandDesktop->failure());   \
    } while (false)
