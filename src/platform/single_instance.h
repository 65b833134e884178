#pragma once

#include <QString>
#include <functional>
#include <optional>

namespace tw {

// One running instance per session. The first launch claims a name; a later
// plain launch finds it taken and asks the holder to reopen instead.
class SingleInstance {
public:
    enum class Claim {
        acquired,
        // Another instance holds the name.
        heldElsewhere,
        // No session to claim a name in; the instance runs unguarded.
        unavailable,
    };

    virtual ~SingleInstance() = default;
    virtual Claim acquire() = 0;
    // Lets a new instance claim the name (relaunch).
    virtual void release() = 0;
    // Asks the instance holding the name to reopen; false when none answered.
    virtual bool askToReopen() = 0;

    // The running instance's diagnostics report as text; none when no
    // instance answered.
    virtual std::optional<QString> askForDiagnostics() { return std::nullopt; }

    // Called when a later launch asked this instance to reopen.
    std::function<void()> onReopen;
    // Called when another process asks this instance for its report.
    std::function<QString()> onDiagnostics;
};

} // namespace tw
