/*
 * Holds one list of interface batches for the whole program, kept in the order added until Clear
 * empties it.
 */
#include "platform/render/UiDraw.h"

namespace Quorvane::Engine {
namespace {
std::vector<UiBatch>& List() {
    static std::vector<UiBatch> list;
    return list;
}
}  // namespace
void UiDrawList::Clear() { List().clear(); }
void UiDrawList::Add(UiBatch batch) { List().push_back(std::move(batch)); }
const std::vector<UiBatch>& UiDrawList::Batches() { return List(); }
}  // namespace Quorvane::Engine
