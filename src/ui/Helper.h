#pragma once
// Small layout and geometry helpers.
#include "platform/base/Math.h"

namespace Quorvane::Engine {
class Canvas;
class GameObject;
}  // namespace Quorvane::Engine

namespace Quorvane {

class Helper {
public:
    Helper() = delete;

    // The distance between a and b over the ground, heights ignored.
    static float PlainDistance(const Engine::Vector3& a, const Engine::Vector3& b);
    // The middle of everything drawn of an object and its descendants: where a player sees it. The
    // object's position when nothing is drawn.
    static Engine::Vector3 DrawnMiddle(Engine::GameObject& go);
    // Makes mGo the last of its siblings (drawn over them in an interface); the others keep their
    // order. A root object is moved among the roots of its scene.
    static void BringOnTop(Engine::GameObject* mGo);
    // Makes mGo the first of its siblings; the others keep their order.
    static void BringToBottom(Engine::GameObject* mGo);
    // The interface root to put a new element under: the active scene's own canvas, or one that
    // outlives scenes only when the scene has none. Canvases inside `besides` (the element itself)
    // do not count. None when there is no canvas at all.
    static Engine::Canvas* SceneCanvas(const Engine::GameObject* besides = nullptr);
};

}  // namespace Quorvane
