/*
 * Runs the simulate command from its arguments to an exit status. Main settles the options,
 * resources and ranks, lays out a temporary working folder, lets Run play the rounds, then writes
 * the report and chart. Run works in batches: the stored total so far fixes the rank and the batch
 * size, a pool plays the batch, and the results are added in round order until one changes the
 * rank. Whatever follows that round is dropped and played again from the new total.
 */
#include "simulate/Simulator.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/base/Resources.h"
#include "simulate/ReportChart.h"
#include "simulate/RoundPool.h"
#include "simulate/TerminalProgress.h"

namespace Quorvane::Simulate {

namespace fs = std::filesystem;

namespace {

// A batch may be larger than BatchSize finds safe, because Run drops the rounds after a rank
// change; a higher minimum only risks more replayed rounds.
constexpr int kMinBatch = 4;
constexpr int kMaxBatch = 48;
constexpr long long kPointsGuess = 60;  // a round's points before any round has said otherwise

// Each step can be undone, so different inputs never give the same output; EngineSeed relies on
// this.
std::uint64_t Mix(std::uint64_t x) {
    x += 0x9e3779b97f4a7c15ULL;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

// Hands the status back so that a caller can print and return in one statement. The default 2
// covers bad options, resources or ranks; working-folder and writing failures pass 1.
int Fail(const std::string& message, int status = 2) {
    std::fprintf(stderr, "quorvane simulate: %s\n", message.c_str());
    return status;
}

bool WriteText(const std::string& path, const std::string& text, std::string& error) {
    std::error_code ec;
    const fs::path p(path);
    // A bare file name has no parent to create. An error here is not examined, since opening the
    // file then fails and the stream test below catches it.
    if (p.has_parent_path()) fs::create_directories(p.parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    // Flushing first makes errors in the buffered data show in the test that follows.
    out.flush();
    if (!out) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

// A resource folder that is the game's own except for the ranks data: links to everything else.
bool OverlayRanks(const fs::path& root, const fs::path& overlay, const std::string& ranksText, std::string& error) {
    std::error_code ec;
    // Database has to be a real folder: were it a link, writing ranks.json would land in the
    // game's own data.
    fs::create_directories(overlay / "Database", ec);
    for (const auto& entry : fs::directory_iterator(root, ec)) {
        if (entry.path().filename() == "Database") continue;
        // Link targets are made absolute because a relative one would be resolved from the overlay
        // folder, not from the current directory.
        fs::create_symlink(fs::absolute(entry.path()), overlay / entry.path().filename(), ec);
        if (ec) break;
    }
    if (!ec)
        for (const auto& entry : fs::directory_iterator(root / "Database", ec)) {
            if (entry.path().filename() == "ranks.json") continue;
            fs::create_symlink(fs::absolute(entry.path()), overlay / "Database" / entry.path().filename(), ec);
            if (ec) break;
        }
    if (ec) {
        error = "cannot lay out the resources with the given ranks: " + ec.message();
        return false;
    }
    return WriteText((overlay / "Database" / "ranks.json").string(), ranksText, error);
}

}  // namespace

std::uint64_t Simulator::EngineSeed(std::uint64_t seed, int index) {
    // The doubled index plus one differs for every round, so no two rounds of a run share an
    // engine seed. A round played again gets the same seed as before, only with another total.
    return Mix(Mix(seed) ^ Mix(static_cast<std::uint64_t>(index) * 2 + 1));
}

std::uint64_t Simulator::BotSeed(std::uint64_t seed, int index) {
    return Mix(EngineSeed(seed, index) ^ 0xb07b07b07ULL);
}

int Simulator::BatchSize(long long total, const std::vector<RankInfo>& ranks, long long mostPoints) {
    long long next = -1;
    for (const RankInfo& r : ranks)
        if (r.points > total && (next < 0 || r.points < next)) next = r.points;
    // No rank lies above the total, so no round can move it up and the largest batch is used.
    if (next < 0) return kMaxBatch;
    // The guess is also a floor. With total 0, next rank at 500 and 60 a round, 499 / 60 + 1 gives
    // 9: eight rounds reach at most 480, and the ninth still starts below 500.
    const long long per = std::max(mostPoints, kPointsGuess);
    // That many rounds cannot reach the next rank even at the most points seen; the one after may,
    // and it is still played at the right rank.
    const long long safe = (next - total - 1) / per + 1;
    return static_cast<int>(std::clamp<long long>(safe, kMinBatch, kMaxBatch));
}

SimulationReport Simulator::Run(const SimulateOptions& options, const RoundSetup& setup,
                                const std::vector<RankInfo>& ranks, const std::function<void(int)>& progress) {
    SimulationReport report;
    report.options = options;
    report.ranks = ranks;
    long long mostPoints = 0;
    int next = 0;
    RoundPool pool(setup, options.jobs);
    while (next < options.rounds) {
        const long long total = report.Total();
        const int rank = RankFor(ranks, total);
        const int end = std::min(options.rounds, next + BatchSize(total, ranks, mostPoints));
        std::vector<RoundTask> tasks;
        // Every task of the batch carries the same starting total, capped at INT_MAX because the
        // task takes an int while the report counts in long long.
        for (int i = next; i < end; ++i)
            tasks.push_back({i, EngineSeed(options.seed, i), BotSeed(options.seed, i),
                             static_cast<int>(std::min<long long>(total, INT_MAX))});
        report.played += static_cast<int>(tasks.size());
        int finished = 0;
        const int first = next;
        // Progress counts finished rounds, including ones that may be dropped below, so the number
        // can fall back when the next batch starts.
        const auto results = pool.Run(tasks, [&](const RoundResult&) {
            if (progress) progress(first + ++finished);
        });
        for (const RoundResult& r : results) {
            if (report.remoteAsRead.empty() && r.remote.is_object() && !r.remote.empty())
                report.remoteAsRead = r.remote;
            report.Add(r);
            mostPoints = std::max<long long>(mostPoints, r.stored);
            // Advancing before the rank test keeps the round that caused the change. If round 12
            // of a batch 10 to 18 changes the rank, 10 to 12 stay and the next batch starts at 13.
            ++next;
            // The rest of the batch was played at the rank this round has just left.
            if (RankFor(ranks, report.Total()) != rank) break;
        }
    }
    if (progress) progress(next);
    return report;
}

int Simulator::Main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    SimulateOptions options;
    std::string error;
    switch (OptionsParser::Parse(args, options, error)) {
        case OptionsParser::Outcome::Help:
            std::fputs(OptionsParser::Help(), stdout);
            return 0;
        case OptionsParser::Outcome::Bad:
            return Fail(error + " (see quorvane simulate --help)");
        case OptionsParser::Outcome::Run:
            break;
    }

    // This must precede the Root() call, which supplies the folder checked below.
    if (!options.resourcesDir.empty()) Engine::Resources::SetRoot(options.resourcesDir);
    const fs::path root = Engine::Resources::Root();
    std::error_code ec;
    if (root.empty() || !fs::exists(root / "Scenes" / "Game.json", ec))
        return Fail("no game resources at \"" + root.string() + "\" (give --resources DIR)");
    options.resourcesDir = fs::absolute(root).string();

    std::string ranksText = options.ranksText;
    if (ranksText.empty()) ranksText = Engine::Resources::LoadText("Database/ranks").value_or("");
    const std::vector<RankInfo> ranks = ParseRanks(ranksText);
    if (ranks.empty()) return Fail("the ranks data has no ranks");

    for (const std::string& key : options.remoteUnknownKeys)
        std::fprintf(stderr, "quorvane simulate: note: %s: the game reads no key \"%s\"\n", options.remotePath.c_str(),
                     key.c_str());
    // Parsing with exceptions off turns malformed text into a discarded value instead of a throw.
    for (const std::string& warning :
         ValueWarnings(options.remoteValues, nlohmann::ordered_json::parse(ranksText, nullptr, false)))
        std::fprintf(stderr, "quorvane simulate: warning: %s\n", warning.c_str());

    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/quorvane-simulate-XXXXXX";
    // mkdtemp replaces the X's in place, so pattern holds the real folder name afterwards.
    if (!::mkdtemp(pattern.data())) return Fail("cannot make a working folder under " + pattern, 1);
    const fs::path work = pattern;

    RoundSetup setup;
    setup.resourcesDir = options.resourcesDir;
    setup.workDir = work.string();
    setup.remoteText = options.remoteText;
    setup.device = options.device;
    setup.aimNoise = options.aimNoise;
    setup.crazyRate = options.crazyRate;
    if (!options.ranksPath.empty() && !OverlayRanks(root, work / "resources", options.ranksText, error)) {
        // remove_all deletes symbolic links without following them, so the game's files behind the
        // overlay stay.
        fs::remove_all(work, ec);
        return Fail(error, 1);
    }
    if (!options.ranksPath.empty()) setup.resourcesDir = (work / "resources").string();
    if (!options.roundLogsDir.empty()) {
        fs::create_directories(options.roundLogsDir, ec);
        setup.roundLogsDir = fs::absolute(options.roundLogsDir).string();
    }

    const auto started = std::chrono::steady_clock::now();
    SimulationReport report;
    {
        // The inner scope destroys the bar, which wipes its line before anything else is printed.
        TerminalProgress bar(options.rounds, options.progress);
        report = Run(options, setup, ranks, [&bar](int done) { bar.Update(done); });
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    fs::remove_all(work, ec);

    int status = 0;
    // A failed write does not stop the command: the chart, table and checks still follow, and only
    // the exit status records it.
    if (!WriteText(options.reportPath, report.ToJson().dump(2) + "\n", error)) status = Fail(error, 1);
    if (!WriteText(options.chartPath, ReportChart::Svg(report), error)) status = Fail(error, 1);
    if (!options.quiet) std::fputs(report.Table().c_str(), stdout);
    std::printf("Report %s, chart %s (%.1f s, %d rounds played on %d job%s, %d of them again after a rank change)\n",
                options.reportPath.c_str(), options.chartPath.c_str(), wall, report.played, options.jobs,
                options.jobs == 1 ? "" : "s", report.played - static_cast<int>(report.rounds.size()));
    // A single failed check makes the exit status 1, even when both files were written.
    for (const Check& c : report.Checks())
        if (!c.ok) status = 1;
    return status;
}

}  // namespace Quorvane::Simulate
