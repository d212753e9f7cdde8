#include "core/EngineLife.h"

#include <atomic>
#include <memory>

#include "platform/scene/Engine.h"

namespace Quorvane {
namespace {
std::atomic<std::uint64_t> gLife{0};
}  // namespace

std::uint64_t EngineLife::Current() { return gLife.load(); }

// Every new engine builds its systems once; this factory only counts and adds no system.
QV_REGISTER_SYSTEM(-1000, [](const Engine::EngineOptions&) -> std::unique_ptr<Engine::EngineSystem> {
    ++gLife;
    return nullptr;
});

}  // namespace Quorvane
