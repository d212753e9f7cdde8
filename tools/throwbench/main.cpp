// Where a swipe sends each fruit, beside where the player sees the target. Over a grid of holder
// spots covering the play area, at each holder height, it throws the real fruit from the real
// thrower in the round's world (the "Game" scene's camera and ground), headless, and finds the
// swipe whose throw passes through the target's middle; it prints that swipe's length next to the
// on-screen distance from the fruit to the target, whether that throw knocks the target down, and
// whether the natural swipe (from the fruit to the target's point on the screen, through the
// throw input) knocks it down.
//
//   quorvane_throwbench [--fruit KEY]... [--target KEY] [--grid N] [--heights A,B,...] [--window]
//                       [--markdown FILE] [--seed N] [--resources DIR]
//
// --window also scans the strengths around the aimed one, one hundredth at a time, for the range
// of swipe lengths that knock the target down. A command to run by hand, not a test.
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "data/Fruit.h"
#include "data/Target.h"
#include "platform/base/Log.h"
#include "play/HolderManager.h"
#include "throwbench/ThrowRange.h"

using namespace Quorvane;
using Engine::Vector2;
using Engine::Vector3;

namespace {

constexpr int kWidth = ThrowRange::kWidth, kHeight = ThrowRange::kHeight;
constexpr float kMaxHeading = 20.f;  // the throw input's clamp on a swipe's lean
constexpr float kTolerance = 0.25f;  // a needed swipe this close to the on-screen distance counts as natural

struct Options {
    std::vector<std::string> fruits;
    std::string target = "can";
    int grid = 5;
    std::vector<float> heights;
    bool window = false;
    std::string markdown;
    uint64_t seed = 1;
    std::string resources;
};

// One holder spot and what the throws there did.
struct Spot {
    Vector3 holder{0, 0, 0};
    Vector3 middle{0, 0, 0};                  // of the target, as drawn
    float onScreen = 0;                       // pixels from the fruit to the target's middle
    float heading = 0;                        // degrees, the throw's heading to the target
    std::string unreachable;                  // why no swipe aims there; empty when one does
    float strength = 0;                       // of the swipe that passes through the target's middle
    bool aimedHits = false;                   // that throw knocks the target down
    bool naturalHits = false;                 // the swipe from the fruit to the target's screen point does
    std::optional<float> windowLo, windowHi;  // strengths that knock it down, with --window

    // The length of a swipe of strength s leaning by the heading, in pixels.
    float Length(float s) const { return s * kHeight / std::cos(glm::radians(heading)); }
    float Needed() const { return Length(strength); }
    float Ratio() const { return unreachable.empty() && onScreen > 0 ? Needed() / onScreen : 0.f; }
    bool Natural() const { return unreachable.empty() && std::fabs(Ratio() - 1.f) <= kTolerance; }
};

struct FruitRun {
    std::string key, weight;
    float mass = 0;
    Vector3 spawn{0, 0, 0};
    Vector2 fruitOnScreen{0, 0};
    std::vector<Spot> spots;
};

// Measures one fruit over the grid of holder spots.
class Measure {
public:
    Measure(ThrowRange& range, const Options& o) : mRange(range), mOptions(o) {}

    FruitRun Fruit(const std::string& key) {
        FruitRun run;
        run.key = key;
        mRange.Use(key);
        const Quorvane::Fruit fruit = Quorvane::Fruit::Get(key);
        run.weight = fruit.Mass();
        run.spawn = fruit.Position();
        run.mass = mRange.FruitMass();
        run.fruitOnScreen = mRange.FruitOnScreen();
        mRange.Clear();

        const int n = mOptions.grid;
        const Vector3 from = HolderManager::kAreaFrom, to = HolderManager::kAreaTo;
        for (float y : mOptions.heights)
            for (int iz = n - 1; iz >= 0; --iz)
                for (int ix = 0; ix < n; ++ix) {
                    const float x = from.x + (to.x - from.x) * static_cast<float>(ix) / static_cast<float>(n - 1);
                    const float z = from.z + (to.z - from.z) * static_cast<float>(iz) / static_cast<float>(n - 1);
                    run.spots.push_back(At(run, {x, y, z}));
                }
        return run;
    }

private:
    Spot At(const FruitRun& run, const Vector3& at) {
        Spot spot;
        spot.holder = at;
        // The target as it stands, and the natural swipe at it.
        const auto placed = mRange.PlaceHolder(at, mOptions.target);
        if (!placed) {
            spot.unreachable = "the holder did not stand";
            return spot;
        }
        spot.middle = placed->middle;
        spot.onScreen = glm::length(placed->onScreen - run.fruitOnScreen);
        spot.naturalHits = mRange.SwipeKnocksDown(run.fruitOnScreen, placed->onScreen, placed->downed);
        mRange.Clear();

        const Vector3 d = spot.middle - run.spawn;
        spot.heading = glm::degrees(std::atan2(d.x, d.z));
        if (std::fabs(spot.heading) > kMaxHeading) {
            spot.unreachable = "heading beyond the lean a swipe takes";
            return spot;
        }
        const auto aimed = Aim(spot);
        if (!aimed) return spot;
        spot.strength = *aimed;
        spot.aimedHits = Hits(spot, spot.strength);
        if (mOptions.window) Window(spot);
        return spot;
    }

    // The strength whose throw passes through the target's middle: the fruit's height where its
    // flight reaches the target's distance grows with the strength, so halving finds it.
    std::optional<float> Aim(Spot& spot) {
        float lo = 0.f, hi = 2.f;
        auto height = [&](float s) { return mRange.HeightOnReaching(spot.middle, spot.heading, s); };
        const auto low = height(lo), high = height(hi);
        if (low && *low > spot.middle.y) {
            spot.unreachable = "the weakest throw flies over";
            return std::nullopt;
        }
        if (!high || *high < spot.middle.y) {
            spot.unreachable = "out of reach of a swipe twice the screen's height";
            return std::nullopt;
        }
        for (int i = 0; i < 16; ++i) {
            const float mid = (lo + hi) / 2;
            const auto h = height(mid);
            (h && *h >= spot.middle.y ? hi : lo) = mid;
        }
        return (lo + hi) / 2;
    }

    bool Hits(const Spot& spot, float s) {
        const auto placed = mRange.PlaceHolder(spot.holder, mOptions.target);
        const bool hit = placed && mRange.ThrowKnocksDown(spot.heading, s, placed->downed);
        mRange.Clear();
        return hit;
    }

    // The strengths around the aimed one that knock the target down, in hundredths.
    void Window(Spot& spot) {
        constexpr float kStep = 0.01f;
        constexpr int kSteps = 15;
        for (int k = -kSteps; k <= kSteps; ++k) {
            const float s = spot.strength + kStep * static_cast<float>(k);
            if (s < 0 || !Hits(spot, s)) continue;
            if (!spot.windowLo) spot.windowLo = s;
            spot.windowHi = s;
        }
    }

    ThrowRange& mRange;
    const Options& mOptions;
};

// The inner spots of the grid, away from the play area's edges: its middle.
bool InTheMiddle(const Spot& s) {
    const Vector3 from = HolderManager::kAreaFrom, to = HolderManager::kAreaTo;
    const float qx = (to.x - from.x) / 4, qz = (to.z - from.z) / 4;
    return s.holder.x >= from.x + qx - 1e-3f && s.holder.x <= to.x - qx + 1e-3f && s.holder.z >= from.z + qz - 1e-3f &&
           s.holder.z <= to.z - qz + 1e-3f;
}

struct Tally {
    int spots = 0, natural = 0, aimedHits = 0, naturalHits = 0, middle = 0, middleHits = 0;
};
Tally Count(const FruitRun& run) {
    Tally t;
    for (const Spot& s : run.spots) {
        ++t.spots;
        t.natural += s.Natural();
        t.aimedHits += s.aimedHits;
        t.naturalHits += s.naturalHits;
        if (InTheMiddle(s)) {
            ++t.middle;
            t.middleHits += s.naturalHits;
        }
    }
    return t;
}
int Percent(int part, int whole) { return whole ? (100 * part + whole / 2) / whole : 0; }

std::string Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* fmt, ...) {
    char buf[512];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, args);
    va_end(args);
    return buf;
}

void PrintRun(const FruitRun& run, bool window) {
    std::printf("\n%s (%s, mass %.3f, spawn %.2f %.2f %.2f, on screen at %.0f %.0f)\n", run.key.c_str(),
                run.weight.empty() ? "medium" : run.weight.c_str(), run.mass, run.spawn.x, run.spawn.y, run.spawn.z,
                run.fruitOnScreen.x, run.fruitOnScreen.y);
    std::printf("  holder x     y      z   on screen  needed  ratio  aimed  natural swipe%s\n",
                window ? "  knocks down from .. to" : "");
    for (const Spot& s : run.spots) {
        std::string line = Format("  %8.2f %5.2f %6.2f  %6.0f px", s.holder.x, s.holder.y, s.holder.z, s.onScreen);
        if (!s.unreachable.empty()) {
            line += Format("  %-20s", ("- (" + s.unreachable + ")").c_str());
            line += Format("  %s", s.naturalHits ? "down" : "stands");
        } else {
            line += Format("  %5.0f px  %5.2f%s  %-5s  %s", s.Needed(), s.Ratio(), s.Natural() ? " " : "*",
                           s.aimedHits ? "down" : "miss", s.naturalHits ? "down" : "stands");
            if (window)
                line += s.windowLo ? Format("          %5.0f .. %5.0f px", s.Length(*s.windowLo), s.Length(*s.windowHi))
                                   : std::string("          none");
        }
        std::printf("%s\n", line.c_str());
    }
    const Tally t = Count(run);
    std::printf(
        "  within %d %% of the on-screen distance: %d of %d spots (%d %%); the aimed throw knocks down %d; "
        "the natural swipe knocks down %d (%d of the %d in the middle)\n",
        static_cast<int>(kTolerance * 100), t.natural, t.spots, Percent(t.natural, t.spots), t.aimedHits, t.naturalHits,
        t.middleHits, t.middle);
}

// A coordinate as the tables show it: no trailing zeros.
std::string Num(float v) {
    std::string t = Format("%.2f", static_cast<double>(v));
    while (t.back() == '0') t.pop_back();
    if (t.back() == '.') t.pop_back();
    return t == "-0" ? "0" : t;
}

// For docs/throwing.md: a summary row per fruit, then a grid per fruit of the needed swipe over
// the on-screen distance, by holder height and depth (far rows first, as the screen shows them).
std::string Markdown(const std::vector<FruitRun>& runs, const Options& o) {
    std::ostringstream md;
    md << "| fruit | mass | needed within ±" << static_cast<int>(kTolerance * 100)
       << " % of on screen | aimed throw knocks down | natural swipe knocks down | in the middle |\n";
    md << "|---|---|---|---|---|---|\n";
    for (const FruitRun& run : runs) {
        const Tally t = Count(run);
        md << Format("| %s | %.3g | %d of %d (%d %%) | %d | %d | %d of %d |\n", run.key.c_str(), run.mass, t.natural,
                     t.spots, Percent(t.natural, t.spots), t.aimedHits, t.naturalHits, t.middleHits, t.middle);
    }
    const int n = o.grid;
    const Vector3 from = HolderManager::kAreaFrom, to = HolderManager::kAreaTo;
    for (const FruitRun& run : runs) {
        md << "\n" << run.key << ":\n\n| height | z |";
        for (int ix = 0; ix < n; ++ix)
            md << " x " << Num(from.x + (to.x - from.x) * static_cast<float>(ix) / static_cast<float>(n - 1)) << " |";
        md << "\n|---|---|";
        for (int ix = 0; ix < n; ++ix) md << "---|";
        md << "\n";
        for (size_t i = 0; i < run.spots.size(); i += static_cast<size_t>(n)) {
            md << "| " << Num(run.spots[i].holder.y) << " | " << Num(run.spots[i].holder.z) << " |";
            for (size_t j = i; j < i + static_cast<size_t>(n) && j < run.spots.size(); ++j) {
                const Spot& s = run.spots[j];
                const std::string ratio = Format("%.2f", static_cast<double>(s.Ratio()));
                md << " "
                   << (!s.unreachable.empty() ? "–"
                       : s.Natural()          ? ratio
                                              : "**" + ratio + "**")
                   << (s.naturalHits ? " ✓" : "") << " |";
            }
            md << "\n";
        }
    }
    return md.str();
}

std::vector<float> ParseList(const char* text) {
    std::vector<float> out;
    std::stringstream in(text);
    for (std::string part; std::getline(in, part, ',');) out.push_back(std::strtof(part.c_str(), nullptr));
    return out;
}

int Usage(const char* self) {
    std::fprintf(stderr,
                 "usage: %s [--fruit KEY]... [--target KEY] [--grid N] [--heights A,B,...] [--window]\n"
                 "          [--markdown FILE] [--seed N] [--resources DIR]\n",
                 self);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const bool more = i + 1 < argc;
        if (!std::strcmp(argv[i], "--fruit") && more)
            o.fruits.push_back(argv[++i]);
        else if (!std::strcmp(argv[i], "--target") && more)
            o.target = argv[++i];
        else if (!std::strcmp(argv[i], "--grid") && more)
            o.grid = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--heights") && more)
            o.heights = ParseList(argv[++i]);
        else if (!std::strcmp(argv[i], "--window"))
            o.window = true;
        else if (!std::strcmp(argv[i], "--markdown") && more)
            o.markdown = argv[++i];
        else if (!std::strcmp(argv[i], "--seed") && more)
            o.seed = std::strtoull(argv[++i], nullptr, 10);
        else if (!std::strcmp(argv[i], "--resources") && more)
            o.resources = argv[++i];
        else
            return Usage(argv[0]);
    }
    if (o.grid < 2) return Usage(argv[0]);
    // The holders' heights in use: the play area's lowest, middle and highest.
    if (o.heights.empty()) {
        const float lo = HolderManager::kAreaFrom.y, hi = HolderManager::kAreaTo.y;
        o.heights = {lo, (lo + hi) / 2, hi};
    }
    Engine::Log::SetConsole(false);

    ThrowRange range(o.resources, o.seed);
    if (!range.BuildWorld()) {
        std::fprintf(stderr, "the \"Game\" scene's camera and ground were not found\n");
        return 1;
    }
    if (o.fruits.empty()) o.fruits = Fruit().Keys({});
    if (!Target::Exists(o.target)) {
        std::fprintf(stderr, "there is no target \"%s\"\n", o.target.c_str());
        return 2;
    }
    std::printf("Swipes at a %s on holders of the first rank, %d x %d spots at heights", o.target.c_str(), o.grid,
                o.grid);
    for (float h : o.heights) std::printf(" %.2f", h);
    std::printf(", %d x %d screen; * marks a needed swipe more than %d %% off the on-screen distance\n", kWidth,
                kHeight, static_cast<int>(kTolerance * 100));

    std::vector<FruitRun> runs;
    for (const std::string& key : o.fruits) {
        if (!Fruit::Exists(key)) {
            std::fprintf(stderr, "there is no fruit \"%s\"\n", key.c_str());
            return 2;
        }
        runs.push_back(Measure(range, o).Fruit(key));
        PrintRun(runs.back(), o.window);
        std::fflush(stdout);
    }
    if (!o.markdown.empty()) {
        std::ofstream out(o.markdown);
        out << Markdown(runs, o);
        if (!out) {
            std::fprintf(stderr, "cannot write %s\n", o.markdown.c_str());
            return 1;
        }
    }
    return 0;
}
