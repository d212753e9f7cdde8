// A thousand rounds in one run of the game: nothing a round makes outlives it. Objects, behaviours
// and routines, the heap and the resident memory stay flat over the run.
#include <malloc.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
// From the sanitizer runtime; g++ 12 ships no header for it.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

#include "RoundFixture.h"
#include "platform/base/Log.h"
#include "platform/input/ScriptedInput.h"
#include "platform/scene/Engine.h"
#include "ui/CompletePanel.h"

namespace {

using Quorvane::Engine::Log;

// Bytes the program has allocated and not freed.
std::size_t HeapInUse() {
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
#endif
}

// The resident set now (not its peak), in bytes.
std::size_t Resident() {
    std::ifstream in("/proc/self/statm");
    std::size_t size = 0, resident = 0;
    in >> size >> resident;
    return resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

struct Sample {
    std::size_t objects, unreachable, behaviours, routines, heap, resident;
};

// The least-squares slope of a field over the rounds from `from` on: how much it grows a round. The
// rounds differ (two to four holders, any fruit and targets), but the kinds come at random all
// through the run, so without a leak the slope is near zero.
double Slope(const std::vector<Sample>& s, std::size_t from, std::size_t Sample::*field) {
    const double n = static_cast<double>(s.size() - from);
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (std::size_t i = from; i < s.size(); ++i) {
        const double x = static_cast<double>(i), y = static_cast<double>(s[i].*field);
        sx += x;
        sy += y;
        sxx += x * x;
        sxy += x * y;
    }
    return (n * sxy - sx * sy) / (n * sxx - sx * sx);
}

class ThousandRounds : public QuorvaneTest::RoundTest {
protected:
    // Everything alive in the engine, as the round stands set up.
    Sample Take() const {
        std::size_t reachable = 0;
        engine->ForEachObject([&](Quorvane::Engine::GameObject&) { ++reachable; });
        const std::size_t all = engine->ObjectCount();
        return Sample{
            all,       all - std::min(all, reachable), engine->Behaviours().size(), engine->RoutineCount(), HeapInUse(),
            Resident()};
    }

    // The round-complete panel's Next button, clicked as a player does, until the next round stands.
    bool Next(PlayManager* finished) {
        for (int attempt = 0; attempt < 5; ++attempt) {
            char line[64];
            std::snprintf(line, sizeof line, "%.4f click Next Button", engine->unscaledTime() + 0.05);
            Quorvane::Engine::ScriptedInput::Load(line, "rounds");
            if (RunUntil([&] { return Round() && Round() != finished; }, 1.5)) return AwaitRound(5) != nullptr;
        }
        return false;
    }
};

// Each round: one throw from a scripted swipe, every target knocked off its holder, the panel and its
// stars, then Next. The counts are taken as each round stands set up, the log is emptied each round
// (it keeps lines by design), and the first rounds warm the caches. Without the fixes that came with
// this test the heap grew by about 1.8 kB a round (a renderer cache keyed by mesh and the played
// steps of the scripted input).
TEST_F(ThousandRounds, LeaveNoObjectsRoutinesOrMemoryBehind) {
#ifdef QUORVANE_SANITIZED
    constexpr int kDefaultRounds = 200;
#else
    constexpr int kDefaultRounds = 1000;
#endif
    const int kRounds = std::getenv("QUORVANE_ROUNDS") ? std::atoi(std::getenv("QUORVANE_ROUNDS")) : kDefaultRounds;
    constexpr std::size_t kWarmUp = 50;
    PlayManager* round = PlayFromIntro(17);
    ASSERT_NE(round, nullptr);

    std::vector<Sample> samples;
    samples.reserve(static_cast<std::size_t>(kRounds));  // so the test's own record does not grow the heap
    for (int r = 0; r < kRounds; ++r) {
        SCOPED_TRACE("round " + std::to_string(r + 1));
        Log::Clear();
        // Every round ends with the same stored total, so the rank (and with it the holder model)
        // does not drift over the run and the rounds stay alike from first to last.
        Quorvane::Storage::Instance().SetScore(0);
        samples.push_back(Take());
        ASSERT_EQ(samples.back().unreachable, 0u) << "objects alive but in no scene";

        ASSERT_TRUE(Miss());
        for (const auto& holder : round->Holders()) ASSERT_NO_FATAL_FAILURE(KnockDown(holder));
        ASSERT_TRUE(RunUntil([&] { return round->IsOver() && Stars().first == 5; }, 5)) << "the round did not end";
        ASSERT_TRUE(Next(round));
        round = Round();
        for (const auto& e : Log::Entries()) ASSERT_NE(e.level, Quorvane::Engine::LogLevel::Error) << e.text;
    }

    const double objects = Slope(samples, kWarmUp, &Sample::objects);
    const double behaviours = Slope(samples, kWarmUp, &Sample::behaviours);
    const double routines = Slope(samples, kWarmUp, &Sample::routines);
    const double heap = Slope(samples, kWarmUp, &Sample::heap);
    const double resident = Slope(samples, kWarmUp, &Sample::resident);
    // The allowances are for the whole run, so a shorter run (the sanitizer build plays fewer rounds)
    // is not held to a slope its fewer samples cannot measure that finely.
    const double span = static_cast<double>(samples.size() - kWarmUp);
    EXPECT_LT(objects * span, 50.0) << objects << " objects a round";
    EXPECT_LT(behaviours * span, 50.0) << behaviours << " behaviours a round";
    EXPECT_LT(routines * span, 50.0) << routines << " routines a round";
    // Half a megabyte over the run; a round's own allocations differ by far less than that.
    EXPECT_LT(heap * span, 512.0 * 1024) << heap << " bytes a round";
#ifndef QUORVANE_SANITIZED
    // The allocator keeps pages it has used; four megabytes over the run is still flat. (Under the
    // sanitizers freed memory sits in a quarantine, so resident size says nothing there.)
    EXPECT_LT(resident * span, 4.0 * 1048576) << resident << " bytes a round";
#endif
    std::printf(
        "%d rounds, growth a round: %.4f objects, %.4f behaviours, %.4f routines, %.0f heap bytes, %.0f "
        "resident bytes; heap %.1f MB after the warm-up, %.1f MB at the end\n",
        kRounds, objects, behaviours, routines, heap, resident, static_cast<double>(samples[kWarmUp].heap) / 1048576,
        static_cast<double>(samples.back().heap) / 1048576);
}

}  // namespace
