/*
 * Loads a renderer's mesh and material from scene data and gives animation access to the
 * material's colours. Serialize fills the shared material and picks a mesh by name and size from a
 * cache that renderers have in common. The first call to material() copies the shared material
 * into an instance of the renderer's own, and from then on sharedMaterial() returns that copy.
 */
#include "platform/render/MeshRenderer.h"

#include <map>
#include <tuple>

#include "platform/base/Log.h"
#include "platform/base/Resources.h"
#include "platform/scene/Archive.h"
#include "platform/scene/Registry.h"

namespace Quorvane::Engine {

QV_REGISTER_COMPONENT(MeshRenderer);

namespace {
// Segments around round primitives from scene data (as Mesh::Primitive gives them).
constexpr int kRound = 48;

std::shared_ptr<const Mesh> MakePrimitive(const std::string& n, const Vector3& s) {
    // With no positive component the size counts as unset, and the primitive keeps its own
    // proportions.
    bool sized = s.x > 0 || s.y > 0 || s.z > 0;
    if (!sized) return Mesh::Primitive(n);
    if (n == "box" || n == "cube") return Mesh::Box(s);
    if (n == "sphere") return Mesh::Sphere(s.x, kRound, kRound * 2 / 3);
    if (n == "dome") return Mesh::Dome(s.x, s.y > 0 ? s.y : s.x, kRound, kRound * 2 / 3);
    if (n == "cylinder") return Mesh::Cylinder(s.x, s.y > 0 ? s.y : 1.f, kRound);
    if (n == "cone") return Mesh::Cone(s.x, s.y > 0 ? s.y : 1.f, kRound);
    if (n == "capsule") return Mesh::Capsule(s.x, s.y > 0 ? s.y : 2.f, kRound, kRound / 4);
    if (n == "torus") return Mesh::Torus(s.x, s.y > 0 ? s.y : 0.15f, kRound, kRound / 2);
    if (n == "plane") return Mesh::Plane(s.x, s.z > 0 ? s.z : s.x);
    return Mesh::Primitive(n);
}

// Every copy of a template asks for the same primitives; they share one mesh (and one upload).
std::shared_ptr<const Mesh> SharedPrimitive(const std::string& name, const Vector3& size) {
    // The weak pointers don't keep a mesh alive: once its last owner lets go, the lock fails and
    // the next request builds it anew over the old entry. The size is part of the key, so a box of
    // 1, 1, 1 and one of 2, 1, 1 are two meshes.
    static std::map<std::tuple<std::string, float, float, float>, std::weak_ptr<const Mesh>> cache;
    auto key = std::make_tuple(name, size.x, size.y, size.z);
    if (auto it = cache.find(key); it != cache.end())
        if (auto m = it->second.lock()) return m;
    auto m = MakePrimitive(name, size);
    if (m) cache[key] = m;
    Resources::Keep(m);
    return m;
}
}  // namespace

void MeshRenderer::Serialize(Archive& a) {
    std::string texturePath = mShared.mainTexture ? mShared.mainTexture->name() : "";
    a.Field("mesh", mMeshName);
    a.Field("size", mSize);
    a.Field("color", mShared.color);
    a.Field("texture", texturePath);
    a.Field("textureScale", mShared.textureScale);
    a.Field("repeat", mShared.repeat);
    a.Field("glossiness", mShared.glossiness);
    a.Field("emission", mShared.emission);
    a.Field("rim", mShared.rim);
    a.Field("unlit", mShared.unlit);
    a.Field("transparent", mShared.transparent);
    a.Field("castShadow", castShadow);
    // Writing ends here; what follows turns the values just read into a texture and a mesh.
    if (!a.IsReading()) return;
    if (a.Has("texture") && !texturePath.empty()) {
        mShared.mainTexture = Texture::Load(texturePath);
        // A file that is there but unreadable has been reported by the loader.
        if (!mShared.mainTexture && !Resources::Find(texturePath, Texture::Endings()))
            Log::Warning("Texture \"" + texturePath + "\" is missing");
    }
    // Either field alone rebuilds the mesh, since its shape depends on both.
    if (a.Has("mesh") || a.Has("size")) {
        mMesh = SharedPrimitive(mMeshName, mSize);
        if (!mMesh) Log::Warning("Unknown mesh \"" + mMeshName + "\" on \"" + gameObject().name() + "\"");
    }
}

Material& MeshRenderer::material() {
    // The reference holds until sharedMaterial(m) drops this copy, so fetch it again after that.
    if (!mMaterial) mMaterial = std::make_unique<Material>(mShared);
    return *mMaterial;
}

Bounds MeshRenderer::bounds() const {
    if (!mMesh) return {transform().position(), {0, 0, 0}};
    return mMesh->bounds.Transformed(transform().localToWorldMatrix());
}

bool MeshRenderer::GetAnimatedValue(const std::string& property, Vector4& value) const {
    // Reads without going through material(), so looking at a value never makes a copy.
    const Material& m = sharedMaterial();
    if (property == "color")
        value = m.color;
    else if (property == "emission")
        value = m.emission;
    else if (property == "rim")
        value = m.rim;
    else if (property == "alpha")
        value = {m.color.a, 0, 0, 0};
    else
        return false;
    return true;
}

bool MeshRenderer::SetAnimatedValue(const std::string& property, const Vector4& value) {
    if (property == "color")
        material().color = value;
    else if (property == "emission")
        material().emission = value;
    else if (property == "rim")
        material().rim = value;
    else if (property == "alpha") {
        material().color.a = value.x;
        // An alpha of 0.5 turns blending on, and going back to 1 leaves it on.
        if (value.x < 0.999f) material().transparent = true;  // an opaque material would not show the fade
    } else
        return false;
    return true;
}

}  // namespace Quorvane::Engine
