/*
 * Draws one RenderFrame at a time through OpenGL with two shader programs, mLit for meshes and
 * mColor for blob shadows, trails and UI. Draw fixes the order: clear, opaque meshes, blob
 * shadows, transparent meshes, trails, UI, then Collect. Upload and Bind fill GPU caches keyed by
 * mesh and texture id and stamp the entries with the frame counter, which Collect compares later.
 * The passes share GL state such as blending, depth writes and the colour mask, so their order and
 * the state they leave behind matter. The GL context must be current whenever these methods run.
 */
#include "platform/GlRenderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "platform/Log.h"
#include "platform/Mesh.h"
#include "platform/MeshRenderer.h"
#include "platform/Shaders.h"
#include "platform/Texture.h"

namespace Quorvane::Engine {
namespace {

constexpr int kKeepUnused = 120;  // frames a mesh or texture stays on the GPU after its last use

// Interleaved layout of the vertex buffers built in Upload; the attribute pointers there take
// their offsets from this struct, so the two change together.
struct MeshVertex {
    Vector3 position;
    Vector3 normal;
    Vector2 uv;
};

// Leaves the new texture bound to the active unit, and the caller owns the returned name.
unsigned MakeTexture(int w, int h, const uint8_t* rgba, bool repeat) {
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    // The minifying filter below samples between mipmap levels, so without a full chain the
    // texture would be incomplete.
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE);
    return t;
}

// Slots are 0 position, 1 uv, 2 colour, unlike the mesh layout in Upload, where slot 1 is the
// normal and slot 2 the uv. The pointers capture whichever vertex buffer is bound at the call.
void ColorVertexLayout() {
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(ColorVertex), reinterpret_cast<void*>(offsetof(ColorVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(ColorVertex), reinterpret_cast<void*>(offsetof(ColorVertex, uv)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(ColorVertex), reinterpret_cast<void*>(offsetof(ColorVertex, color)));
}

void UiVertexLayout() {
    // Two position components: the shader's third is 0.
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex), reinterpret_cast<void*>(offsetof(UiVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex), reinterpret_cast<void*>(offsetof(UiVertex, uv)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(UiVertex), reinterpret_cast<void*>(offsetof(UiVertex, color)));
}

// Records the layout once in a vertex array, so Stream only has to refill the buffers. The array
// must be bound first, because the index buffer binding is stored in it, and the vertex buffer
// must be bound before layout() runs.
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
void Stream(unsigned vao, unsigned vbo, unsigned ibo, const std::vector<V>& vertices, const std::vector<uint32_t>& indices) {
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    // Replaces the whole storage, so draws already queued keep the old data and the vertex count
    // may differ from call to call.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(V)), vertices.data(), GL_STREAM_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(uint32_t)), indices.data(),
                 GL_STREAM_DRAW);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indices.size()), GL_UNSIGNED_INT, nullptr);
}

// Guards the draw calls, since an index past the end would make GL read outside the vertex buffer.
// An empty list passes, so callers test for that separately.
bool ValidIndices(const std::vector<uint32_t>& indices, size_t vertexCount) {
    return std::all_of(indices.begin(), indices.end(), [&](uint32_t i) { return i < vertexCount; });
}

}  // namespace

// Asks GL once per name and caches the answer, including -1 for a uniform the linked program
// lacks; GL ignores a glUniform call on location -1.
int GlRenderer::Program::Uniform(const char* name) {
    auto it = uniforms.find(name);
    if (it != uniforms.end()) return it->second;
    int loc = glGetUniformLocation(id, name);
    uniforms.emplace(name, loc);
    return loc;
}

GlRenderer::GlRenderer(bool gles, bool destinationAlpha) : mGles(gles), mDestinationAlpha(destinationAlpha) {
    using K = Shaders::Kind;
    // The && stops at the first failure, so mColor is not built when mLit fails. Draw then only
    // clears the screen.
    mOk = Build(mLit, Shaders::Source(K::LitVertex, gles), Shaders::Source(K::LitFragment, gles), "mesh") &&
          Build(mColor, Shaders::Source(K::ColorVertex, gles), Shaders::Source(K::ColorFragment, gles), "colour");

    const uint8_t white[4] = {255, 255, 255, 255};
    mWhite = MakeTexture(1, 1, white, true);
    // The blob: white, with alpha falling smoothly from the middle to nothing at the rim.
    constexpr int n = 64;
    // Filling with 255 makes every texel white and opaque; the loop then overwrites alpha alone.
    std::vector<uint8_t> blob(n * n * 4, 255);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            // Texel centres are mapped to -1..1: x = 0 gives about -0.984 and x = 63 about 0.984.
            float dx = (static_cast<float>(x) + 0.5f) / n * 2 - 1, dy = (static_cast<float>(y) + 0.5f) / n * 2 - 1;
            // Capped at 1 so that the corners outside the circle get alpha 0 instead of rising
            // again. At r2 = 0.25 the alpha is 0.75 * 0.75 * 255, rounded to 143.
            float r2 = std::min(1.f, dx * dx + dy * dy);
            blob[static_cast<size_t>((y * n + x) * 4 + 3)] = static_cast<uint8_t>(std::lround((1 - r2) * (1 - r2) * 255));
        }
    // Clamped rather than repeated, so filtering at one edge does not mix in the opposite one.
    mBlob = MakeTexture(n, n, blob.data(), false);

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
    GpuMesh stream{mStreamVao, mStreamVbo, mStreamIbo}, ui{mUiVao, mUiVbo, mUiIbo};
    freeMesh(stream);
    freeMesh(ui);
    if (mLit.id) glDeleteProgram(mLit.id);
    if (mColor.id) glDeleteProgram(mColor.id);
}

// glGetString returns null on an error, which shows up here as "?".
std::string GlRenderer::description() const {
    auto str = [](GLenum e) {
        const GLubyte* s = glGetString(e);
        return s ? std::string(reinterpret_cast<const char*>(s)) : std::string("?");
    };
    return str(GL_VERSION) + " (" + str(GL_RENDERER) + ")";
}

// Compiles both stages before testing either, so one run logs the errors of both. Returns false
// after a compile or link failure, with the reason logged.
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
    // An attached shader is only marked for deletion here; GL frees it once the program goes too.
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
    // Sampler values belong to the program, so pointing uTexture at unit 0 once is enough.
    // glUniform acts on the program in use, hence the glUseProgram first.
    glUseProgram(p.id);
    glUniform1i(p.Uniform("uTexture"), 0);
    return true;
}

// Meshes with a nonzero id are uploaded once and then found by id, so changed contents under the
// same id are not picked up while the entry lives. Meshes with id 0 share mScratch and are
// uploaded again on every call, which makes the result good only until the next such mesh.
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
        // For a mesh with an id the empty entry stays cached, so the error is not logged again
        // each frame; DrawMeshes skips a count of 0.
        g->count = 0;
        return g;
    }
    std::vector<MeshVertex> v(n);
    // The position count decides the vertex count. Missing normals become straight up and missing
    // uvs zero, so shorter arrays are never read past their end.
    for (size_t i = 0; i < n; ++i)
        v[i] = {mesh.positions[i], i < mesh.normals.size() ? mesh.normals[i] : Vector3(0, 1, 0),
                i < mesh.uvs.size() ? mesh.uvs[i] : Vector2(0, 0)};
    // The scratch mesh comes through here repeatedly and keeps its GL names after the first time.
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
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(offsetof(MeshVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(offsetof(MeshVertex, uv)));
    g->count = static_cast<int>(mesh.indices.size());
    return g;
}

// Falls back to the white texture when there is no texture, a size is not positive, or the pixels
// are too few; a 64 by 64 texture needs 64 * 64 * 4 = 16384 bytes.
unsigned GlRenderer::Bind(const Texture* texture) {
    unsigned id = mWhite;
    const size_t expected = texture ? static_cast<size_t>(texture->width()) * static_cast<size_t>(texture->height()) * 4 : 0;
    if (texture && texture->width() > 0 && texture->height() > 0 && texture->pixels().size() >= expected) {
        auto [it, fresh] = mTextures.try_emplace(texture->id());
        GpuTexture& t = it->second;
        t.lastUsed = mFrame;
        // A new version builds a new GL texture, so the size may change too. The repeat flag is
        // read only at this point, so changing it alone has no effect on a cached texture.
        if (fresh || t.version != texture->version()) {
            if (t.id) glDeleteTextures(1, &t.id);
            t.id = MakeTexture(texture->width(), texture->height(), texture->pixels().data(), texture->repeat);
            t.version = texture->version();
        }
        id = t.id;
    }
    glBindTexture(GL_TEXTURE_2D, id);
    return id;
}

// Expects mLit in use with its camera and light uniforms set, and blending, depth writes and the
// colour mask chosen by the caller. Items are drawn in list order.
void GlRenderer::DrawMeshes(const std::vector<DrawItem>& items) {
    for (const DrawItem& item : items) {
        if (!item.mesh || !item.material) continue;
        const glm::mat3 linear(item.model);
        const float det = glm::determinant(linear);
        // A flattened model, such as scale (1, 0, 1) with determinant 0, has no inverse for the
        // normal matrix below.
        if (std::abs(det) < 1e-12f) continue;  // scaled to nothing
        GpuMesh* g = Upload(*item.mesh);
        if (!g->count) continue;
        const Material& m = *item.material;
        // The inverse transpose keeps normals perpendicular to their surface when the scale
        // differs between axes.
        const glm::mat3 normalMatrix = glm::transpose(glm::inverse(linear));
        glUniformMatrix4fv(mLit.Uniform("uModel"), 1, GL_FALSE, &item.model[0][0]);
        glUniformMatrix3fv(mLit.Uniform("uNormalMatrix"), 1, GL_FALSE, &normalMatrix[0][0]);
        glUniform4fv(mLit.Uniform("uColor"), 1, &m.color[0]);
        glUniform3fv(mLit.Uniform("uEmission"), 1, &m.emission[0]);
        glUniform2fv(mLit.Uniform("uUvScale"), 1, &m.textureScale[0]);
        glUniform1f(mLit.Uniform("uGlossiness"), m.glossiness);
        glUniform1f(mLit.Uniform("uUnlit"), m.unlit ? 1.f : 0.f);
        Bind(m.mainTexture.get());
        // A mirrored object (negative scale) turns its triangles round.
        glFrontFace(det < 0 ? GL_CW : GL_CCW);
        glBindVertexArray(g->vao);
        glDrawElements(GL_TRIANGLES, g->count, GL_UNSIGNED_INT, nullptr);
    }
    glFrontFace(GL_CCW);
}

void GlRenderer::DrawColored(const std::vector<ColorVertex>& vertices, const std::vector<uint32_t>& indices) {
    if (indices.empty() || !ValidIndices(indices, vertices.size())) return;
    Stream(mStreamVao, mStreamVbo, mStreamIbo, vertices, indices);
}

// Each blob is a flat quad in the xz plane. With destination alpha, the quads first write their
// darkness into the alpha channel and a second pass multiplies the colour by it, so overlapping
// blobs do not add up. Without it, they are blended straight onto the colour. Depth writes stay
// off on return, and Draw turns them on again.
void GlRenderer::DrawBlobs(const RenderFrame& frame, const Matrix4& viewProjection) {
    if (frame.blobs.empty()) return;
    mBlobVertices.clear();
    mBlobIndices.clear();
    // The darkening pass only needs to cover the blobs: a scissor box around them on screen.
    Vector2 lo{1e9f, 1e9f}, hi{-1e9f, -1e9f};
    bool behind = false;
    for (const BlobShadow& b : frame.blobs) {
        const uint32_t base = static_cast<uint32_t>(mBlobVertices.size());
        const float r = b.radius;
        const Vector3 corners[4] = {b.center + Vector3(-r, 0, -r), b.center + Vector3(r, 0, -r), b.center + Vector3(r, 0, r),
                                    b.center + Vector3(-r, 0, r)};
        const Vector2 uvs[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (int i = 0; i < 4; ++i) {
            mBlobVertices.push_back({corners[i], uvs[i], {0, 0, 0, std::clamp(b.strength, 0.f, 1.f)}});
            Vector4 clip = viewProjection * Vector4(corners[i], 1);
            // Dividing by a w at or below zero would give a meaningless screen position. One such
            // corner makes the box unusable, so the second pass then covers the whole screen.
            if (clip.w <= 1e-5f) {
                behind = true;
                continue;
            }
            Vector2 px{(clip.x / clip.w * 0.5f + 0.5f) * static_cast<float>(frame.width),
                       (clip.y / clip.w * 0.5f + 0.5f) * static_cast<float>(frame.height)};
            lo = glm::min(lo, px);
            hi = glm::max(hi, px);
        }
        // Two triangles per quad, both starting from its first corner; base shifts the indices
        // past the earlier blobs.
        mBlobIndices.insert(mBlobIndices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }

    glUseProgram(mColor.id);
    glUniformMatrix4fv(mColor.Uniform("uViewProjection"), 1, GL_FALSE, &viewProjection[0][0]);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, mBlob);
    glDisable(GL_CULL_FACE);
    glDepthMask(GL_FALSE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Negative offsets pull the quads towards the viewer in depth, so they win over the ground
    // they lie on instead of flickering with it.
    glPolygonOffset(-1.f, -4.f);
    glEnable(GL_BLEND);
    if (!mDestinationAlpha) {
        // The alpha factors GL_ZERO and GL_ONE leave the stored alpha as it was. Overlaps are
        // blended one after another here, so they get darker.
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
        DrawColored(mBlobVertices, mBlobIndices);
        glDisable(GL_POLYGON_OFFSET_FILL);
        return;
    }
    // Alpha is 1 everywhere after the opaque pass (it is masked off there).
    // 1. Into alpha: 1 - darkness, the darkest wins.
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
    // GL_MIN ignores the blend factors and keeps the smaller value: darkness 0.5 over 0.3 stores
    // min(0.5, 0.7) = 0.5.
    glBlendEquation(GL_MIN);
    glUniform1f(mColor.Uniform("uInvertAlpha"), 1.f);
    DrawColored(mBlobVertices, mBlobIndices);
    glUniform1f(mColor.Uniform("uInvertAlpha"), 0.f);
    // The multiplication below needs additive blending again, as do the later passes.
    glBlendEquation(GL_FUNC_ADD);
    glDisable(GL_POLYGON_OFFSET_FILL);
    // 2. Colour times that alpha, and alpha back to 1, over the blobs' box on screen only.
    glDisable(GL_DEPTH_TEST);
    if (!behind) {
        glEnable(GL_SCISSOR_TEST);
        // Rounded outwards with a pixel to spare, then clamped to the frame: lo.x = 10.3 gives 9
        // and hi.x = 20.2 gives 22, a width of 13.
        int x0 = std::clamp(static_cast<int>(std::floor(lo.x)) - 1, 0, frame.width);
        int y0 = std::clamp(static_cast<int>(std::floor(lo.y)) - 1, 0, frame.height);
        int x1 = std::clamp(static_cast<int>(std::ceil(hi.x)) + 1, 0, frame.width);
        int y1 = std::clamp(static_cast<int>(std::ceil(hi.y)) + 1, 0, frame.height);
        // glScissor rejects negative sizes, hence the max with 0.
        glScissor(x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0));
    }
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // The new colour is the old colour times the stored alpha, so 0.8 with alpha 0.6 becomes 0.48.
    // The new alpha is the source's.
    glBlendFuncSeparate(GL_ZERO, GL_DST_ALPHA, GL_ONE, GL_ZERO);
    const Matrix4 identity(1.f);
    glUniformMatrix4fv(mColor.Uniform("uViewProjection"), 1, GL_FALSE, &identity[0][0]);
    glBindTexture(GL_TEXTURE_2D, mWhite);
    // One oversized triangle in clip coordinates covers the screen: its long edge from (3, -1) to
    // (-1, 3) passes through the corner (1, 1).
    const std::vector<ColorVertex> screen = {{{-1, -1, 0}, {0, 0}, {1, 1, 1, 1}},
                                             {{3, -1, 0}, {0, 0}, {1, 1, 1, 1}},
                                             {{-1, 3, 0}, {0, 0}, {1, 1, 1, 1}}};
    DrawColored(screen, {0, 1, 2});
    glDisable(GL_SCISSOR_TEST);
    glEnable(GL_DEPTH_TEST);
}

// Batches are painted in list order with no depth test, so later ones cover earlier ones. Vertex
// positions are pixels, with (0, 0) at the bottom left.
void GlRenderer::DrawUi(const std::vector<UiBatch>& batches, int width, int height) {
    if (batches.empty()) return;
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    // With these alpha factors a destination alpha of 1 stays 1: a + 1 * (1 - a).
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(mColor.id);
    const Matrix4 ortho = glm::ortho(0.f, static_cast<float>(width), 0.f, static_cast<float>(height), -1.f, 1.f);
    glUniformMatrix4fv(mColor.Uniform("uViewProjection"), 1, GL_FALSE, &ortho[0][0]);
    glActiveTexture(GL_TEXTURE0);
    for (const UiBatch& b : batches) {
        if (b.indices.empty() || !ValidIndices(b.indices, b.vertices.size())) continue;
        Bind(b.texture.get());
        Stream(mUiVao, mUiVbo, mUiIbo, b.vertices, b.indices);
    }
}

void GlRenderer::Draw(const RenderFrame& frame) {
    ++mFrame;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, frame.width, frame.height);
    // glClear obeys the scissor box, colour mask and depth mask, so all three are reset before it.
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glClearColor(frame.clearColor.r, frame.clearColor.g, frame.clearColor.b, 1.f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (!mOk) return;

    if (frame.hasCamera) {
        const Matrix4 viewProjection = frame.projection * frame.view;
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        glDisable(GL_BLEND);
        glUseProgram(mLit.id);
        // Turns the direction round to point at the light. It must not be zero, as normalising
        // that gives no usable vector.
        const Vector3 toLight = -glm::normalize(frame.lightDirection);
        glUniformMatrix4fv(mLit.Uniform("uViewProjection"), 1, GL_FALSE, &viewProjection[0][0]);
        glUniform3fv(mLit.Uniform("uToLight"), 1, &toLight[0]);
        glUniform3fv(mLit.Uniform("uLightColor"), 1, &frame.lightColor[0]);
        glUniform3fv(mLit.Uniform("uAmbient"), 1, &frame.ambientColor[0]);
        glUniform3fv(mLit.Uniform("uCameraPosition"), 1, &frame.cameraPosition[0]);
        glActiveTexture(GL_TEXTURE0);
        // Opaque things keep the cleared alpha of 1, whatever their textures hold: the blob
        // shadows use that channel next, and a window compositor reads it at the end.
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
        DrawMeshes(frame.opaque);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);

        // Runs after the opaque meshes, whose colour it darkens, and before the transparent ones,
        // which therefore stay undarkened.
        DrawBlobs(frame, viewProjection);

        glEnable(GL_DEPTH_TEST);
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        // Transparent surfaces are still hidden by opaque ones but do not hide each other, so
        // their order in the frame decides how they overlap.
        glDepthMask(GL_FALSE);
        if (!frame.transparent.empty()) {
            glEnable(GL_CULL_FACE);
            // The camera and light uniforms set for the opaque pass are still stored in the
            // program.
            glUseProgram(mLit.id);
            DrawMeshes(frame.transparent);
        }
        if (!frame.trailIndices.empty()) {
            glDisable(GL_CULL_FACE);
            glUseProgram(mColor.id);
            // Set again because DrawBlobs can leave the identity matrix in this uniform.
            glUniformMatrix4fv(mColor.Uniform("uViewProjection"), 1, GL_FALSE, &viewProjection[0][0]);
            glBindTexture(GL_TEXTURE_2D, mWhite);
            DrawColored(frame.trailVertices, frame.trailIndices);
        }
        glDepthMask(GL_TRUE);
    }
    if (frame.ui) DrawUi(*frame.ui, frame.width, frame.height);
    // With no vertex array bound, a later index buffer binding cannot alter one of the arrays
    // above.
    glBindVertexArray(0);
    Collect();
}

// Sweeps every 60th frame, so an entry goes 121 to 180 frames after its last use. One last used in
// frame 60 survives frame 180, where the difference is exactly 120, and is freed in frame 240.
void GlRenderer::Collect() {
    if (mFrame % 60 != 0) return;
    for (auto it = mMeshes.begin(); it != mMeshes.end();) {
        if (mFrame - it->second.lastUsed > kKeepUnused) {
            glDeleteVertexArrays(1, &it->second.vao);
            glDeleteBuffers(1, &it->second.vbo);
            glDeleteBuffers(1, &it->second.ibo);
            // erase returns the next entry, so the iterator moves on only in the other branch.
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

// Fills rgba with rows from the bottom up, as GL stores them. A size that is not positive returns
// false and leaves rgba untouched.
bool GlRenderer::ReadPixels(int width, int height, std::vector<uint8_t>& rgba) {
    if (width <= 0 || height <= 0) return false;
    rgba.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
    // The limit of 16 keeps this from looping forever if glGetError goes on reporting errors.
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
    }  // errors of earlier calls are not the read's
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return glGetError() == GL_NO_ERROR;
}

// Blocks until GL has completed all the commands issued so far.
void GlRenderer::Finish() { glFinish(); }

}  // namespace Quorvane::Engine
