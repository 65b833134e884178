#pragma once

#include "core/diagnostic_log.h"
#include "core/settings.h"
#include "support/memory_defaults_store.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

namespace tw::test {

// Settings in memory and the log in a temporary home.
class ShellFixture : public ::testing::Test {
protected:
    ShellFixture() { DiagnosticLog::useFile(home.state() + "/shell.log"); }
    QString log() {
        DiagnosticLog::flush();
        return DiagnosticLog::tail(8192);
    }

    TempHome home;
    MemoryDefaultsStore store;
    NotificationCenter notifications;
    Settings settings{store, notifications};
};

} // namespace tw::test
