/*
 * Reads and writes the mesh, size and surface settings of a drawn object, and works out its
 * bounds. One Serialize() serves both directions; after reading it turns the stored names into a
 * loaded texture and a built mesh, with a warning for each one that fails.
 */
#include "platform/MeshRenderer.h"

#include "platform/Archive.h"
#include "platform/Log.h"
#include "platform/Registry.h"

namespace Quorvane::Engine {

QV_REGISTER_COMPONENT(MeshRenderer);

void MeshRenderer::Serialize(Archive& a) {
    // The archive stores the texture by name, so the name is taken out before the fields run and
    // resolved again after reading.
    std::string texturePath = mShared.mainTexture ? mShared.mainTexture->name() : "";
    a.Field("mesh", mMeshName);
    a.Field("size", mSize);
    a.Field("color", mShared.color);
    a.Field("texture", texturePath);
    a.Field("textureScale", mShared.textureScale);
    a.Field("glossiness", mShared.glossiness);
    a.Field("emission", mShared.emission);
    a.Field("unlit", mShared.unlit);
    a.Field("transparent", mShared.transparent);
    a.Field("castShadow", castShadow);
    if (!a.IsReading()) return;
    if (a.Has("texture") && !texturePath.empty()) {
        mShared.mainTexture = Texture::Load(texturePath);
        if (!mShared.mainTexture) Log::Warning("Texture \"" + texturePath + "\" is missing");
    }
    if (a.Has("mesh") || a.Has("size")) {
        const std::string& n = mMeshName;
        Vector3 s = mSize;
        // A size with no positive part counts as not given, so Primitive() uses its defaults.
        bool sized = s.x > 0 || s.y > 0 || s.z > 0;
        if (!sized) mMesh = Mesh::Primitive(n);
        else if (n == "box") mMesh = Mesh::Box(s);
        else if (n == "sphere") mMesh = Mesh::Sphere(s.x);
        else if (n == "cylinder") mMesh = Mesh::Cylinder(s.x, s.y > 0 ? s.y : 1.f);
        else if (n == "cone") mMesh = Mesh::Cone(s.x, s.y > 0 ? s.y : 1.f);
        else if (n == "capsule") mMesh = Mesh::Capsule(s.x, s.y > 0 ? s.y : 2.f);
        else if (n == "torus") mMesh = Mesh::Torus(s.x, s.y > 0 ? s.y : 0.15f);
        else if (n == "plane") mMesh = Mesh::Plane(s.x, s.z > 0 ? s.z : s.x);
        else mMesh = Mesh::Primitive(n);
        if (!mMesh) Log::Warning("Unknown mesh \"" + n + "\" on \"" + gameObject().name() + "\"");
    }
}

Material& MeshRenderer::material() {
    // Copied on the first call, so later edits to this material leave mShared alone.
    if (!mMaterial) mMaterial = std::make_unique<Material>(mShared);
    return *mMaterial;
}

Bounds MeshRenderer::bounds() const {
    // Without a mesh the bounds shrink to a point at the object.
    if (!mMesh) return {transform().position(), {0, 0, 0}};
    return mMesh->bounds.Transformed(transform().localToWorldMatrix());
}

}  // namespace Quorvane::Engine
