// A rect whose animation moves its anchors travels the same share of its parent on screens of any
// shape, where a slide by canvas units would cover a different share of a taller screen.
#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "platform/anim/Animator.h"
#include "platform/scene/Camera.h"
#include "platform/scene/GameObject.h"
#include "platform/ui/UiSystem.h"

using namespace Quorvane::Engine;
using QuorvaneTest::EngineTest;

namespace {

// Over one second the hand's anchors go from a fifth of the screen's height to seven tenths; the
// marker slides 600 canvas units up over the same second.
const char* kScene = R"({"objects": [
  {"name": "Canvas", "layer": 5, "components": [{"type": "Canvas", "referenceResolution": [1080, 1920]}], "children": [
    {"name": "Hand", "layer": 5, "components": [
        {"type": "RectTransform", "anchorMin": [0.5, 0.2], "anchorMax": [0.5, 0.2], "sizeDelta": [100, 100]},
        {"type": "Image"},
        {"type": "Animator", "defaultState": "up", "states": [{"name": "up", "tracks": {
            "anchorMin": [[0, [0.5, 0.2]], [1, [0.5, 0.7]]],
            "anchorMax": [[0, [0.5, 0.2]], [1, [0.5, 0.7]]]}}]}]},
    {"name": "Marker", "layer": 5, "components": [
        {"type": "RectTransform", "anchorMin": [0.5, 0.2], "anchorMax": [0.5, 0.2], "sizeDelta": [100, 100]},
        {"type": "Image"},
        {"type": "Animator", "defaultState": "up", "states": [{"name": "up", "tracks": {
            "position": [[0, [0, 0, 0]], [1, [0, 600, 0]]]}}]}]}
  ]}
]})";

class UiAnchorAnimation : public EngineTest {};

TEST_F(UiAnchorAnimation, MovedAnchorsTravelTheSameShareOfAnyScreen) {
    struct Screen {
        float width, height;
    };
    Scene("Main", kScene);
    Start();
    for (const Screen& screen : {Screen{1080, 1920}, Screen{1080, 2400}}) {
        SCOPED_TRACE(screen.height);
        Camera::screenSize({screen.width, screen.height});
        auto middle = [](const char* name) {
            const auto r = UiSystem::ScreenRectOf(*GameObject::Find(name));
            return r ? r->y + r->height / 2 : -1.f;
        };
        for (auto* go : {GameObject::Find("Hand"), GameObject::Find("Marker")})
            go->GetComponent<Animator>()->Play("up", 0.f);
        Frames(35);  // past the second
        EXPECT_NEAR(middle("Hand"), 0.7f * screen.height, 1.f) << "the anchors' share of the height";
        // The canvas fits the width: 600 units are 600 pixels on either screen, a smaller share of
        // the taller one.
        EXPECT_NEAR(middle("Marker"), 0.2f * screen.height + 600.f, 1.f);
    }
}

}  // namespace
