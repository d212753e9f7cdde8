#include "AllocationCount.h"

#include <cstdlib>
#include <new>

namespace {

// Constant-initialised, so the first allocation of a thread does not wait on its initialisation.
constinit thread_local std::size_t* tBlocks = nullptr;

void* Take(std::size_t size) {
    if (tBlocks) ++*tBlocks;
    // malloc(0) may answer null; operator new must answer a block all the same.
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}

}  // namespace

namespace QuorvaneTest {

AllocationCount::AllocationCount() { tBlocks = &mBlocks; }
AllocationCount::~AllocationCount() { tBlocks = nullptr; }

}  // namespace QuorvaneTest

// The replaceable forms that the other forms (nothrow, arrays) end up in with libstdc++; the
// aligned ones keep their own allocator and are not counted.
void* operator new(std::size_t size) { return Take(size); }
void* operator new[](std::size_t size) { return Take(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
