#pragma once

#include "support/temp_home.h"

namespace tw::test {

// GLib reads HOME and the XDG folders once per process, so every test of this
// executable shares one temporary home, made before GLib first looks.
inline TempHome& sharedHome() {
    static TempHome home;
    return home;
}

} // namespace tw::test
