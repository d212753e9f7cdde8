#include "platform/render/gl/GlRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "platform/base/Log.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Texture.h"
#include "platform/render/gl/GlApi.h"
#include "platform/render/gl/Shaders.h"
#include "platform/scene/Mesh.h"

namespace Quorvane::Engine {
namespace {

constexpr int kKeepUnused = 120;  // frames a mesh or texture stays on the GPU after its last use

struct MeshVertex {
    Vector3 position;
    Vector3 normal;
    Vector2 uv;
};

// The next smaller mipmap level: each texel the average of the (up to) four beneath it.
std::vector<uint8_t> HalfSize(const uint8_t* rgba, int w, int h, int& outW, int& outH) {
    outW = std::max(1, w / 2);
    outH = std::max(1, h / 2);
    std::vector<uint8_t> out(static_cast<size_t>(outW) * static_cast<size_t>(outH) * 4);
    auto at = [&](int x, int y, int c) {
        return static_cast<unsigned>(rgba[(static_cast<size_t>(std::min(y, h - 1)) * static_cast<size_t>(w) +
                                           static_cast<size_t>(std::min(x, w - 1))) *
                                              4 +
                                          static_cast<size_t>(c)]);
    };
    for (int y = 0; y < outH; ++y)
        for (int x = 0; x < outW; ++x)
            for (int c = 0; c < 4; ++c)
                out[(static_cast<size_t>(y) * static_cast<size_t>(outW) + static_cast<size_t>(x)) * 4 +
                    static_cast<size_t>(c)] =
                    static_cast<uint8_t>((at(2 * x, 2 * y, c) + at(2 * x + 1, 2 * y, c) + at(2 * x, 2 * y + 1, c) +
                                          at(2 * x + 1, 2 * y + 1, c) + 2) /
                                         4);
    return out;
}

// Clamped and trilinear by its own parameters; a mesh's material may bind a sampler that wraps.
unsigned MakeTexture(int w, int h, const uint8_t* rgba) {
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    // The mipmaps are made here rather than by glGenerateMipmap: the software driver draws those
    // with shaders of its own, and compiling them cost a fifth of a second at start-up.
    std::vector<uint8_t> level;
    for (int lw = w, lh = h, n = 1; lw > 1 || lh > 1; ++n) {
        level = HalfSize(n == 1 ? rgba : level.data(), lw, lh, lw, lh);
        glTexImage2D(GL_TEXTURE_2D, n, GL_RGBA8, lw, lh, 0, GL_RGBA, GL_UNSIGNED_BYTE, level.data());
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return t;
}

void ColorVertexLayout() {
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(ColorVertex),
                          reinterpret_cast<void*>(offsetof(ColorVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(ColorVertex),
                          reinterpret_cast<void*>(offsetof(ColorVertex, uv)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(ColorVertex),
                          reinterpret_cast<void*>(offsetof(ColorVertex, color)));
}

void UiVertexLayout() {
    // Two position components: the shader's third is 0.
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex),
                          reinterpret_cast<void*>(offsetof(UiVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex), reinterpret_cast<void*>(offsetof(UiVertex, uv)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(UiVertex),
                          reinterpret_cast<void*>(offsetof(UiVertex, color)));
}

void StreamBuffers(unsigned& vao, unsigned& vbo, unsigned& ibo, void (*layout)()) {
    glGenVertexArrays(1, &vao);
    glGenBuffers(1, &vbo);
    glGenBuffers(1, &ibo);
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
    layout();
    glBindVertexArray(0);
}

template <typename V>
void Stream(unsigned vao, unsigned vbo, unsigned ibo, const std::vector<V>& vertices,
            const std::vector<uint32_t>& indices) {
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(V)), vertices.data(),
                 GL_STREAM_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(uint32_t)), indices.data(),
                 GL_STREAM_DRAW);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indices.size()), GL_UNSIGNED_INT, nullptr);
}

bool ValidIndices(const std::vector<uint32_t>& indices, size_t vertexCount) {
    return std::all_of(indices.begin(), indices.end(), [&](uint32_t i) { return i < vertexCount; });
}

}  // namespace

GlRenderer::Sampling GlRenderer::UiSampling(const UiBatch& b, int width, int height) {
    constexpr float kEps = 1e-3f;
    Sampling best = Sampling::Nearest;
    const Vector2 texels{static_cast<float>(width), static_cast<float>(height)};
    for (size_t i = 0; i + 2 < b.indices.size(); i += 3) {
        const UiVertex& v0 = b.vertices[b.indices[i]];
        const UiVertex& v1 = b.vertices[b.indices[i + 1]];
        const UiVertex& v2 = b.vertices[b.indices[i + 2]];
        const glm::mat2 screen(v1.position - v0.position, v2.position - v0.position);
        const float det = glm::determinant(screen);
        if (std::abs(det) < 1e-6f) continue;  // covers no pixel
        // Texels per pixel: the change of the texel position for a step of one pixel in x and in y.
        const glm::mat2 texel(texels * (v1.uv - v0.uv), texels * (v2.uv - v0.uv));
        const glm::mat2 perPixel = texel * glm::inverse(screen);
        if (std::max(glm::length(perPixel[0]), glm::length(perPixel[1])) > 1 + kEps) return Sampling::Mipmapped;
        if (best == Sampling::Linear) continue;
        // Nearest only where every pixel centre falls on a texel centre: a step of one pixel is one
        // texel or none along each axis, and the first pixel centre is a texel centre.
        const Vector2 centre = texels * v0.uv + perPixel * (glm::floor(v0.position) + 0.5f - v0.position);
        auto unitOrZero = [&](float f) { return std::abs(f) < kEps || std::abs(f - 1) < kEps; };
        const bool aligned = unitOrZero(perPixel[0][0]) && std::abs(perPixel[0][1]) < kEps &&
                             std::abs(perPixel[1][0]) < kEps && unitOrZero(perPixel[1][1]) &&
                             std::abs(glm::fract(centre.x) - 0.5f) < kEps &&
                             std::abs(glm::fract(centre.y) - 0.5f) < kEps;
        if (!aligned) best = Sampling::Linear;
    }
    return best;
}

int GlRenderer::Program::Uniform(const char* name) {
    auto it = uniforms.find(name);
    if (it != uniforms.end()) return it->second;
    int loc = glGetUniformLocation(id, name);
    uniforms.emplace(name, loc);
    return loc;
}

GlRenderer::GlRenderer(bool gles, bool destinationAlpha) : mGles(gles), mDestinationAlpha(destinationAlpha) {
    using K = Shaders::Kind;
    mOk = Build(mLit, Shaders::Source(K::LitVertex, gles), Shaders::Source(K::LitFragment, gles), "mesh") &&
          Build(mMatte, Shaders::Source(K::MatteVertex, gles), Shaders::Source(K::MatteFragment, gles), "matte mesh") &&
          Build(mColor, Shaders::Source(K::ColorVertex, gles), Shaders::Source(K::ColorFragment, gles), "colour") &&
          Build(mBlobProgram, Shaders::Source(K::ColorVertex, gles), Shaders::Source(K::BlobFragment, gles),
                "blob shadow");

    const uint8_t white[4] = {255, 255, 255, 255};
    mWhite = MakeTexture(1, 1, white);
    // Untextured things read this; without filtering the software rasteriser's sampling is a
    // single load instead of a trilinear blend of one white texel.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // The blob: white, with alpha falling smoothly from the middle to nothing at the rim.
    constexpr int n = 64;
    std::vector<uint8_t> blob(n * n * 4, 255);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            float dx = (static_cast<float>(x) + 0.5f) / n * 2 - 1, dy = (static_cast<float>(y) + 0.5f) / n * 2 - 1;
            float r2 = std::min(1.f, dx * dx + dy * dy);
            blob[static_cast<size_t>((y * n + x) * 4 + 3)] =
                static_cast<uint8_t>(std::lround((1 - r2) * (1 - r2) * 255));
        }
    mBlob = MakeTexture(n, n, blob.data());

    auto sampler = [](GLint minFilter, GLint magFilter, GLint wrap) {
        GLuint id = 0;
        glGenSamplers(1, &id);
        glSamplerParameteri(id, GL_TEXTURE_MIN_FILTER, minFilter);
        glSamplerParameteri(id, GL_TEXTURE_MAG_FILTER, magFilter);
        glSamplerParameteri(id, GL_TEXTURE_WRAP_S, wrap);
        glSamplerParameteri(id, GL_TEXTURE_WRAP_T, wrap);
        return id;
    };
    mNearest = sampler(GL_NEAREST, GL_NEAREST, GL_CLAMP_TO_EDGE);
    mLinear = sampler(GL_LINEAR, GL_LINEAR, GL_CLAMP_TO_EDGE);
    mMeshClamped = sampler(GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR, GL_CLAMP_TO_EDGE);
    mMeshTiled = sampler(GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR, GL_REPEAT);

    StreamBuffers(mStreamVao, mStreamVbo, mStreamIbo, ColorVertexLayout);
    StreamBuffers(mUiVao, mUiVbo, mUiIbo, UiVertexLayout);
}

GlRenderer::~GlRenderer() {
    auto freeMesh = [](GpuMesh& m) {
        if (m.vao) glDeleteVertexArrays(1, &m.vao);
        if (m.vbo) glDeleteBuffers(1, &m.vbo);
        if (m.ibo) glDeleteBuffers(1, &m.ibo);
    };
    for (auto& [id, m] : mMeshes) freeMesh(m);
    freeMesh(mScratch);
    for (auto& [id, t] : mTextures) glDeleteTextures(1, &t.id);
    glDeleteTextures(1, &mWhite);
    glDeleteTextures(1, &mBlob);
    glDeleteSamplers(1, &mNearest);
    glDeleteSamplers(1, &mLinear);
    glDeleteSamplers(1, &mMeshClamped);
    glDeleteSamplers(1, &mMeshTiled);
    GpuMesh stream{mStreamVao, mStreamVbo, mStreamIbo}, ui{mUiVao, mUiVbo, mUiIbo};
    freeMesh(stream);
    freeMesh(ui);
    if (mLit.id) glDeleteProgram(mLit.id);
    if (mMatte.id) glDeleteProgram(mMatte.id);
    if (mColor.id) glDeleteProgram(mColor.id);
    if (mBlobProgram.id) glDeleteProgram(mBlobProgram.id);
}

std::string GlRenderer::description() const {
    auto str = [](GLenum e) {
        const GLubyte* s = glGetString(e);
        return s ? std::string(reinterpret_cast<const char*>(s)) : std::string("?");
    };
    return str(GL_VERSION) + " (" + str(GL_RENDERER) + ")";
}

bool GlRenderer::Build(Program& p, const std::string& vertex, const std::string& fragment, const char* what) {
    auto compile = [&](GLenum type, const std::string& src) -> GLuint {
        GLuint s = glCreateShader(type);
        const char* text = src.c_str();
        glShaderSource(s, 1, &text, nullptr);
        glCompileShader(s);
        GLint ok = 0;
        glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
        if (!ok) {
            char log[2048] = {};
            glGetShaderInfoLog(s, sizeof log, nullptr, log);
            Log::Error(std::string("The ") + what + (type == GL_VERTEX_SHADER ? " vertex" : " fragment") +
                       " shader did not compile: " + log);
            glDeleteShader(s);
            return 0;
        }
        return s;
    };
    GLuint vs = compile(GL_VERTEX_SHADER, vertex);
    GLuint fs = compile(GL_FRAGMENT_SHADER, fragment);
    if (!vs || !fs) {
        if (vs) glDeleteShader(vs);
        if (fs) glDeleteShader(fs);
        return false;
    }
    p.id = glCreateProgram();
    glAttachShader(p.id, vs);
    glAttachShader(p.id, fs);
    glLinkProgram(p.id);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(p.id, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetProgramInfoLog(p.id, sizeof log, nullptr, log);
        Log::Error(std::string("The ") + what + " shaders did not link: " + log);
        return false;
    }
    glUseProgram(p.id);
    glUniform1i(p.Uniform("uTexture"), 0);
    return true;
}

GlRenderer::GpuMesh* GlRenderer::Upload(const Mesh& mesh) {
    GpuMesh* g;
    if (mesh.id != 0) {
        auto [it, fresh] = mMeshes.try_emplace(mesh.id);
        g = &it->second;
        g->lastUsed = mFrame;
        if (!fresh) return g;
    } else {
        g = &mScratch;
    }
    const size_t n = mesh.positions.size();
    if (!ValidIndices(mesh.indices, n)) {
        Log::Error("A mesh has indices past its " + std::to_string(n) + " vertices; not drawn");
        g->count = 0;
        return g;
    }
    std::vector<MeshVertex> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = {mesh.positions[i], i < mesh.normals.size() ? mesh.normals[i] : Vector3(0, 1, 0),
                i < mesh.uvs.size() ? mesh.uvs[i] : Vector2(0, 0)};
    if (!g->vao) {
        glGenVertexArrays(1, &g->vao);
        glGenBuffers(1, &g->vbo);
        glGenBuffers(1, &g->ibo);
    }
    glBindVertexArray(g->vao);
    glBindBuffer(GL_ARRAY_BUFFER, g->vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(MeshVertex)), v.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g->ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.indices.size() * sizeof(uint32_t)),
                 mesh.indices.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                          reinterpret_cast<void*>(offsetof(MeshVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                          reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                          reinterpret_cast<void*>(offsetof(MeshVertex, uv)));
    g->count = static_cast<int>(mesh.indices.size());
    return g;
}

unsigned GlRenderer::Bind(const Texture* texture) {
    unsigned id = mWhite;
    const size_t expected =
        texture ? static_cast<size_t>(texture->width()) * static_cast<size_t>(texture->height()) * 4 : 0;
    if (texture && texture->width() > 0 && texture->height() > 0 && texture->pixels().size() >= expected) {
        auto [it, fresh] = mTextures.try_emplace(texture->id());
        GpuTexture& t = it->second;
        t.lastUsed = mFrame;
        if (fresh || t.version != texture->version()) {
            if (t.id) glDeleteTextures(1, &t.id);
            t.id = MakeTexture(texture->width(), texture->height(), texture->pixels().data());
            t.version = texture->version();
        }
        id = t.id;
    }
    glBindTexture(GL_TEXTURE_2D, id);
    return id;
}

const Mesh& GlRenderer::Detail(const Mesh& mesh, const Matrix4& model) const {
    if (mesh.coarser.empty()) return mesh;
    const float scale =
        std::max({glm::length(Vector3(model[0])), glm::length(Vector3(model[1])), glm::length(Vector3(model[2]))});
    const Vector4 centre = mViewProjection * (model * Vector4(mesh.bounds.center, 1.f));
    // Pixels per world unit at the point of the mesh nearest the eye (w is the distance along the
    // view; 1 throughout for an orthographic camera).
    const float nearest = centre.w - glm::length(mesh.bounds.extents) * scale;
    if (nearest <= 1e-3f) return mesh;
    const float pixels =
        std::max(std::abs(mViewProjection[0][0]) * mHalfViewport.x, std::abs(mViewProjection[1][1]) * mHalfViewport.y) *
        scale / nearest;
    return mesh.Level(pixels);
}

void GlRenderer::UseMeshProgram(Program& p, const MeshPass& pass) {
    if (mCurrent == &p) return;
    mCurrent = &p;
    glUseProgram(p.id);
    glUniformMatrix4fv(p.Uniform("uViewProjection"), 1, GL_FALSE, &mViewProjection[0][0]);
    glUniform3fv(p.Uniform("uToLight"), 1, &pass.toLight[0]);
    glUniform3fv(p.Uniform("uLightColor"), 1, &pass.frame->lightColor[0]);
    glUniform3fv(p.Uniform("uAmbient"), 1, &pass.frame->ambientColor[0]);
    glUniform3fv(p.Uniform("uCameraPosition"), 1, &pass.frame->cameraPosition[0]);
    glUniform1f(p.Uniform("uOpaque"), pass.opaque ? 1.f : 0.f);
}

void GlRenderer::DrawMeshes(const std::vector<DrawItem>& items, const MeshPass& pass) {
    mCurrent = nullptr;
    for (const DrawItem& item : items) {
        if (!item.mesh || !item.material) continue;
        const glm::mat3 linear(item.model);
        const float det = glm::determinant(linear);
        if (std::abs(det) < 1e-12f) continue;  // scaled to nothing
        GpuMesh* g = Upload(Detail(*item.mesh, item.model));
        if (!g->count) continue;
        const Material& m = *item.material;
        const bool matte = m.unlit || m.glossiness <= 0;
        Program& p = matte ? mMatte : mLit;
        UseMeshProgram(p, pass);
        const glm::mat3 normalMatrix = glm::transpose(glm::inverse(linear));
        glUniformMatrix4fv(p.Uniform("uModel"), 1, GL_FALSE, &item.model[0][0]);
        glUniformMatrix3fv(p.Uniform("uNormalMatrix"), 1, GL_FALSE, &normalMatrix[0][0]);
        glUniform4fv(p.Uniform("uColor"), 1, &m.color[0]);
        glUniform3fv(p.Uniform("uEmission"), 1, &m.emission[0]);
        glUniform3fv(p.Uniform("uRim"), 1, &m.rim[0]);
        glUniform2fv(p.Uniform("uUvScale"), 1, &m.textureScale[0]);
        if (matte)
            glUniform1f(p.Uniform("uUnlit"), m.unlit ? 1.f : 0.f);
        else
            glUniform1f(p.Uniform("uGlossiness"), m.glossiness);
        // The wrap mode is the material's, bound with every draw: another material (or another
        // scene) may have drawn the same texture clamped. The white texture keeps its own
        // unfiltered sampling.
        glBindSampler(0, Bind(m.mainTexture.get()) == mWhite ? 0 : m.repeat ? mMeshTiled : mMeshClamped);
        // A mirrored object (negative scale) turns its triangles round.
        glFrontFace(det < 0 ? GL_CW : GL_CCW);
        glBindVertexArray(g->vao);
        glDrawElements(GL_TRIANGLES, g->count, GL_UNSIGNED_INT, nullptr);
    }
    glBindSampler(0, 0);
    glFrontFace(GL_CCW);
}

void GlRenderer::DrawColored(const std::vector<ColorVertex>& vertices, const std::vector<uint32_t>& indices) {
    if (indices.empty() || !ValidIndices(indices, vertices.size())) return;
    Stream(mStreamVao, mStreamVbo, mStreamIbo, vertices, indices);
}

void GlRenderer::DrawBlobs(const RenderFrame& frame, const Matrix4& viewProjection) {
    if (frame.blobs.empty()) return;
    mBlobVertices.clear();
    mBlobIndices.clear();
    for (const BlobShadow& b : frame.blobs) {
        const uint32_t base = static_cast<uint32_t>(mBlobVertices.size());
        const float r = b.radius;
        const Vector3 corners[4] = {b.center + Vector3(-r, 0, -r), b.center + Vector3(r, 0, -r),
                                    b.center + Vector3(r, 0, r), b.center + Vector3(-r, 0, r)};
        const Vector2 uvs[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (int i = 0; i < 4; ++i)
            mBlobVertices.push_back({corners[i], uvs[i], {0, 0, 0, std::clamp(b.strength, 0.f, 1.f)}});
        mBlobIndices.insert(mBlobIndices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }

    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, mBlob);
    glDisable(GL_CULL_FACE);
    glDepthMask(GL_FALSE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(-1.f, -4.f);
    glEnable(GL_BLEND);
    if (!mDestinationAlpha) {
        glUseProgram(mColor.id);
        glUniformMatrix4fv(mColor.Uniform("uViewProjection"), 1, GL_FALSE, &viewProjection[0][0]);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
        DrawColored(mBlobVertices, mBlobIndices);
        glDisable(GL_POLYGON_OFFSET_FILL);
        return;
    }
    glUseProgram(mBlobProgram.id);
    glUniformMatrix4fv(mBlobProgram.Uniform("uViewProjection"), 1, GL_FALSE, &viewProjection[0][0]);
    // Alpha is 1 everywhere after the opaque pass (opaque meshes write 1).
    // 1. Into alpha: 1 - darkness, the darkest wins.
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
    glBlendEquation(GL_MIN);
    glUniform1f(mBlobProgram.Uniform("uRestore"), 0.f);
    DrawColored(mBlobVertices, mBlobIndices);
    glBlendEquation(GL_FUNC_ADD);
    // 2. Colour times that alpha, and alpha back to 1, over the same discs: where they overlap the
    // first has put alpha back already, so nothing darkens twice. (A pass over the discs' box on
    // screen cost a blended read of a third of the screen.)
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glBlendFuncSeparate(GL_ZERO, GL_DST_ALPHA, GL_ONE, GL_ZERO);
    glUniform1f(mBlobProgram.Uniform("uRestore"), 1.f);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(mBlobIndices.size()), GL_UNSIGNED_INT, nullptr);  // still bound
    glDisable(GL_POLYGON_OFFSET_FILL);
}

void GlRenderer::DrawUi(const std::vector<UiBatch>& batches, int width, int height) {
    if (batches.empty()) return;
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(mColor.id);
    const Matrix4 ortho = glm::ortho(0.f, static_cast<float>(width), 0.f, static_cast<float>(height), -1.f, 1.f);
    glUniformMatrix4fv(mColor.Uniform("uViewProjection"), 1, GL_FALSE, &ortho[0][0]);
    glActiveTexture(GL_TEXTURE0);
    for (const UiBatch& b : batches) {
        if (b.indices.empty() || !ValidIndices(b.indices, b.vertices.size())) continue;
        const Texture* t = b.texture.get();
        if (Bind(t) != mWhite) {
            switch (UiSampling(b, t->width(), t->height())) {
                case Sampling::Nearest:
                    glBindSampler(0, mNearest);
                    break;
                case Sampling::Linear:
                    glBindSampler(0, mLinear);
                    break;
                case Sampling::Mipmapped:
                    glBindSampler(0, 0);
                    break;
            }
        } else {
            glBindSampler(0, 0);
        }
        Stream(mUiVao, mUiVbo, mUiIbo, b.vertices, b.indices);
    }
    glBindSampler(0, 0);
}

void GlRenderer::Draw(const RenderFrame& frame) {
    ++mFrame;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, frame.width, frame.height);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glClearColor(frame.clearColor.r, frame.clearColor.g, frame.clearColor.b, 1.f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (!mOk) return;

    if (frame.hasCamera) {
        const Matrix4 viewProjection = frame.projection * frame.view;
        mViewProjection = viewProjection;
        mHalfViewport = {static_cast<float>(frame.width) * 0.5f, static_cast<float>(frame.height) * 0.5f};
        MeshPass pass{&frame, -glm::normalize(frame.lightDirection), true};
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        glDisable(GL_BLEND);
        glActiveTexture(GL_TEXTURE0);
        DrawMeshes(frame.opaque, pass);

        DrawBlobs(frame, viewProjection);

        glEnable(GL_DEPTH_TEST);
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
        if (!frame.transparent.empty()) {
            glEnable(GL_CULL_FACE);
            pass.opaque = false;
            DrawMeshes(frame.transparent, pass);
        }
        if (!frame.trailIndices.empty()) {
            glDisable(GL_CULL_FACE);
            glUseProgram(mColor.id);
            glUniformMatrix4fv(mColor.Uniform("uViewProjection"), 1, GL_FALSE, &viewProjection[0][0]);
            glBindTexture(GL_TEXTURE_2D, mWhite);
            DrawColored(frame.trailVertices, frame.trailIndices);
        }
        glDepthMask(GL_TRUE);
    }
    if (frame.ui) DrawUi(*frame.ui, frame.width, frame.height);
    glBindVertexArray(0);
    Collect();
}

void GlRenderer::Collect() {
    if (mFrame % 60 != 0) return;
    for (auto it = mMeshes.begin(); it != mMeshes.end();) {
        if (mFrame - it->second.lastUsed > kKeepUnused) {
            glDeleteVertexArrays(1, &it->second.vao);
            glDeleteBuffers(1, &it->second.vbo);
            glDeleteBuffers(1, &it->second.ibo);
            it = mMeshes.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = mTextures.begin(); it != mTextures.end();) {
        if (mFrame - it->second.lastUsed > kKeepUnused) {
            glDeleteTextures(1, &it->second.id);
            it = mTextures.erase(it);
        } else {
            ++it;
        }
    }
}

bool GlRenderer::ReadPixels(int width, int height, std::vector<uint8_t>& rgba) {
    if (width <= 0 || height <= 0) return false;
    rgba.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {}  // errors of earlier calls are not the read's
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return glGetError() == GL_NO_ERROR;
}

void GlRenderer::Finish() { glFinish(); }

}  // namespace Quorvane::Engine
