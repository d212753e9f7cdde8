#pragma once
// Scene files and object templates as JSON: making objects and their components, reading their
// fields, and the dump of everything loaded. The engine's scene loads and Instantiate go through it.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "platform/base/Math.h"

namespace Quorvane::Engine {

class Component;
class EngineCore;
class GameObject;
class Scene;
class Transform;

class SceneIO {
public:
    using Resolver = std::function<GameObject*(const std::string&)>;

    // A scene's file by name: the game's scenes under "Scenes/", development and preview scenes
    // under "Scenes/Dev/" (left out of an installed game). None when there is no such scene.
    static std::optional<std::filesystem::path> Find(const std::string& name);
    // What keeps a scene from being built ("there is no scene file ...", "scene file ... is not a
    // JSON object", "\"objects\" in scene file ... is not a list"); empty when it can be.
    static std::string Problem(const std::string& name);
    // Builds the objects of a scene's file into `scene`; false when there is no such scene. A file
    // that cannot be read is logged and gives an empty scene.
    static bool Populate(EngineCore& engine, Scene& scene, const std::string& name);
    // One copy of a template, under `parent` or in the active scene; none (logged) when broken.
    static GameObject* Instantiate(EngineCore& engine, const nlohmann::json& prefab, const Vector3& position,
                                   const Quaternion& rotation, Transform* parent, const std::string& sourceName);
    // Reads one component's fields from scene data; references resolve through `resolve`.
    static void ApplyFields(Component& c, const nlohmann::json& data, const Resolver& resolve);
    // Every loaded object as JSON: name, active flag, layer, world position and rotation (Euler
    // degrees), its point on the screen ("screen", pixels from the bottom left: where an interface
    // element is laid out, where an object in front of the main camera is seen), components and
    // fields; beside them the screen's size.
    static nlohmann::json Dump(const EngineCore& engine);
};

}  // namespace Quorvane::Engine
