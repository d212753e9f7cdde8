#include "core/Loader.h"

#include "core/GameManager.h"
#include "platform/scene/Registry.h"

namespace Quorvane {

QV_REGISTER_COMPONENT(Loader);

namespace {
constexpr float kFirstCheck = 0.01f;  // lets the loader scene draw once before the intro loads
constexpr float kRecheck = 0.1f;
}  // namespace

void Loader::Start() {
    Invoke([this] { Wait(); }, kFirstCheck);
}

void Loader::Wait() { StartCoroutine(StartWhenReady()); }

Engine::Routine Loader::StartWhenReady() {
    while (true) {
        if (GameManager::IsReady()) {
            GameManager::StartIntro();
            co_return;
        }
        co_await Engine::WaitForSeconds{kRecheck};
    }
}

}  // namespace Quorvane
