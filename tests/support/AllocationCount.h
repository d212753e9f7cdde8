#pragma once
// Counts the blocks the calling thread takes from operator new while it is alive: the test
// executable replaces the global operator new (AllocationCount.cpp) to keep the count. For checks
// that a piece of work costs what its size says; other threads' allocations are not counted, and
// one count at a time runs on a thread.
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
