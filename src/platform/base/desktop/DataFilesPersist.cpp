// On the desktop a write is lasting once it returns: the file and its folder have been flushed.
#include "platform/base/DataFiles.h"

namespace Quorvane::Engine {

bool DataFiles::Persisted() { return true; }
void DataFiles::Persist() {}

}  // namespace Quorvane::Engine
