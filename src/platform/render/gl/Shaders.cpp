#include "platform/render/gl/Shaders.h"

namespace Quorvane::Engine {
namespace {

// Casual colours want soft light: the diffuse term wraps past the terminator so the shaded side
// keeps its colour, and the ambient term is a little brighter on surfaces facing the sky.
const char* kLight = R"(
uniform vec3 uToLight;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
vec3 Diffuse(vec3 n) {
    const float wrap = 0.5;
    float diffuse = max((dot(n, uToLight) + wrap) / (1.0 + wrap), 0.0);
    vec3 ambient = uAmbient * (0.8 + 0.3 * (0.5 + 0.5 * n.y));
    return ambient + uLightColor * diffuse;
}
)";

const char* kMeshInputs = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
uniform mat4 uModel;
uniform mat4 uViewProjection;
uniform mat3 uNormalMatrix;
uniform vec2 uUvScale;
out vec2 vUv;
// Places the vertex (gl_Position, vUv) and gives its world position.
vec4 Place() {
    vUv = aUv * uUvScale;
    vec4 world = uModel * vec4(aPosition, 1.0);
    gl_Position = uViewProjection * world;
    return world;
}
)";

// Opaque meshes write an alpha of 1 whatever their textures hold (uOpaque): the blob shadows use
// that channel next, and a window compositor reads it at the end. Writing it beats masking it
// off, which makes the software rasteriser read every pixel back.
const char* kMaterial = R"(
in vec2 vUv;
uniform vec4 uColor;
uniform sampler2D uTexture;
uniform vec3 uEmission;
uniform float uOpaque;
out vec4 oColor;
)";

// The rim light: strongest where the surface is seen edge on, none where it faces the eye.
const char* kRim = R"(
uniform vec3 uRim;
uniform vec3 uCameraPosition;
vec3 Rim(vec3 n, vec3 world) {
    float edge = 1.0 - max(dot(n, normalize(uCameraPosition - world)), 0.0);
    return uRim * edge * edge;
}
)";

const char* kLitVertex = R"(
out vec3 vNormal;
out vec3 vWorld;
void main() {
    vWorld = Place().xyz;
    vNormal = uNormalMatrix * aNormal;
}
)";

const char* kLitFragment = R"(
in vec3 vNormal;
in vec3 vWorld;
uniform float uGlossiness;
void main() {
    vec4 albedo = uColor * texture(uTexture, vUv);
    vec3 n = normalize(vNormal);
    if (!gl_FrontFacing) n = -n;
    vec3 toEye = normalize(uCameraPosition - vWorld);
    vec3 halfway = normalize(uToLight + toEye);
    float gloss = clamp(uGlossiness, 0.0, 1.0);
    float specular = pow(max(dot(n, halfway), 0.0), mix(8.0, 96.0, gloss)) * gloss * 0.5 * step(0.0, dot(n, uToLight));
    vec3 rgb = albedo.rgb * Diffuse(n) + uLightColor * specular + uEmission + Rim(n, vWorld);
    oColor = vec4(rgb, max(albedo.a, uOpaque));
}
)";

// Matte and unlit materials: without a highlight the light varies smoothly over a surface (not at
// all over a flat one), so it is worked out per vertex and a pixel costs a texture read and a
// multiply. Software drawing spends most of a frame in the pixel shader.
const char* kMatteVertex = R"(
uniform float uUnlit;
out vec3 vLight;
out vec3 vRim;
void main() {
    vec3 world = Place().xyz;
    vec3 n = normalize(uNormalMatrix * aNormal);
    vLight = uUnlit > 0.5 ? vec3(1.0) : Diffuse(n);
    vRim = Rim(n, world);
}
)";

const char* kMatteFragment = R"(
in vec3 vLight;
in vec3 vRim;
void main() {
    vec4 albedo = uColor * texture(uTexture, vUv);
    oColor = vec4(albedo.rgb * vLight + uEmission + vRim, max(albedo.a, uOpaque));
}
)";

const char* kColorVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProjection;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = uViewProjection * vec4(aPosition, 1.0);
}
)";

const char* kColorFragment = R"(
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
out vec4 oColor;
void main() {
    oColor = vColor * texture(uTexture, vUv);
}
)";

// The blob shadows' two passes: uRestore 0 gathers the darkness into alpha (inverted, for a min
// blend), 1 puts the alpha back to 1 once the colour has been darkened.
const char* kBlobFragment = R"(
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
uniform float uRestore;
out vec4 oColor;
void main() {
    float darkness = vColor.a * texture(uTexture, vUv).a;
    oColor = vec4(vColor.rgb, uRestore > 0.5 ? 1.0 : 1.0 - darkness);
}
)";

}  // namespace

std::string Shaders::Source(Kind kind, bool gles) {
    std::string s =
        gles ? "#version 300 es\nprecision highp float;\nprecision mediump sampler2D;\n" : "#version 330 core\n";
    switch (kind) {
        case Kind::LitVertex:
            s += std::string(kMeshInputs) + kLitVertex;
            break;
        case Kind::LitFragment:
            s += std::string(kLight) + kMaterial + kRim + kLitFragment;
            break;
        case Kind::MatteVertex:
            s += std::string(kMeshInputs) + kLight + kRim + kMatteVertex;
            break;
        case Kind::MatteFragment:
            s += std::string(kMaterial) + kMatteFragment;
            break;
        case Kind::ColorVertex:
            s += kColorVertex;
            break;
        case Kind::ColorFragment:
            s += kColorFragment;
            break;
        case Kind::BlobFragment:
            s += kBlobFragment;
            break;
    }
    return s;
}

}  // namespace Quorvane::Engine
