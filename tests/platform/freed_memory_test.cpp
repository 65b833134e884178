#include "platform/freed_memory.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <malloc.h>

namespace tw {
namespace {

// Large blocks stay mapped on their own, also after one of their size was
// freed (the allocator's own rule would raise its threshold to that size and
// keep the next ones in the heap for good).
TEST(FreedMemory, LargeBlocksAreMappedOnTheirOwnAfterTheFirstIsFreed) {
    configureAllocatorForLongRun();
    constexpr size_t large = size_t(1) << 20;
    void* first = std::malloc(large);
    ASSERT_NE(first, nullptr);
    std::free(first);
    const size_t mappedBefore = mallinfo2().hblkhd;
    void* second = std::malloc(large);
    ASSERT_NE(second, nullptr);
    EXPECT_GE(mallinfo2().hblkhd, mappedBefore + large);
    std::free(second);
    returnFreedMemory();
}

} // namespace
} // namespace tw
