#pragma once
// Object templates: JSON files under the resource folder ("Prefabs/apple"), parsed once and kept.
#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace Quorvane::Engine {

class Prefabs {
public:
    // The template at a path without extension; none when it is missing or broken (a broken one
    // with an error line naming the file, once).
    static std::shared_ptr<const nlohmann::json> Load(const std::string& path);
    static void ClearCache();
};

}  // namespace Quorvane::Engine
