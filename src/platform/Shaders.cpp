/*
 * Holds the GLSL bodies of two shader pairs and joins the right header to each on request. The lit
 * pair shades surfaces in world space with one light, ambient, emission and a highlight; the
 * colour pair multiplies a texture by vertex colours. The bodies carry no #version line, so the
 * same text serves desktop GL and GLES.
 */
#include "platform/Shaders.h"

namespace Quorvane::Engine {
namespace {

// Normals have their own matrix, because uModel would skew them under uneven scaling. The out
// names must match the in names of the fragment body.
const char* kLitVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
uniform mat4 uModel;
uniform mat4 uViewProjection;
uniform mat3 uNormalMatrix;
uniform vec2 uUvScale;
out vec3 vNormal;
out vec3 vWorld;
out vec2 vUv;
void main() {
    vec4 world = uModel * vec4(aPosition, 1.0);
    vWorld = world.xyz;
    vNormal = uNormalMatrix * aNormal;
    vUv = aUv * uUvScale;
    gl_Position = uViewProjection * world;
}
)";

// Casual colours want soft light: the diffuse term wraps past the terminator so the shaded side
// keeps its colour, and the ambient term is a little brighter on surfaces facing the sky.
const char* kLitFragment = R"(
in vec3 vNormal;
in vec3 vWorld;
in vec2 vUv;
uniform vec4 uColor;
uniform sampler2D uTexture;
uniform vec3 uToLight;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform vec3 uEmission;
uniform float uGlossiness;
uniform vec3 uCameraPosition;
uniform float uUnlit;
out vec4 oColor;
void main() {
    vec4 albedo = uColor * texture(uTexture, vUv);
    if (uUnlit > 0.5) {
        oColor = vec4(albedo.rgb + uEmission, albedo.a);
        return;
    }
    vec3 n = normalize(vNormal);
    if (!gl_FrontFacing) n = -n;
    const float wrap = 0.5;
    float diffuse = max((dot(n, uToLight) + wrap) / (1.0 + wrap), 0.0);
    vec3 ambient = uAmbient * (0.8 + 0.3 * (0.5 + 0.5 * n.y));
    vec3 toEye = normalize(uCameraPosition - vWorld);
    vec3 halfway = normalize(uToLight + toEye);
    float gloss = clamp(uGlossiness, 0.0, 1.0);
    float specular = pow(max(dot(n, halfway), 0.0), mix(8.0, 96.0, gloss)) * gloss * 0.5 * step(0.0, dot(n, uToLight));
    vec3 rgb = albedo.rgb * (ambient + uLightColor * diffuse) + uLightColor * specular + uEmission;
    oColor = vec4(rgb, albedo.a);
}
)";

// Has no model matrix: positions must arrive in the space that uViewProjection expects.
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

// The flip comes after the vertex colour is multiplied in, so an alpha of 0.25 comes out as 0.75.
const char* kColorFragment = R"(
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
uniform float uInvertAlpha;
out vec4 oColor;
void main() {
    oColor = vColor * texture(uTexture, vUv);
    if (uInvertAlpha > 0.5) oColor.a = 1.0 - oColor.a;
}
)";

}  // namespace

std::string Shaders::Source(Kind kind, bool gles) {
    // The #version line must come first in the source. GLES fragment shaders have no default float
    // precision, so it is set here.
    std::string s = gles ? "#version 300 es\nprecision highp float;\nprecision mediump sampler2D;\n" : "#version 330 core\n";
    switch (kind) {
        case Kind::LitVertex: s += kLitVertex; break;
        case Kind::LitFragment: s += kLitFragment; break;
        case Kind::ColorVertex: s += kColorVertex; break;
        case Kind::ColorFragment: s += kColorFragment; break;
    }
    return s;
}

}  // namespace Quorvane::Engine
