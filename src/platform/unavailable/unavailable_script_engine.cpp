/*
 * Answers a run by posting a failure with an empty reply to the queue.
 */
#include "platform/unavailable/unavailable_script_engine.h"

namespace tw {

void UnavailableScriptEngine::run(const QString&, Completion completion) {
    if (!completion) return;
    queue_.post([completion = std::move(completion)] { completion(unavailableMessage(), ScriptReply()); });
}

} // namespace tw
