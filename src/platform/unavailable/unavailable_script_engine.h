#pragma once

#include "platform/main_queue.h"
#include "platform/script_engine.h"

namespace tw {

// The Linux engine: there is no desktop scripting bridge, so every run fails.
// The failure is still delivered later through the queue, like a real reply,
// so callers never see their completion run inside `run`.
class UnavailableScriptEngine final : public ScriptEngine {
public:
    explicit UnavailableScriptEngine(MainQueue& queue) : queue_(queue) {}
    static QString unavailableMessage() { return QStringLiteral("AppleScript is not available on this system"); }
    bool isAvailable() const override { return false; }
    void run(const QString& script, Completion completion) override;

private:
    MainQueue& queue_;
};

} // namespace tw
