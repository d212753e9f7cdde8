#include "AllocationCount.h"

#include <cstdlib>
#include <new>

namespace {

// Constant-initialised, so the first allocation of a thread does not wait on its initialisation.
constinit thread_local std::size_t* tBlocks = nullptr;

void Count() {
    if (tBlocks) ++*tBlocks;
}

}  // namespace

namespace QuorvaneTest {

AllocationCount::AllocationCount() { tBlocks = &mBlocks; }
AllocationCount::~AllocationCount() { tBlocks = nullptr; }

}  // namespace QuorvaneTest

#if defined(__SANITIZE_ADDRESS__)

// AddressSanitizer keeps its own operator new, so that it still checks that every block is given
// back the way it was taken; its allocator reports each block instead. (From the sanitizer runtime;
// g++ 12 ships no header for it.)
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*onMalloc)(const volatile void*, std::size_t),
                                                         void (*onFree)(const volatile void*));
namespace {
[[maybe_unused]] const int kHooked = __sanitizer_install_malloc_and_free_hooks(
    [](const volatile void*, std::size_t) { Count(); }, [](const volatile void*) {});
}  // namespace

#else

namespace {

void* Take(std::size_t size) {
    Count();
    // malloc(0) may answer null; operator new must answer a block all the same.
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}

}  // namespace

// The replaceable forms that libstdc++'s other forms (nothrow, arrays) end up in; the aligned ones
// keep their own allocator and are not counted.
void* operator new(std::size_t size) { return Take(size); }
void* operator new[](std::size_t size) { return Take(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

#endif
