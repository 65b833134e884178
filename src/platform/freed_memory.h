#pragma once

namespace tw {

// Sets the allocator up for a process that runs for days: large blocks (the
// images of a frame) are mapped on their own, so freeing one hands its pages
// back at once instead of leaving a hole in the heap. Call before any thread
// starts.
void configureAllocatorForLongRun();

// Hands the pages the allocator holds free back to the system. A long-lived
// process otherwise keeps the high-water mark of its busiest moment, such as
// start-up, for as long as it runs.
void returnFreedMemory();

} // namespace tw
