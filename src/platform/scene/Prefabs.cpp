#include "platform/scene/Prefabs.h"

#include <map>
#include <mutex>

#include <nlohmann/json.hpp>

#include "platform/base/Log.h"
#include "platform/base/Resources.h"

namespace Quorvane::Engine {

namespace {
struct Cache {
    std::mutex mutex;
    std::filesystem::path root;  // the resource folder the templates came from
    std::map<std::string, std::shared_ptr<const nlohmann::json>> prefabs;
};
Cache& TheCache() {
    static Cache c;
    return c;
}
}  // namespace

std::shared_ptr<const nlohmann::json> Prefabs::Load(const std::string& path) {
    auto& c = TheCache();
    const auto root = Resources::Root();
    {
        std::lock_guard lock(c.mutex);
        // Another resource folder has other templates.
        if (c.root != root) {
            c.prefabs.clear();
            c.root = root;
        }
        auto it = c.prefabs.find(path);
        if (it != c.prefabs.end()) return it->second;
    }
    auto f = Resources::Find(path, {".json"});
    if (!f) return nullptr;
    auto text = Resources::ReadFile(*f);
    auto j = nlohmann::json::parse(text.value_or(""), nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        Log::Error("Template " + f->string() + " is not a JSON object");
        // Reported once: a broken template asked for again (each round, each copy) is none quietly.
        std::lock_guard lock(c.mutex);
        c.prefabs[path] = nullptr;
        return nullptr;
    }
    auto shared = std::make_shared<const nlohmann::json>(std::move(j));
    std::lock_guard lock(c.mutex);
    c.prefabs[path] = shared;
    return shared;
}

void Prefabs::ClearCache() {
    auto& c = TheCache();
    std::lock_guard lock(c.mutex);
    c.prefabs.clear();
}

}  // namespace Quorvane::Engine
