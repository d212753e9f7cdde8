#pragma once
// Which engine the process-wide game objects belong to. The game runs one engine per process, but
// the tests run many in turn; state that lives "for the rest of the process" (single instances,
// loaded datasets, the store) remembers the engine it was made under and starts afresh in the next.
#include <cstdint>

namespace Quorvane {

class EngineLife {
public:
    // 0 before the first engine exists; then one more for every engine constructed.
    static std::uint64_t Current();
};

}  // namespace Quorvane
