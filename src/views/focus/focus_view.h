#pragma once

#include "ui/view_host.h"

#include <vector>

namespace tw {

class FocusManager;
class Settings;

// The focus tab's page: the countdown ring that starts and stops a session
// with one click, the controls of the session's state (duration chips, or
// extend and stop), and the first entries of the blocklist.
struct FocusView {
    static inline const std::vector<int> standardPresets{15, 25, 45, 60};
    static constexpr int blocklistVisibleLimit = 5;

    static ui::Node view(const ui::BuildContext& context, FocusManager& focus, const Settings& settings,
                         const std::vector<int>& presets = standardPresets);

    // The line under the idle title: what blocking will do, that it is off,
    // or that no browser can be scripted here to do it.
    static QString statusLine(const Settings& settings, const QStringList& browsers, bool browsersScriptable);
    // "Ends at 14:05" (or "2:05 PM" where the locale keeps a twelve-hour
    // clock); empty without an end.
    static QString endsAtText(const FocusManager& focus);
};

} // namespace tw
