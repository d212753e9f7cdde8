#pragma once
// Counts the heap blocks the calling thread takes while it is alive: the test executable replaces
// the global operator new to keep the count (or, under AddressSanitizer, hears of every block from
// the sanitizer's allocator). For checks that a piece of work costs what its size says; other
// threads' allocations are not counted, and one count at a time runs on a thread.
#include <cstddef>

namespace QuorvaneTest {

class AllocationCount {
public:
    AllocationCount();
    ~AllocationCount();
    AllocationCount(const AllocationCount&) = delete;
    AllocationCount& operator=(const AllocationCount&) = delete;

    // Blocks taken so far.
    std::size_t blocks() const { return mBlocks; }

private:
    std::size_t mBlocks = 0;
};

}  // namespace QuorvaneTest
