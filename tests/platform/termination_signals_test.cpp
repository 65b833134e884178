#include "platform/qt/qt_app_host.h"

#include <csignal>
#include <gtest/gtest.h>

namespace tw {
namespace {

// Started under nohup, a hang-up must not end the app; the other endings are still taken.
TEST(TerminationSignals, AHangUpIgnoredAtStartStaysIgnored) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ASSERT_EQ(sigaction(SIGHUP, &ignore, nullptr), 0);
    QtAppHost::quitOnTerminationSignals();
    struct sigaction hangUp {}, terminate {};
    sigaction(SIGHUP, nullptr, &hangUp);
    sigaction(SIGTERM, nullptr, &terminate);
    EXPECT_EQ(hangUp.sa_handler, SIG_IGN);
    EXPECT_NE(terminate.sa_handler, SIG_DFL);
}

} // namespace
} // namespace tw
