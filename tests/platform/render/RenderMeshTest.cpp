// Generated meshes (winding, normals, closed surfaces, size) and the world bounds of renderers.
#include <functional>
#include <map>
#include <tuple>

#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/Camera.h"

using namespace Quorvane::Engine;

namespace {

// One row of the table the mesh tests run over. The mesh is made by a function rather than stored,
// so nothing is generated while the table itself is initialised; each test calls `make` in its own
// SetUp.
struct Primitive {
    const char* name;
    std::function<std::shared_ptr<const Mesh>()> make;
    Vector3 size;  // expected bounds
    bool closed;   // a solid with no holes
    // A point inside the solid "behind" a surface point, so outward normals point away from it.
    std::function<Vector3(const Vector3&)> inner;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// `Primitive`. Without it a failing case would be printed as raw bytes, the struct having no
// printer of its own.
void PrintTo(const Primitive& c, std::ostream* os) { *os << c.name; }

// Enough for any solid whose surface faces away from its middle: the vector from here to a surface
// point is the point itself. The box corner (1, 0.5, 1.5) with the normal (0, 1, 0) of its top
// face gives a dot product of 0.5, above zero as required.
Vector3 Origin(const Vector3&) { return {0, 0, 0}; }

// Must stay above the tables that use it, since globals in one file are initialised from top to
// bottom. For "dome_cap", 7 rows reach only 0.114 below the top of the sphere and 8 rows reach
// 0.146, the first to cover the 0.14 asked; the rim there is 2 * 0.5 * sin 45 = 0.707 wide.
const float kDiag = std::sqrt(0.5f);  // cos 45 = sin 45

const Primitive kPrimitives[] = {
    {"box",
     [] {
         // Three different lengths, so a box with two axes swapped fails the size check.
         return Mesh::Box({2, 1, 3});
     },
     {2, 1, 3},
     true,
     Origin},
    {"sphere", [] { return Mesh::Sphere(0.5f); }, {1, 1, 1}, true, Origin},
    // Open beneath. Less than half a sphere: as wide as its rim, down to the row at or below the
    // height asked (8 rows of 32 are 45 degrees); half: as wide as the sphere.
    {"dome_cap", [] { return Mesh::Dome(0.5f, 0.14f, 48, 32); }, {kDiag, 0.5f - 0.5f * kDiag, kDiag}, false, Origin},
    {"dome_half", [] { return Mesh::Dome(0.5f, 0.5f, 48, 32); }, {1, 0.5f, 1}, false, Origin},
    {"cylinder", [] { return Mesh::Cylinder(0.5f, 2.f); }, {1, 2, 1}, true, Origin},
    {"capsule", [] { return Mesh::Capsule(0.5f, 2.f); }, {1, 2, 1}, true, Origin},
    {"cone", [] { return Mesh::Cone(0.5f, 1.f); }, {1, 1, 1}, true, Origin},
    {"torus",
     [] { return Mesh::Torus(0.5f, 0.15f); },
     {1.3f, 0.3f, 1.3f},
     true,
     [](const Vector3& p) {
         // The nearest point on the circle of radius 0.5 that runs through the middle of the tube.
         // The origin would not do: at (0.35, 0, 0), on the side of the hole, the normal points
         // towards the origin, while measured from (0.5, 0, 0) the way out is (-0.15, 0, 0). A
         // point on the axis has no direction to normalise, hence the length check.
         Vector3 flat{p.x, 0, p.z};
         return glm::length(flat) > 1e-6f ? glm::normalize(flat) * 0.5f : Vector3(0, 0, 0);
     }},
    {"plane",
     [] { return Mesh::Plane(4, 6, 3); },
     {4, 0, 6},
     false,
     [](const Vector3& p) { return p - Vector3(0, 1, 0); }},
    // The coarsest levels drawn for far objects are the same solids with fewer segments.
    {"sphere_coarsest", [] { return Mesh::Sphere(0.5f)->coarser.back(); }, {1, 1, 1}, true, Origin},
    {"capsule_coarsest", [] { return Mesh::Capsule(0.5f, 2.f)->coarser.back(); }, {1, 2, 1}, true, Origin},
    {"cone_coarsest", [] { return Mesh::Cone(0.5f, 1.f)->coarser.back(); }, {1, 1, 1}, true, Origin},
    {"torus_coarsest",
     [] { return Mesh::Torus(0.5f, 0.15f)->coarser.back(); },
     {1.3f, 0.3f, 1.3f},
     true,
     [](const Vector3& p) {
         Vector3 flat{p.x, 0, p.z};
         return glm::length(flat) > 1e-6f ? glm::normalize(flat) * 0.5f : Vector3(0, 0, 0);
     }},
};

class RenderMeshTest : public QuorvaneTest::EngineTest, public ::testing::WithParamInterface<Primitive> {
protected:
    // The engine has to be started before the camera object is created. A failed ASSERT here keeps
    // the test body from running, so the tests use `mesh` without checking it again.
    void SetUp() override {
        EngineTest::SetUp();
        Start();
        Camera::screenSize({540, 960});
        cam = GameObject::Create("eye")->AddComponent<Camera>();
        mesh = GetParam().make();
        ASSERT_TRUE(mesh);
    }
    Camera* cam = nullptr;
    // Shares ownership, which the "coarsest" rows need: the full mesh they take their level from
    // is a temporary, gone once `make` returns.
    std::shared_ptr<const Mesh> mesh;
};

TEST_P(RenderMeshTest, HasOneUnitNormalAndUvPerVertexAndTheSizeAsked) {
    // With no vertices the loops below would pass without checking anything. The size checks after
    // it are fatal too, because the loop over the normals also indexes the UVs.
    ASSERT_FALSE(mesh->positions.empty());
    ASSERT_EQ(mesh->normals.size(), mesh->positions.size());
    ASSERT_EQ(mesh->uvs.size(), mesh->positions.size());
    ASSERT_EQ(mesh->indices.size() % 3, 0u);
    for (uint32_t i : mesh->indices) ASSERT_LT(i, mesh->positions.size());
    for (size_t i = 0; i < mesh->normals.size(); ++i) {
        EXPECT_NEAR(glm::length(mesh->normals[i]), 1.f, 1e-4f) << "vertex " << i;
        EXPECT_TRUE(mesh->uvs[i].x >= -1e-6f && mesh->uvs[i].x <= 1 + 1e-6f && mesh->uvs[i].y >= -1e-6f &&
                    mesh->uvs[i].y <= 1 + 1e-6f)
            << "vertex " << i;
    }
    Vector3 size = mesh->bounds.size();
    for (int a = 0; a < 3; ++a) EXPECT_NEAR(size[a], GetParam().size[a], 1e-4f) << "axis " << a;
    EXPECT_NE(mesh->id, 0u);
}

TEST_P(RenderMeshTest, NormalsPointOutOfTheSolid) {
    for (size_t i = 0; i < mesh->positions.size(); ++i) {
        const Vector3& p = mesh->positions[i];
        // Only the side is judged, not the exact angle: any normal less than 90 degrees from the
        // outward direction passes.
        EXPECT_GT(glm::dot(mesh->normals[i], p - GetParam().inner(p)), 0.f)
            << "vertex " << i << " at " << p.x << "," << p.y << "," << p.z;
    }
}

TEST_P(RenderMeshTest, EveryTriangleIsCounterClockwiseOnScreenSeenFromOutside) {
    // Through the game's own camera, which is what GL's front faces are judged by.
    int checked = 0;
    for (size_t t = 0; t < mesh->indices.size(); t += 3) {
        const Vector3 a = mesh->positions[mesh->indices[t]], b = mesh->positions[mesh->indices[t + 1]],
                      c = mesh->positions[mesh->indices[t + 2]];
        // The cross product is as long as twice the triangle's area. A sliver without area has no
        // winding, so it must fail here rather than give a meaningless sign below.
        ASSERT_GT(glm::length(glm::cross(b - a, c - a)), 1e-7f) << "triangle " << t / 3 << " has no area";
        // The vertex normals decide which side is outside, independently of the index order under
        // test. Taking the side from the cross product would make the check agree with itself.
        Vector3 outside = glm::normalize(mesh->normals[mesh->indices[t]] + mesh->normals[mesh->indices[t + 1]] +
                                         mesh->normals[mesh->indices[t + 2]]);
        Vector3 centre = (a + b + c) / 3.f;
        // Three units out from the triangle's centre and turned to look straight back at it, so
        // the triangle is seen face on from the side its normals point to.
        cam->transform().position(centre + outside * 3.f);
        cam->transform().rotation(glm::rotation(kForward, -outside));
        Vector3 sa = cam->WorldToScreenPoint(a), sb = cam->WorldToScreenPoint(b), sc = cam->WorldToScreenPoint(c);
        // Twice the signed area on screen, positive for counter-clockwise with y growing upwards.
        // (0,0), (1,0), (0,1) gives 1 * 1 - 0 * 0 = 1; swapping the last two corners gives -1.
        float area = (sb.x - sa.x) * (sc.y - sa.y) - (sb.y - sa.y) * (sc.x - sa.x);
        ASSERT_GT(area, 0.f) << "triangle " << t / 3 << " is clockwise seen from outside";
        ++checked;
    }
    // A mesh with no indices skips the loop and would otherwise pass.
    EXPECT_GT(checked, 0);
}

TEST_P(RenderMeshTest, ClosedSolidsHaveEveryEdgeSharedByTwoTrianglesRunningOppositeWays) {
    // The rim of a dome or a plane belongs to one triangle only, so the rule cannot hold there.
    if (!GetParam().closed) GTEST_SKIP() << "an open surface";
    // Corners are welded by position (faces and seams repeat vertices for their normals and UVs).
    auto key = [](const Vector3& p) {
        // Rounds to steps of 0.0001, so the two ends of a seam meet although sine and cosine leave
        // them slightly apart: 0 and 1e-7 both become 0, as does -0.0.
        return std::make_tuple(std::lround(p.x * 1e4f), std::lround(p.y * 1e4f), std::lround(p.z * 1e4f));
    };
    using Key = decltype(key(Vector3{}));
    // Counts each edge by the direction it is walked in. Triangles (a, b, c) and (c, b, d) share a
    // side: the first walks it b to c, the second c to b, so each direction is counted once.
    std::map<std::pair<Key, Key>, int> directed;
    for (size_t t = 0; t < mesh->indices.size(); t += 3)
        for (int e = 0; e < 3; ++e) {
            Key from = key(mesh->positions[mesh->indices[t + static_cast<size_t>(e)]]);
            Key to = key(mesh->positions[mesh->indices[t + static_cast<size_t>((e + 1) % 3)]]);
            ++directed[{from, to}];
        }
    for (auto& [edge, count] : directed) {
        EXPECT_EQ(count, 1) << "an edge is used twice the same way: the winding flips between neighbours";
        auto back = directed.find({edge.second, edge.first});
        EXPECT_TRUE(back != directed.end() && back->second == 1) << "an edge has no neighbour: a hole";
    }
}

INSTANTIATE_TEST_SUITE_P(Primitives, RenderMeshTest, ::testing::ValuesIn(kPrimitives),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- coarser levels of round primitives ----

// A round primitive with the distance of a point from its true surface (negative inside).
struct RoundCase {
    const char* name;
    std::function<std::shared_ptr<const Mesh>()> make;
    // Zero on the surface. The middle of a straight edge that cuts under a curve comes out
    // negative.
    std::function<float(const Vector3&)> surface;
};

void PrintTo(const RoundCase& c, std::ostream* os) { *os << c.name; }

// Each formula can be checked with a point on the surface. Cylinder: (0.5, 0, 0) gives max(0,
// -0.5) = 0. Capsule: 2 high with radius 0.5, so its core runs from y -0.5 to 0.5, and (0, 1, 0)
// lies 0.5 from the end of it. Torus: (0.65, 0, 0) is 0.15 from the ring.
const RoundCase kRound[] = {
    {"sphere", [] { return Mesh::Sphere(0.5f, 48, 32); }, [](const Vector3& p) { return glm::length(p) - 0.5f; }},
    {"dome", [] { return Mesh::Dome(0.5f, 0.5f, 48, 32); }, [](const Vector3& p) { return glm::length(p) - 0.5f; }},
    {"cylinder", [] { return Mesh::Cylinder(0.5f, 1.f, 48); },
     [](const Vector3& p) { return std::max(glm::length(Vector2(p.x, p.z)) - 0.5f, std::abs(p.y) - 0.5f); }},
    {"capsule", [] { return Mesh::Capsule(0.5f, 2.f, 48, 12); },
     [](const Vector3& p) { return glm::length(p - Vector3(0, std::clamp(p.y, -0.5f, 0.5f), 0)) - 0.5f; }},
    {"torus", [] { return Mesh::Torus(0.5f, 0.15f, 48, 24); },
     [](const Vector3& p) { return glm::length(Vector2(glm::length(Vector2(p.x, p.z)) - 0.5f, p.y)) - 0.15f; }},
};

class RenderLevelTest : public ::testing::TestWithParam<RoundCase> {};

TEST_P(RenderLevelTest, LevelsGetCoarserAndStayWithinTheirOutlineError) {
    const auto mesh = GetParam().make();
    ASSERT_GE(mesh->coarser.size(), 2u);
    // Level 0 is the full mesh. These are plain pointers, valid as long as `mesh` holds the
    // levels.
    std::vector<const Mesh*> levels{mesh.get()};
    for (const auto& l : mesh->coarser) levels.push_back(l.get());
    for (size_t k = 0; k < levels.size(); ++k) {
        const Mesh& m = *levels[k];
        SCOPED_TRACE("level " + std::to_string(k));
        EXPECT_NE(m.id, 0u);
        EXPECT_GT(m.outlineError, 0.f);
        for (int a = 0; a < 3; ++a) EXPECT_NEAR(m.bounds.size()[a], mesh->bounds.size()[a], 1e-4f) << "axis " << a;
        if (k > 0) {
            // Both orders are strict: each level must save triangles and admit to a larger error
            // than the one before, which is what makes "the coarsest that fits" a single level.
            EXPECT_LT(m.indices.size(), levels[k - 1]->indices.size());
            EXPECT_GT(m.outlineError, levels[k - 1]->outlineError);
        }
        // Every corner lies on the surface; the middle of every edge (where a silhouette strays
        // most) within the stated error of it.
        float worst = 0;
        for (size_t t = 0; t < m.indices.size(); t += 3)
            for (int e = 0; e < 3; ++e) {
                const Vector3 a = m.positions[m.indices[t + static_cast<size_t>(e)]];
                const Vector3 b = m.positions[m.indices[t + static_cast<size_t>((e + 1) % 3)]];
                ASSERT_NEAR(GetParam().surface(a), 0.f, 1e-5f);
                // Negated so that a stray to the inside counts as positive. On the sphere's
                // equator one of 48 segments spans 7.5 degrees, so its middle lies at 0.5 * cos
                // 3.75 = 0.49893, a stray of 0.00107.
                worst = std::max(worst, -GetParam().surface((a + b) * 0.5f));
            }
        EXPECT_LE(worst, m.outlineError + 1e-6f);
    }
}

TEST_P(RenderLevelTest, TheLevelDrawnIsTheCoarsestWithinAPixel) {
    const auto mesh = GetParam().make();
    // Close up the full mesh; ever smaller, ever coarser, down to the last level.
    EXPECT_EQ(&mesh->Level(1e6f), mesh.get());
    // `Level` takes the pixels one unit covers on screen; an error times that is the error in
    // pixels. At 0.001 pixels a unit even the last level's error is far below one pixel. Addresses
    // are compared, so the stored level itself must come back, not an equal mesh.
    EXPECT_EQ(&mesh->Level(1e-3f), mesh->coarser.back().get());
    for (size_t k = 0; k < mesh->coarser.size(); ++k) {
        const Mesh& level = *mesh->coarser[k];
        // Just within a pixel at this size, and the next coarser level just past it.
        const float pixels = 1.f / level.outlineError * 0.999f;
        // With an error of 0.004 the size is 249.75 pixels a unit, making the error 0.999 of a
        // pixel; a next level with an error of 0.0045 would be 1.12 pixels out and must be passed
        // over.
        EXPECT_EQ(&mesh->Level(pixels), &level) << "level " << k;
        EXPECT_LE(mesh->Level(pixels).outlineError * pixels, 1.f);
    }
}

TEST(RenderDomeTest, IsTheTopOfTheSphereVertexForVertexAtEveryLevel) {
    // A hill drawn as a dome shows above the ground what the whole sphere showed.
    const auto sphere = Mesh::Sphere(24.f, 48, 32);
    // At full detail the rows are 5.625 degrees apart. Row 10 is still at y 13.33, above the 13
    // that a height of 11 asks for, so the dome ends at row 11, y 11.31.
    const auto dome = Mesh::Dome(24.f, 11.f, 48, 32);
    // Fatal, because the loop indexes both lists of levels by the dome's count.
    ASSERT_EQ(dome->coarser.size(), sphere->coarser.size());
    for (size_t k = 0; k <= dome->coarser.size(); ++k) {
        SCOPED_TRACE("level " + std::to_string(k));
        // k = 0 is the full mesh, and k = 1 the first entry of `coarser`; hence the loop runs up
        // to and including the size.
        const Mesh& d = k ? *dome->coarser[k - 1] : *dome;
        const Mesh& s = k ? *sphere->coarser[k - 1] : *sphere;
        EXPECT_FLOAT_EQ(d.outlineError, s.outlineError);
        EXPECT_LT(d.indices.size(), s.indices.size() / 2);
        EXPECT_LE(d.bounds.min().y, 24.f - 11.f);
        // Its vertices are the sphere's first ones, row by row from the top.
        for (size_t i = 0; i < d.positions.size(); ++i) {
            ASSERT_LT(glm::length(d.positions[i] - s.positions[i]), 1e-4f) << "vertex " << i;
            ASSERT_LT(glm::length(d.normals[i] - s.normals[i]), 1e-5f) << "vertex " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Round, RenderLevelTest, ::testing::ValuesIn(kRound),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- world bounds of renderers ----

struct BoundsCase {
    const char* name;
    Vector3 boxSize;
    Vector3 parentPosition, parentScale;
    Vector3 position, euler, scale;  // of the renderer's object, under the parent
    Vector3 centre, size;            // expected world box
};

void PrintTo(const BoundsCase& c, std::ostream* os) { *os << c.name; }

// The expected boxes, worked out by hand. Quarter turn: 2x1x1 scaled to 2x2x3, then x and z change
// places: 3x2x2. 45 degrees: a 2x1 face spans (2 + 1) * 0.707 both ways. Scaled parent: 1x2x3
// turned to 3x2x1 and doubled to 6x4x2, its centre at (0, 1, 0) + 2 * (1, 0, 0).
const BoundsCase kBounds[] = {
    {"scaled and moved", {1, 1, 1}, {0, 0, 0}, {1, 1, 1}, {1, 2, 3}, {0, 0, 0}, {2, 3, 4}, {1, 2, 3}, {2, 3, 4}},
    {"turned a quarter about y",
     {2, 1, 1},
     {0, 0, 0},
     {1, 1, 1},
     {0, 0, 0},
     {0, 90, 0},
     {1, 2, 3},
     {0, 0, 0},
     {3, 2, 2}},
    {"stretched then turned 45 degrees about z",
     {1, 1, 1},
     {0, 0, 0},
     {1, 1, 1},
     {0, 0, 0},
     {0, 0, 45},
     {2, 1, 1},
     {0, 0, 0},
     {3 * kDiag, 3 * kDiag, 1}},
    {"under a scaled parent, turned",
     {1, 2, 3},
     {0, 1, 0},
     {2, 2, 2},
     {1, 0, 0},
     {0, 90, 0},
     {1, 1, 1},
     {2, 1, 0},
     {6, 4, 2}},
};

class RenderBoundsTest : public QuorvaneTest::EngineTest, public ::testing::WithParamInterface<BoundsCase> {};

TEST_P(RenderBoundsTest, WorldBoundsOfAScaledRotatedBoxFitItsCorners) {
    Start();
    const BoundsCase& c = GetParam();
    auto* parent = GameObject::Create("parent");
    parent->transform().position(c.parentPosition);
    parent->transform().localScale(c.parentScale);
    auto* go = GameObject::Create("box");
    go->transform().SetParent(&parent->transform(), false);
    go->transform().localPosition(c.position);
    go->transform().localRotation(Euler(c.euler));
    go->transform().localScale(c.scale);
    auto* r = go->AddComponent<MeshRenderer>();
    r->mesh(Mesh::Box(c.boxSize));
    // Read with no frame run since the transforms were set, so the bounds have to follow them at
    // once.
    Bounds b = r->bounds();
    for (int a = 0; a < 3; ++a) {
        EXPECT_NEAR(b.center[a], c.centre[a], 1e-4f) << "centre, axis " << a;
        EXPECT_NEAR(b.size()[a], c.size[a], 1e-4f) << "size, axis " << a;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, RenderBoundsTest, ::testing::ValuesIn(kBounds), [](const auto& info) {
    std::string n = info.param.name;
    // Test names may hold only letters, digits and underscores, so "turned a quarter about y"
    // becomes "turned_a_quarter_about_y". The cast matters because isalnum is undefined for a
    // negative char.
    for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return n;
});

using RenderMeshSceneTest = QuorvaneTest::EngineTest;

TEST_F(RenderMeshSceneTest, SceneDataPicksThePrimitiveAndItsSize) {
    Scene("Main", R"({"objects": [
        {"name": "ball", "components": [{"type": "MeshRenderer", "mesh": "sphere", "size": [0.75, 0, 0]}]},
        {"name": "post", "components": [{"type": "MeshRenderer", "mesh": "cylinder", "size": [0.25, 3, 0]}]},
        {"name": "crate", "components": [{"type": "MeshRenderer", "mesh": "box", "size": [1, 2, 0.5]}]},
        {"name": "plain", "components": [{"type": "MeshRenderer", "mesh": "cone"}]},
        {"name": "odd", "components": [{"type": "MeshRenderer", "mesh": "teapot"}]}
    ]})");
    Start();
    auto size = [](const char* name) { return GameObject::Find(name)->GetComponent<MeshRenderer>()->bounds().size(); };
    // For round shapes the first number is a radius, so 0.75 gives a ball 1.5 high and 0.25 a post
    // 0.5 wide; the post's second number is its full height. A box takes its full edge lengths.
    EXPECT_NEAR(size("ball").y, 1.5f, 1e-4f);
    EXPECT_NEAR(size("post").x, 0.5f, 1e-4f);
    EXPECT_NEAR(size("post").y, 3.f, 1e-4f);
    EXPECT_NEAR(size("crate").z, 0.5f, 1e-4f);
    EXPECT_NEAR(size("plain").y, 1.f, 1e-4f);
    // An unknown name costs the object its mesh, not its renderer: the component is still there,
    // with nothing to draw.
    EXPECT_EQ(GameObject::Find("odd")->GetComponent<MeshRenderer>()->mesh(), nullptr);
    EXPECT_TRUE(Log::Contains("Unknown mesh \"teapot\" on \"odd\""));
}

// A mesh made from scene data is made again for each engine, unless the process keeps what it
// loads (as the simulator's workers do): the next engine then draws the very same mesh.
TEST_F(RenderMeshSceneTest, AProcessThatKeepsWhatItLoadsServesTheNextEngineTheSameMesh) {
    Scene("Main", R"({"objects": [
        {"name": "ball", "components": [{"type": "MeshRenderer", "mesh": "sphere", "size": [0.615, 0, 0]}]}
    ]})");
    // Runs one engine from start to end. It returns the id rather than the mesh or its address:
    // holding the mesh would keep it alive, and a freed address may be used again by the next one.
    auto ballMesh = [&] {
        Start();
        const uint64_t id = GameObject::Find("ball")->GetComponent<MeshRenderer>()->mesh()->id;
        engine.reset();
        return id;
    };
    const uint64_t first = ballMesh();
    EXPECT_NE(ballMesh(), first) << "nothing holds the mesh between engines";
    // Affects only what is loaded from here on, so the first run after it still makes a mesh, and
    // the second is the one that must get the same id.
    Resources::KeepLoaded(true);
    const uint64_t kept = ballMesh();
    EXPECT_EQ(ballMesh(), kept);
    // Switched off again here because the setting outlives an engine and would carry over into
    // later tests of the same process. The checks above are not fatal, so this line is reached
    // even when one fails.
    Resources::KeepLoaded(false);
    EXPECT_FALSE(Resources::KeepsLoaded());
    EXPECT_NE(ballMesh(), kept) << "let go of once switched off";
}

}  // namespace
