// In the browser the persistent folder is mounted on the page's IndexedDB (web/runtime.js mounts it
// and reads it in before the game starts). A write lands in memory first; the page then syncs the
// folder to IndexedDB in one transaction, so a page closed mid-sync keeps the previous files whole.
#include <emscripten.h>

#include "platform/base/DataFiles.h"

namespace Quorvane::Engine {

bool DataFiles::Persisted() {
    return EM_ASM_INT({ return Module.quorvanePersisted ? (Module.quorvanePersisted() ? 1 : 0) : 1; }) != 0;
}

void DataFiles::Persist() {
    EM_ASM({
        if (Module.quorvanePersist) Module.quorvanePersist();
    });
}

}  // namespace Quorvane::Engine
