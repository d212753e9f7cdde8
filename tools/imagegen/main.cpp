// Draws the game's images: the application's icon, UI icons, the rank watermarks laid on the ground and the rank pictures
// shown when a new rank is reached. Shapes are signed-distance functions, so edges are smooth.
//
//   quorvane_imagegen RESOURCES_DIR    reads RESOURCES_DIR/Database/ranks.json for the rank images
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <stb/stb_image_write.h>

namespace fs = std::filesystem;

namespace {

struct RGBA {
    float r, g, b, a;
};

struct Canvas {
    int w, h;
    std::vector<RGBA> px;
    Canvas(int w_, int h_, RGBA fill = {0, 0, 0, 0}) : w(w_), h(h_), px(static_cast<size_t>(w_ * h_), fill) {}
    // Source-over blend of colour c with coverage `cov`.
    void Blend(int x, int y, RGBA c, float cov) {
        if (x < 0 || y < 0 || x >= w || y >= h || cov <= 0) return;
        RGBA& d = px[static_cast<size_t>(y * w + x)];
        float a = c.a * std::clamp(cov, 0.f, 1.f);
        float outA = a + d.a * (1 - a);
        if (outA <= 0) return;
        d.r = (c.r * a + d.r * d.a * (1 - a)) / outA;
        d.g = (c.g * a + d.g * d.a * (1 - a)) / outA;
        d.b = (c.b * a + d.b * d.a * (1 - a)) / outA;
        d.a = outA;
    }
    // Fills where sdf < 0 (in pixels), anti-aliased over one pixel; colour may vary per pixel.
    void Fill(const std::function<float(float, float)>& sdf, const std::function<RGBA(float, float)>& colour) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                float fx = static_cast<float>(x) + 0.5f, fy = static_cast<float>(y) + 0.5f;
                float d = sdf(fx, fy);
                if (d > 1.f) continue;
                Blend(x, y, colour(fx, fy), 0.5f - d);
            }
    }
    void Fill(const std::function<float(float, float)>& sdf, RGBA c) {
        Fill(sdf, [c](float, float) { return c; });
    }
    bool Save(const fs::path& p) const {
        fs::create_directories(p.parent_path());
        std::vector<unsigned char> out(px.size() * 4);
        for (size_t i = 0; i < px.size(); ++i) {
            out[i * 4 + 0] = static_cast<unsigned char>(std::lround(std::clamp(px[i].r, 0.f, 1.f) * 255));
            out[i * 4 + 1] = static_cast<unsigned char>(std::lround(std::clamp(px[i].g, 0.f, 1.f) * 255));
            out[i * 4 + 2] = static_cast<unsigned char>(std::lround(std::clamp(px[i].b, 0.f, 1.f) * 255));
            out[i * 4 + 3] = static_cast<unsigned char>(std::lround(std::clamp(px[i].a, 0.f, 1.f) * 255));
        }
        bool ok = stbi_write_png(p.string().c_str(), w, h, 4, out.data(), w * 4) != 0;
        std::cout << (ok ? "wrote " : "FAILED ") << p.string() << " (" << w << "x" << h << ")\n";
        return ok;
    }
};

// Signed distances (negative inside).
float Circle(float x, float y, float cx, float cy, float r) { return std::hypot(x - cx, y - cy) - r; }
float RoundRect(float x, float y, float cx, float cy, float hw, float hh, float r) {
    float qx = std::abs(x - cx) - hw + r, qy = std::abs(y - cy) - hh + r;
    float ox = std::max(qx, 0.f), oy = std::max(qy, 0.f);
    return std::hypot(ox, oy) + std::min(std::max(qx, qy), 0.f) - r;
}
float Segment(float x, float y, float ax, float ay, float bx, float by, float r) {
    float px = x - ax, py = y - ay, dx = bx - ax, dy = by - ay;
    float t = std::clamp((px * dx + py * dy) / (dx * dx + dy * dy), 0.f, 1.f);
    return std::hypot(px - dx * t, py - dy * t) - r;
}
// A polygon's signed distance (even-odd inside test).
float Polygon(float x, float y, const std::vector<std::pair<float, float>>& v) {
    float d = 1e9f;
    bool inside = false;
    for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i++) {
        auto [xi, yi] = v[i];
        auto [xj, yj] = v[j];
        d = std::min(d, Segment(x, y, xj, yj, xi, yi, 0));
        if (((yi > y) != (yj > y)) && (x < (xj - xi) * (y - yi) / (yj - yi) + xi)) inside = !inside;
    }
    return inside ? -d : d;
}
std::vector<std::pair<float, float>> StarPoints(float cx, float cy, float outer, float inner, int points = 5) {
    std::vector<std::pair<float, float>> v;
    for (int i = 0; i < points * 2; ++i) {
        float a = static_cast<float>(i) * 3.14159265f / static_cast<float>(points) - 3.14159265f / 2;
        float r = i % 2 == 0 ? outer : inner;
        v.push_back({cx + std::cos(a) * r, cy + std::sin(a) * r});
    }
    return v;
}

RGBA Mix(RGBA a, RGBA b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}
RGBA Shade(RGBA c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }

// ---- UI icons (white shapes, tinted by the image colour in the game) ----

void Star(const fs::path& out) {
    Canvas c(256, 256);
    auto pts = StarPoints(128, 134, 120, 52);
    // Soft rounded star: polygon distance minus a small radius.
    auto shape = [&](float x, float y) { return Polygon(x, y, pts) + 4.f; };
    c.Fill(shape, [](float, float y) { return Mix(RGBA{1, 1, 1, 1}, RGBA{0.86f, 0.86f, 0.86f, 1}, y / 256.f); });
    auto shine = StarPoints(118, 118, 54, 24);
    c.Fill([&](float x, float y) { return Polygon(x, y, shine) + 2.f; }, RGBA{1, 1, 1, 0.35f});
    c.Save(out);
}

void Knob(const fs::path& out) {
    Canvas c(128, 128);
    c.Fill([](float x, float y) { return Circle(x, y, 64, 68, 58); }, RGBA{0, 0, 0, 0.25f});
    c.Fill([](float x, float y) { return Circle(x, y, 64, 62, 56); },
           [](float, float y) {
               return Mix(RGBA{1, 1, 1, 1}, RGBA{0.88f, 0.88f, 0.9f, 1}, y / 128.f);
           });
    c.Save(out);
}

void RoundedPanel(const fs::path& out, int w, int h, float radius) {
    Canvas c(w, h);
    float hw = static_cast<float>(w) / 2, hh = static_cast<float>(h) / 2;
    c.Fill([&](float x, float y) { return RoundRect(x, y, hw, hh, hw - 2, hh - 2, radius); }, RGBA{1, 1, 1, 1});
    c.Save(out);
}

// A pointing hand: palm, raised index finger, folded fingers and thumb.
void Hand(const fs::path& out) {
    Canvas c(256, 256);
    RGBA outline{0.15f, 0.12f, 0.1f, 1}, skin{1, 0.86f, 0.72f, 1};
    auto hand = [](float x, float y) {
        float d = RoundRect(x, y, 134, 178, 52, 52, 30);         // palm
        d = std::min(d, Segment(x, y, 112, 150, 112, 40, 18));   // index finger
        d = std::min(d, Segment(x, y, 144, 140, 146, 118, 17));  // folded fingers
        d = std::min(d, Segment(x, y, 172, 146, 176, 126, 16));
        d = std::min(d, Segment(x, y, 86, 186, 64, 150, 16));  // thumb
        return d;
    };
    c.Fill([&](float x, float y) { return hand(x, y) - 6.f; }, outline);
    c.Fill(hand, skin);
    c.Fill([](float x, float y) { return Segment(x, y, 106, 52, 106, 80, 4); }, RGBA{1, 1, 1, 0.5f});
    c.Save(out);
}

// Concentric rings: where to press and hold.
void Ring(const fs::path& out) {
    Canvas c(256, 256);
    c.Fill([](float x, float y) { return std::abs(Circle(x, y, 128, 128, 100)) - 10; }, RGBA{1, 1, 1, 0.9f});
    c.Fill([](float x, float y) { return std::abs(Circle(x, y, 128, 128, 64)) - 8; }, RGBA{1, 1, 1, 0.7f});
    c.Fill([](float x, float y) { return Circle(x, y, 128, 128, 28); }, RGBA{1, 1, 1, 1});
    c.Save(out);
}

// An arrow pointing up, for the swipe hint.
void Arrow(const fs::path& out) {
    Canvas c(128, 256);
    std::vector<std::pair<float, float>> head = {{64, 8},   {118, 80}, {84, 80}, {84, 240},
                                                 {44, 240}, {44, 80},  {10, 80}};
    c.Fill([&](float x, float y) { return Polygon(x, y, head) + 3; },
           [](float, float y) {
               return RGBA{1, 1, 1, std::clamp(1.2f - y / 256.f, 0.f, 1.f)};
           });
    c.Save(out);
}

void Speaker(const fs::path& out) {
    Canvas c(128, 128);
    std::vector<std::pair<float, float>> body = {{20, 48}, {44, 48}, {72, 22}, {72, 106}, {44, 80}, {20, 80}};
    c.Fill([&](float x, float y) { return Polygon(x, y, body) + 2; }, RGBA{1, 1, 1, 1});
    for (float r : {22.f, 40.f})
        c.Fill(
            [r](float x, float y) {
                float ring = std::abs(Circle(x, y, 72, 64, r)) - 4;
                return std::max(ring, 80 - x);  // right half only
            },
            RGBA{1, 1, 1, 1});
    c.Save(out);
}

void Trophy(const fs::path& out) {
    Canvas c(128, 128);
    auto cup = [](float x, float y) {
        float bowl = std::max(RoundRect(x, y, 64, 40, 34, 28, 6), Circle(x, y, 64, 30, 40));
        float d = std::min(bowl, RoundRect(x, y, 64, 80, 8, 14, 3));
        d = std::min(d, RoundRect(x, y, 64, 104, 28, 8, 4));
        d = std::min(d, std::abs(Circle(x, y, 30, 40, 14)) - 5);
        d = std::min(d, std::abs(Circle(x, y, 98, 40, 14)) - 5);
        return d;
    };
    c.Fill(cup, RGBA{1, 1, 1, 1});
    c.Save(out);
}

// ---- the application's icon ----

// The game at a glance: an orange flying up over the meadow under a summer sky, its throw drawn as
// a white trail. Drawn at each size from the same shapes (laid out on 512 units), so the small
// sizes stay sharp instead of being scaled down.
void AppIcon(const fs::path& out, int size) {
    Canvas c(size, size);
    const float k = static_cast<float>(size) / 512.f;
    auto at = [k](const std::function<float(float, float)>& sdf) {
        return [k, sdf](float x, float y) { return sdf(x / k, y / k) * k; };
    };
    auto tile = [](float x, float y) { return RoundRect(x, y, 256, 256, 240, 240, 100); };
    c.Fill(at(tile), [k](float, float y) {
        return Mix(RGBA{0.27f, 0.66f, 0.96f, 1}, RGBA{0.66f, 0.89f, 1, 1}, std::clamp(y / k / 380.f, 0.f, 1.f));
    });
    auto hill = [&](float x, float y) { return std::max(tile(x, y), Circle(x, y, 180, 1010, 640)); };
    c.Fill(at(hill), [k](float, float y) {
        return Mix(RGBA{0.36f, 0.76f, 0.31f, 1}, RGBA{0.20f, 0.55f, 0.20f, 1},
                   std::clamp((y / k - 370) / 140.f, 0.f, 1.f));
    });
    // The trail: a widening curve from the lower left to the fruit, fading towards where it started.
    auto point = [](float t) { return std::pair<float, float>{96 + t * 190, 448 - 250 * t + 40 * t * t}; };
    auto trail = [&](float x, float y) {
        float d = 1e9f;
        const int pieces = 12;
        for (int i = 0; i < pieces; ++i) {
            auto [ax, ay] = point(static_cast<float>(i) / pieces);
            auto [bx, by] = point(static_cast<float>(i + 1) / pieces);
            d = std::min(d, Segment(x, y, ax, ay, bx, by, 14 + 34 * static_cast<float>(i + 1) / pieces));
        }
        return std::max(d, tile(x, y));
    };
    c.Fill(at(trail), [k](float x, float) {
        return RGBA{1, 1, 1, 0.15f + 0.6f * std::clamp((x / k - 96) / 190.f, 0.f, 1.f)};
    });
    // The orange: a dark rim, a round body lit from the upper left, a leaf and a shine.
    const float fx = 300, fy = 206, r = 122;
    c.Fill(at([=](float x, float y) { return Circle(x, y, fx, fy, r + 12); }), RGBA{0.45f, 0.18f, 0.03f, 1});
    c.Fill(at([=](float x, float y) { return Circle(x, y, fx, fy, r); }), [=](float x, float y) {
        float d = std::hypot(x / k - (fx - 50), y / k - (fy - 50)) / (r * 1.9f);
        return Mix(RGBA{1, 0.74f, 0.25f, 1}, RGBA{0.93f, 0.42f, 0.05f, 1}, std::clamp(d, 0.f, 1.f));
    });
    c.Fill(at([=](float x, float y) { return Circle(x, y, fx - 48, fy - 52, 30); }), RGBA{1, 1, 1, 0.45f});
    auto leaf = [=](float x, float y) {
        // An almond: two discs overlapping.
        float lx = fx + 40, ly = fy - r - 6;
        return std::max(Circle(x, y, lx - 20, ly + 24, 48), Circle(x, y, lx + 20, ly - 24, 48));
    };
    c.Fill(at([&](float x, float y) { return leaf(x, y) - 8; }), RGBA{0.10f, 0.33f, 0.08f, 1});
    c.Fill(at(leaf), RGBA{0.30f, 0.70f, 0.22f, 1});
    c.Save(out);
}

// ---- rank pictures ----

struct Look {
    RGBA base, light, dark;
    bool grain = false, veins = false, facets = false;
};

Look LookFor(const std::string& hint) {
    auto has = [&](const char* k) { return hint.find(k) != std::string::npos; };
    if (has("wood")) return {{0.62f, 0.40f, 0.22f, 1}, {0.80f, 0.58f, 0.35f, 1}, {0.42f, 0.25f, 0.12f, 1}, true};
    if (has("stone"))
        return {{0.58f, 0.58f, 0.60f, 1}, {0.76f, 0.76f, 0.78f, 1}, {0.38f, 0.38f, 0.42f, 1}, false, true};
    if (has("bronze")) return {{0.80f, 0.50f, 0.25f, 1}, {0.98f, 0.72f, 0.45f, 1}, {0.50f, 0.28f, 0.12f, 1}};
    if (has("silver")) return {{0.78f, 0.80f, 0.85f, 1}, {0.97f, 0.98f, 1.0f, 1}, {0.50f, 0.52f, 0.58f, 1}};
    if (has("gold")) return {{0.98f, 0.78f, 0.20f, 1}, {1.0f, 0.93f, 0.55f, 1}, {0.72f, 0.50f, 0.05f, 1}};
    if (has("crystal") || has("diamond"))
        return {{0.55f, 0.85f, 1.0f, 1}, {0.90f, 0.98f, 1.0f, 1}, {0.25f, 0.55f, 0.85f, 1}, false, false, true};
    if (has("ruby"))
        return {{0.90f, 0.15f, 0.30f, 1}, {1.0f, 0.55f, 0.65f, 1}, {0.55f, 0.05f, 0.15f, 1}, false, false, true};
    if (has("emerald") || has("jade"))
        return {{0.15f, 0.75f, 0.45f, 1}, {0.55f, 0.95f, 0.70f, 1}, {0.05f, 0.45f, 0.25f, 1}, false, false, true};
    return {{0.70f, 0.55f, 0.90f, 1}, {0.90f, 0.80f, 1.0f, 1}, {0.40f, 0.28f, 0.60f, 1}};
}

float Hash(float x, float y) {
    float s = std::sin(x * 12.9898f + y * 78.233f) * 43758.5453f;
    return s - std::floor(s);
}

// A pedestal seen from the front in its material, on a soft round badge.
void HolderPicture(const fs::path& out, const Look& k) {
    Canvas c(256, 256);
    c.Fill([](float x, float y) { return Circle(x, y, 128, 128, 122); }, RGBA{1, 1, 1, 0.92f});
    c.Fill([](float x, float y) { return std::abs(Circle(x, y, 128, 128, 116)) - 3; }, Shade(k.base, 0.9f));
    auto material = [k](float x, float y) {
        float t = (x - 70) / 116.f;  // light from the left
        RGBA col = Mix(k.light, k.dark, std::clamp(t, 0.f, 1.f));
        if (k.grain) col = Shade(col, 0.9f + 0.12f * std::sin(y * 0.35f + std::sin(x * 0.05f) * 3));
        if (k.veins) col = Shade(col, 0.92f + 0.1f * Hash(std::floor(x / 6), std::floor(y / 6)));
        if (k.facets) col = Mix(col, RGBA{1, 1, 1, 1}, std::fmod(std::abs(x - y), 40.f) < 6 ? 0.35f : 0.f);
        return col;
    };
    c.Fill([](float x, float y) { return RoundRect(x, y, 128, 206, 70, 14, 6); }, material);  // base
    c.Fill([](float x, float y) { return RoundRect(x, y, 128, 140, 42, 56, 6); }, material);  // column
    c.Fill([](float x, float y) { return RoundRect(x, y, 128, 78, 62, 12, 6); }, material);   // top plate
    c.Fill([](float x, float y) { return RoundRect(x, y, 104, 140, 5, 48, 4); }, RGBA{1, 1, 1, 0.25f});
    auto star = StarPoints(128, 44, 26, 11);
    c.Fill([&](float x, float y) { return Polygon(x, y, star) + 2; }, RGBA{1, 0.85f, 0.2f, 1});
    c.Save(out);
}

// The ground texture: mostly white (the ground takes the round's colour), with a faint emblem
// of the rank in the middle and a soft pattern, so the rank shows in the world.
void Watermark(const fs::path& out, const Look& k, int tier) {
    const int n = 512;
    Canvas c(n, n, RGBA{1, 1, 1, 1});
    // Gentle checker of lighter tiles.
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            bool odd = (x / 64 + y / 64) % 2 == 1;
            if (odd) c.Blend(x, y, RGBA{0.93f, 0.93f, 0.93f, 1}, 1);
        }
    // The emblem: a ring with as many stars as the tier.
    RGBA ink = Mix(RGBA{0.8f, 0.8f, 0.8f, 1}, k.dark, 0.25f);
    ink.a = 0.55f;
    c.Fill([](float x, float y) { return std::abs(Circle(x, y, 256, 256, 150)) - 10; }, ink);
    int stars = std::max(1, tier + 1);
    for (int i = 0; i < stars; ++i) {
        float a = -3.14159265f / 2 + (static_cast<float>(i) - (static_cast<float>(stars) - 1) / 2) * 0.55f;
        auto pts = StarPoints(256 + std::cos(a) * 90, 256 + std::sin(a) * 90 + 40, 30, 13);
        c.Fill([&](float x, float y) { return Polygon(x, y, pts) + 2; }, ink);
    }
    auto big = StarPoints(256, 280, 70, 30);
    c.Fill([&](float x, float y) { return Polygon(x, y, big) + 3; }, ink);
    c.Save(out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: quorvane_imagegen RESOURCES_DIR\n";
        return 2;
    }
    fs::path res = argv[1];
    bool ok = true;
    Star(res / "Images/UI/star.png");
    Knob(res / "Images/UI/knob.png");
    RoundedPanel(res / "Images/UI/rounded.png", 256, 256, 64);
    Hand(res / "Images/UI/hand.png");
    Ring(res / "Images/UI/ring.png");
    Arrow(res / "Images/UI/arrow.png");
    Speaker(res / "Images/UI/speaker.png");
    Trophy(res / "Images/UI/trophy.png");
    // The window's icon and the desktop's (installed into the hicolor theme at these sizes).
    for (int size : {16, 24, 32, 48, 64, 128, 256, 512})
        AppIcon(res / "Images/Icon" / (std::to_string(size) + ".png"), size);

    std::ifstream in(res / "Database/ranks.json");
    if (!in) {
        std::cerr << "no Database/ranks.json under " << res << ": rank images skipped\n";
        return ok ? 0 : 1;
    }
    // File order is rank order, so keep it.
    nlohmann::ordered_json ranks = nlohmann::ordered_json::parse(in, nullptr, false);
    if (!ranks.is_object()) {
        std::cerr << "Database/ranks.json is not a JSON object\n";
        return 1;
    }
    int tier = 0;
    for (auto& [key, r] : ranks.items()) {
        if (!r.is_object()) continue;
        std::string hint = key + " " + r.value("holderPrefab", std::string()) + " " + r.value("name", std::string());
        std::transform(hint.begin(), hint.end(), hint.begin(),
                       [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
        Look look = LookFor(hint);
        if (auto w = r.value("watermark", std::string()); !w.empty())
            Watermark(res / "Images" / (w + ".png"), look, tier);
        if (auto h = r.value("holderImage", std::string()); !h.empty())
            HolderPicture(res / "Images" / (h + ".png"), look);
        ++tier;
    }
    return ok ? 0 : 1;
}
