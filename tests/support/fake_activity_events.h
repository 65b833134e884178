/*
 * Lets a test raise activity events by emitting occurred() directly.
 */
#pragma once

#include "platform/activity_events.h"

namespace tw::test {

class FakeActivityEvents final : public ActivityEvents {
public:
    void send(ActivityEvent event) { emit occurred(event); }
};

} // namespace tw::test
