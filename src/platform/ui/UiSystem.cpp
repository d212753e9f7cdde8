/*
 * Walks the canvases' object trees and lends the result to drawing, pointer hits and scripted
 * clicks. ForEachElement starts Visit at each root canvas, and Visit passes transform, rectangle
 * and group state down to the children. Raycast, ScreenRectOf and BuildDrawList are callbacks on
 * that one walk, so what is hit and what is drawn share the same layout. Nothing of the layout is
 * kept between calls. Just the overlay's text rasters are cached across frames, in mOverlay.
 */
#include "platform/ui/UiSystem.h"

#include <algorithm>
#include <cmath>

#include "platform/input/ScriptedInput.h"
#include "platform/render/UiDraw.h"
#include "platform/scene/Camera.h"
#include "platform/scene/GameObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/TextGraphic.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/UiMesh.h"

namespace Quorvane::Engine {

QV_REGISTER_SYSTEM(40, [](const EngineOptions&) { return std::make_unique<UiSystem>(); });

namespace {

// What canvas groups hand down. Visit takes it by value, so a group's changes reach its own object
// and descendants but not its siblings.
struct Inherited {
    float alpha = 1;
    bool interactable = true, blocks = true;
};

// Lays out one object and then, recursively, its active children. The rectangle is in the object's
// own space, and m takes that space to screen pixels. Group alphas multiply: 0.5 inside 0.5 gives
// 0.25.
void Visit(GameObject& go, const glm::mat3& m, const Rect& rect, Inherited in, Canvas* canvas, float ppu,
           const std::function<void(const UiElement&)>& fn) {
    for (auto* g : go.GetComponents<CanvasGroup>()) {
        if (!g->enabled()) continue;
        in.alpha *= g->alpha();
        in.interactable = in.interactable && g->interactable;
        in.blocks = in.blocks && g->blocksRaycasts;
    }
    // Reported before the children are walked; Raycast relies on this order when it reverses its
    // hits.
    fn(UiElement{&go, canvas, m, rect, in.alpha, in.interactable, in.blocks, ppu});

    // A local copy of the list, so a callback that adds or reorders children does not upset the
    // loop.
    const std::vector<Transform*> children = go.transform().children();
    for (Transform* ct : children) {
        GameObject& child = ct->gameObject();
        if (!child.IsAlive() || !child.activeSelf()) continue;
        Vector2 pivot;
        Rect local;
        if (auto* rt = child.GetComponent<RectTransform>()) {
            pivot = rt->PivotPosition(rect);
            local = rt->LocalRect(rect);
        } else {
            // A plain object fills its parent.
            pivot = {rect.x + rect.width * 0.5f, rect.y + rect.height * 0.5f};
            // The origin is the centre here: a 200 x 100 parent gives {-100, -50, 200, 100}.
            local = {-rect.width * 0.5f, -rect.height * 0.5f, rect.width, rect.height};
        }
        const Transform& t = child.transform();
        Vector3 lp = t.localPosition(), ls = t.localScale();
        // The layout is flat, so the rotation is reduced to the angle at which the x axis lands in
        // the xy plane.
        Vector3 xAxis = t.localRotation() * Vector3(1, 0, 0);
        float angle = std::atan2(xAxis.y, xAxis.x);
        float press = 1;
        if (auto* b = child.GetComponent<Button>(); b && b->enabled()) press = b->pressScale();
        // Read from right to left: scale and rotate about the pivot, move the pivot to its place
        // in the parent, then apply the parent's matrix. Another order would swing or scale the
        // offset as well.
        glm::mat3 cm =
            m * UiMesh::Translation(pivot + Vector2(lp)) * UiMesh::Rotation(angle) * UiMesh::Scale(Vector2(ls) * press);
        Visit(child, cm, local, in, canvas, ppu, fn);
    }
}

bool Contains(const Rect& r, const Vector2& p) {
    return p.x >= r.x && p.y >= r.y && p.x <= r.x + r.width && p.y <= r.y + r.height;
}

}  // namespace

void UiSystem::ForEachElement(const std::function<void(const UiElement&)>& fn) {
    const Vector2 screen = Camera::screenSize();
    for (Canvas* c : Canvas::Roots()) {
        const float ppu = c->scaleFactor();
        // The screen in canvas units: 1920 pixels at a scale of 2 are 960 units wide.
        Rect whole{0, 0, screen.x / ppu, screen.y / ppu};
        Visit(c->gameObject(), UiMesh::Scale({ppu, ppu}), whole, {}, c, ppu, fn);
    }
}

std::vector<UiHit> UiSystem::Raycast(const Vector2& p) {
    std::vector<UiHit> hits;
    ForEachElement([&](const UiElement& e) {
        if (!e.blocksRaycasts) return;
        Graphic* target = nullptr;
        for (auto* g : e.object->GetComponents<Graphic>())
            if (g->enabled() && g->raycastTarget) {
                target = g;
                break;
            }
        // Without a graphic to hit, an enabled Button or Toggle still catches the pointer; the hit
        // then carries a null target.
        if (!target) {
            auto* b = e.object->GetComponent<Button>();
            auto* t = e.object->GetComponent<Toggle>();
            if (!(b && b->enabled()) && !(t && t->enabled())) return;
        }
        // An element scaled to nothing has no inverse matrix and no area to hit.
        if (std::abs(glm::determinant(e.toScreen)) < 1e-12f) return;
        Vector2 local = UiMesh::Apply(glm::inverse(e.toScreen), p);
        if (Contains(e.rect, local)) hits.push_back(UiHit{e.object, target, p});
    });
    // The walk goes from back to front, and callers want the topmost element first.
    std::reverse(hits.begin(), hits.end());
    return hits;
}

std::optional<Rect> UiSystem::ScreenRectOf(const GameObject& go) {
    std::optional<Rect> out;
    ForEachElement([&](const UiElement& e) {
        // The walk cannot be stopped early, so the remaining elements are skipped once the
        // rectangle is found.
        if (out || e.object != &go) return;
        const Rect& r = e.rect;
        // Starts inside out so the first corner sets both ends. All four corners are needed
        // because a rotated element's extremes may be at any of them.
        Vector2 lo{1e30f, 1e30f}, hi{-1e30f, -1e30f};
        for (Vector2 c : {Vector2{r.x, r.y}, Vector2{r.x + r.width, r.y}, Vector2{r.x, r.y + r.height},
                          Vector2{r.x + r.width, r.y + r.height}}) {
            Vector2 s = UiMesh::Apply(e.toScreen, c);
            lo = glm::min(lo, s);
            hi = glm::max(hi, s);
        }
        out = Rect{lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
    });
    return out;
}

UiSystem::UiSystem() {
    // A scripted click lands on the centre of the named object as laid out on screen.
    ScriptedInput::SetTargetLocator([](const std::string& name) -> std::optional<Vector2> {
        GameObject* go = GameObject::Find(name);
        auto rect = go ? ScreenRectOf(*go) : std::nullopt;
        if (!rect) return std::nullopt;
        return Vector2{rect->x + rect->width * 0.5f, rect->y + rect->height * 0.5f};
    });
}

// The locator is set through a static call and would otherwise outlast this system.
UiSystem::~UiSystem() { ScriptedInput::SetTargetLocator(nullptr); }

void UiSystem::BeforeOverlay() { Gui::BeginFrame(); }

void UiSystem::BeginFrame() {
    if (EventSystem* es = EventSystem::current()) es->Process();
}

void UiSystem::Render() { BuildDrawList(); }

void UiSystem::BuildDrawList() {
    UiDrawList::Clear();
    std::vector<UiBatch> batches;
    UiMesh mesh(batches);
    ForEachElement([&](const UiElement& e) {
        if (e.alpha <= 0) return;
        mesh.transform(e.toScreen);
        for (auto* g : e.object->GetComponents<Graphic>())
            if (g->enabled()) g->Populate(mesh, e.rect, e.alpha, e.pixelsPerUnit);
    });
    // Added after the canvases, so the overlay's text lies on top of them.
    AddOverlay(batches);
    for (auto& b : batches) UiDrawList::Add(std::move(b));
}

void UiSystem::AddOverlay(std::vector<UiBatch>& batches) {
    ++mFrame;
    // A fresh mesh with the identity transform: the overlay's rectangles are already in screen
    // pixels.
    UiMesh mesh(batches);
    const Vector2 screen = Camera::screenSize();
    for (const GuiLabel& l : Gui::Labels()) {
        // The remainder is the horizontal column that TextRaster aligns by: 0 left, 1 centre, 2
        // right. An alignment of 5 gives 2.
        const int column = static_cast<int>(l.style.alignment) % 3;
        const int wrap = l.rect.width > 0 ? static_cast<int>(std::lround(l.rect.width)) : 0;
        // Finds the cached raster or creates an empty one. Colour and position are not in the key,
        // so changing them reuses the pixels, and equal labels share one entry.
        OverlayText& o = mOverlay[{l.text, l.style.fontSize, wrap, column}];
        // Stamped even if nothing can be drawn, which keeps the failed result cached too.
        o.frame = mFrame;
        TextRasterKey key;
        key.text = l.text;
        key.pixelSize = l.style.fontSize;
        key.wrapWidth = wrap;
        key.lineAlign = column;
        if (!o.raster.Update(key)) continue;
        // The overlay counts from the top left; the draw list from the bottom left.
        Rect r{l.rect.x, screen.y - l.rect.y - l.rect.height, l.rect.width, l.rect.height};
        const Color& c = l.style.color;
        TextGraphic::Emit(mesh, o.raster, r, l.style.alignment, 1.f, c, {}, {0, 0, 0, 0.6f * c.a}, {2.f, -2.f});
    }
    // Drops the texts that no label asked for this frame; without this, a changing counter would
    // leave an entry for each value it had shown.
    std::erase_if(mOverlay, [&](const auto& kv) { return kv.second.frame != mFrame; });
}

}  // namespace Quorvane::Engine
