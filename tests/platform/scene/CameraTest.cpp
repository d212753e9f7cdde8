// The camera's screen mapping: rays through pixels and world points onto pixels, with the origin
// at the bottom left and the world's +x on the right of the screen.
#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "platform/scene/Camera.h"

using namespace Quorvane::Engine;

namespace {

struct Pose {
    const char* name;
    Vector3 position;
    Vector3 euler;  // degrees
    Vector2 screen;
};

void PrintTo(const Pose& c, std::ostream* os) { *os << c.name; }

const Pose kPoses[] = {
    {"straight ahead, portrait", {0, 0, 0}, {0, 0, 0}, {540, 960}},
    {"looking down at the play area", {0, 3, -6}, {25, 0, 0}, {1080, 1920}},
    {"turned right", {2, 1, 0}, {0, 90, 0}, {540, 960}},
    {"turned, pitched and rolled", {-1, 4, 2}, {-30, 135, 20}, {1920, 1080}},
};

class CameraTest : public QuorvaneTest::EngineTest, public ::testing::WithParamInterface<Pose> {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        Start();
        const Pose& p = GetParam();
        Camera::screenSize(p.screen);
        auto* go = GameObject::Create("cam");
        go->transform().position(p.position);
        go->transform().rotation(Euler(p.euler));
        cam = go->AddComponent<Camera>();
        cam->fieldOfView = 60;
    }
    void TearDown() override {
        Camera::screenSize({540, 960});
        EngineTest::TearDown();
    }
    Vector3 Forward() const { return cam->transform().forward(); }
    Vector3 Up() const { return cam->transform().up(); }
    Vector3 Right() const { return cam->transform().right(); }
    Camera* cam = nullptr;
};

TEST_P(CameraTest, RayThroughTheScreenCentreIsTheCameraForward) {
    const Vector2 s = GetParam().screen;
    Ray r = cam->ScreenPointToRay(s * 0.5f);
    EXPECT_NEAR(glm::dot(r.direction, Forward()), 1.f, 1e-5f);
    // It starts on the near plane, straight in front of the camera.
    Vector3 expectedOrigin = cam->transform().position() + Forward() * cam->nearClipPlane;
    EXPECT_NEAR(glm::distance(r.origin, expectedOrigin), 0.f, 1e-4f);
}

TEST_P(CameraTest, EdgesOfTheScreenPointBelowAboveLeftAndRightOfForward) {
    const Vector2 s = GetParam().screen;
    const float halfFov = glm::radians(cam->fieldOfView * 0.5f);
    // Bottom edge, middle: half the vertical field of view below forward, not off to a side.
    Ray bottom = cam->ScreenPointToRay({s.x * 0.5f, 0});
    EXPECT_NEAR(glm::dot(bottom.direction, Up()), -std::sin(halfFov), 1e-4f);
    EXPECT_NEAR(glm::dot(bottom.direction, Right()), 0.f, 1e-4f);
    Ray top = cam->ScreenPointToRay({s.x * 0.5f, s.y});
    EXPECT_NEAR(glm::dot(top.direction, Up()), std::sin(halfFov), 1e-4f);
    // The right edge is on the camera's right (a mirrored view would put it on the left).
    Ray right = cam->ScreenPointToRay({s.x, s.y * 0.5f});
    Ray left = cam->ScreenPointToRay({0, s.y * 0.5f});
    EXPECT_GT(glm::dot(right.direction, Right()), 0.1f);
    EXPECT_LT(glm::dot(left.direction, Right()), -0.1f);
    EXPECT_NEAR(glm::dot(right.direction, Up()), 0.f, 1e-4f);
}

TEST_P(CameraTest, WorldPointsLandOnThePixelsWhoseRaysPassThroughThem) {
    const Vector2 s = GetParam().screen;
    const Vector2 pixels[] = {{0, 0}, {s.x, s.y}, {s.x * 0.25f, s.y * 0.8f}, {s.x * 0.9f, s.y * 0.1f}};
    for (const Vector2& px : pixels) {
        for (float distance : {0.5f, 7.f, 60.f}) {
            Ray r = cam->ScreenPointToRay(px);
            Vector3 world = r.GetPoint(distance);
            Vector3 back = cam->WorldToScreenPoint(world);
            EXPECT_NEAR(back.x, px.x, 0.05f) << "distance " << distance;
            EXPECT_NEAR(back.y, px.y, 0.05f) << "distance " << distance;
            // z: how far in front of the camera, along its forward axis.
            EXPECT_NEAR(back.z, glm::dot(world - cam->transform().position(), Forward()), 1e-3f);
        }
    }
    Vector3 behind = cam->WorldToScreenPoint(cam->transform().position() - Forward() * 3.f);
    EXPECT_LT(behind.z, 0.f);
}

INSTANTIATE_TEST_SUITE_P(Poses, CameraTest, ::testing::ValuesIn(kPoses), [](const auto& info) {
    std::string n = info.param.name;
    for (char& c : n)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return n;
});

using CameraWorldTest = QuorvaneTest::EngineTest;

TEST_F(CameraWorldTest, APointAheadUpAndToTheRightShowsAboveAndRightOfCentre) {
    // A camera that was never turned looks along +z, with +x on the right and +y at the top.
    Start();
    Camera::screenSize({540, 960});
    auto* cam = GameObject::Create("cam")->AddComponent<Camera>();
    Vector3 p = cam->WorldToScreenPoint({1, 1, 5});
    EXPECT_GT(p.x, 270.f);
    EXPECT_GT(p.y, 480.f);
    EXPECT_NEAR(p.z, 5.f, 1e-4f);
}

}  // namespace
