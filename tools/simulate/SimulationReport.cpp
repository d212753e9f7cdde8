/*
 * Gathers the results of the rounds, checks them against the rules of the game, and writes them as
 * JSON or as a terminal table. Add appends each round together with the running total after it, so
 * rounds[i] and totals[i] belong together and rounds have to be added in playing order. Summarise
 * and Checks work everything out afresh from those two lists, the ranks, the options and
 * remoteAsRead; neither keeps its result. ToJson and Table both call the two and differ only in
 * how they present the figures. RankFor is the shared rule for which rank a total gives.
 */
#include "simulate/SimulationReport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace Quorvane::Simulate {

namespace {

using Outcome = RoundResult::Outcome;

// snprintf writes no more than the buffer holds, so a huge number is cut short and does not
// overrun it.
std::string Fixed(double v, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

// A dash replaces the share when there is nothing to take a share of, which also avoids a division
// by zero: 1 of 3 gives "33.3 %", 0 of 0 gives "-".
std::string Percent(int part, int whole) { return whole > 0 ? Fixed(100.0 * part / whole, 1) + " %" : "-"; }

// Text already as wide as the column is returned uncut, so a long label pushes its row to the
// right and loses nothing. `right` puts the blanks in front, for figures.
std::string Pad(const std::string& s, size_t width, bool right = false) {
    if (s.size() >= width) return s;
    return right ? std::string(width - s.size(), ' ') + s : s + std::string(width - s.size(), ' ');
}

// A missing key counts as 0, so its bonus adds nothing to the sums in Summarise and Checks.
int RemoteInt(const nlohmann::json& remote, const char* key) {
    auto it = remote.find(key);
    return it != remote.end() && it->is_number_integer() ? it->get<int>() : 0;
}

// The same words that --device accepts.
const char* DeviceName(Engine::DeviceType d) { return d == Engine::DeviceType::Handheld ? "handheld" : "desktop"; }

}  // namespace

// Gives an index into `ranks`, or -1 when there are none. The last rank whose points the total
// reaches wins, which on a list in rising order is the highest one. With ranks at 0, 100 and 300,
// a total of 250 gives 1 and 300 gives 2. A total below every rank gives index 0.
int RankFor(const std::vector<RankInfo>& ranks, long long total) {
    if (ranks.empty()) return -1;
    int found = 0;
    for (size_t i = 0; i < ranks.size(); ++i)
        if (ranks[i].points <= total) found = static_cast<int>(i);
    return found;
}

// The ranks as the game takes them: by their points, and of two on the same points the first in
// the file.
std::vector<RankInfo> ParseRanks(const std::string& text) {
    std::vector<RankInfo> out;
    // ordered_json keeps the file's order, which plain json would replace with the order of the
    // keys; the sort below relies on it for ranks with equal points. Text that is not a JSON
    // object gives an empty list and no exception.
    const auto j = nlohmann::ordered_json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return out;
    for (auto it = j.begin(); it != j.end(); ++it) {
        if (!it.value().is_object()) continue;
        RankInfo r;
        r.key = it.key();
        // A rank without a name is shown under its key.
        r.name = it.value().value("name", it.key());
        auto points = it.value().find("points");
        r.points = points != it.value().end() && points->is_number_integer() ? points->get<long long>() : 0;
        auto decrease = it.value().find("throwsDecrease");
        r.throwsDecrease = decrease != it.value().end() && decrease->is_number_integer() ? decrease->get<int>() : 0;
        out.push_back(r);
    }
    // Has to be the stable sort and has to come before the erase: unique compares only neighbours
    // and keeps the first of equal ones. For A at 0, B at 100 and C at 100 the result is A, B.
    std::stable_sort(out.begin(), out.end(), [](const RankInfo& a, const RankInfo& b) { return a.points < b.points; });
    out.erase(
        std::unique(out.begin(), out.end(), [](const RankInfo& a, const RankInfo& b) { return a.points == b.points; }),
        out.end());
    return out;
}

void SimulationReport::Add(const RoundResult& r) {
    // Worked out before either list grows, so Total() still stands for the rounds already added.
    const long long total = Total() + r.stored;
    rounds.push_back(r);
    totals.push_back(total);
}

// Also true when no round has been added.
bool SimulationReport::AllJudged() const {
    return std::all_of(rounds.begin(), rounds.end(), [](const RoundResult& r) {
        return r.outcome == Outcome::Completed || r.outcome == Outcome::Failed;
    });
}

Summary SimulationReport::Summarise() const {
    Summary s;
    // Summed in 64 bits, as many rounds of int-sized points can pass the int range.
    long long points = 0, stored = 0, throws = 0, throwsCompleted = 0;
    double seconds = 0;
    for (const RoundResult& r : rounds) {
        switch (r.outcome) {
            case Outcome::Completed:
                ++s.completed;
                // The star count is used as an index below, so a value outside 1 to 5 has to be
                // turned away first. Such a round still counts as completed, and the five star
                // counts can then add up to less than `completed`.
                if (r.stars < 1 || r.stars > 5)
                    ++s.starsOutOfRange;
                else
                    ++s.stars[r.stars];
                if (r.perfect) ++s.perfect;
                // Points of rounds that were not completed stay out of the mean, whereas `stored`
                // below is summed for every outcome.
                points += r.points;
                throwsCompleted += r.throws;
                break;
            case Outcome::Failed:
                ++s.failed;
                break;
            case Outcome::Unfinished:
                ++s.unfinished;
                break;
            case Outcome::Broken:
                ++s.broken;
                break;
        }
        stored += r.stored;
        throws += r.throws;
        seconds += r.seconds;
        s.doubles += r.doubles;
        s.triples += r.triples;
        s.quatros += r.quatros;
        s.crazyThrows += r.crazyThrows;
        s.lostGestures += r.lostGestures;
    }
    s.throws = static_cast<int>(throws);
    const double n = static_cast<double>(rounds.size());
    // The means of completed rounds divide by `completed`, the others by all rounds. Each division
    // is skipped when its divisor is zero.
    if (s.completed) s.meanPoints = static_cast<double>(points) / s.completed;
    if (s.completed) s.meanThrowsCompleted = static_cast<double>(throwsCompleted) / s.completed;
    if (n > 0) {
        s.meanStored = static_cast<double>(stored) / n;
        s.meanThrows = static_cast<double>(throws) / n;
        s.meanSeconds = seconds / n;
    }
    // The counts are widened before the multiplication so that the product is not formed in int.
    // Three doubles at 50 and one triple at 100 make 250.
    s.bonusPoints = static_cast<long long>(s.doubles) * RemoteInt(remoteAsRead, "DoubleHitPoints") +
                    static_cast<long long>(s.triples) * RemoteInt(remoteAsRead, "TripleHitPoints") +
                    static_cast<long long>(s.quatros) * RemoteInt(remoteAsRead, "QuatroHitPoints");

    const int first = RankFor(ranks, options.startScore);
    // One entry for each rank, in the same order: 0 for a rank held from the start, the number of
    // the round that reached it counted from 1, or -1 when it was not reached. With ranks at 0,
    // 100 and 300, a start of 0 and totals of 60, 120 and 200, the entries are 0, 2 and -1. The
    // comparison is "at least k" because one round can carry the total past several ranks.
    for (size_t k = 0; k < ranks.size(); ++k) {
        int after = -1;
        if (static_cast<int>(k) <= first)
            after = 0;
        else
            for (size_t i = 0; i < totals.size() && after < 0; ++i)
                if (RankFor(ranks, totals[i]) >= static_cast<int>(k)) after = static_cast<int>(i) + 1;
        s.rankReachedAfter.push_back(after);
    }
    return s;
}

// Each check starts out as holding and is turned by the first round that contradicts it. The
// rounds are walked in playing order, since several rules depend on the total a round began with.
std::vector<Check> SimulationReport::Checks() const {
    Check stars{"no round has more than five stars, every completed round at least one", true, {}};
    Check perfect{"every perfect round has five stars", true, {}};
    Check shown{"the round-complete panel lights as many stars as the round earned", true, {}};
    Check adds{"a completed round's points are its targets, bonuses, throws left and perfect bonus", true, {}};
    Check total{"the stored total is the starting score plus the points of the completed rounds", true, {}};
    Check failed{"failed rounds add nothing to the stored total", true, {}};
    Check counted{"every round played adds one to the rounds counter", true, {}};
    Check rank{"every round is played at the rank its starting total gives", true, {}};
    Check judged{"every round was judged complete or failed", true, {}};
    // Keeps the detail of the first failure only; later ones leave the text alone.
    auto fail = [](Check& c, const std::string& detail) {
        if (c.ok) c.detail = detail;
        c.ok = false;
    };
    long long sumCompleted = 0;
    long long before = options.startScore;
    for (size_t i = 0; i < rounds.size(); ++i) {
        const RoundResult& r = rounds[i];
        // The index counts from 0, the messages from 1.
        const std::string which = "round " + std::to_string(r.index + 1);
        if (r.outcome == Outcome::Completed) {
            if (r.stars > 5 || r.stars < 1) fail(stars, which + " has " + std::to_string(r.stars) + " stars");
            if (r.starsShown != r.stars)
                fail(shown, which + " has " + std::to_string(r.stars) + " stars and the panel lights " +
                                std::to_string(r.starsShown));
            if (r.perfect && r.stars != 5)
                fail(perfect, which + " is perfect with " + std::to_string(r.stars) + " stars");
            // The stored total is held at the int range's end, as the game's store holds it.
            const long long storable = std::min<long long>(r.points, std::numeric_limits<int>::max() - before);
            // With 2147483600 already stored, a round of 100 points can add only 47 before the
            // total stands at 2147483647, so 47 is the amount expected here.
            if (r.stored != storable)
                fail(total,
                     which + " stored " + std::to_string(r.stored) + " of its " + std::to_string(r.points) + " points");
            // Added without the limit; the limit is applied once to the whole sum after the loop.
            sumCompleted += r.points;
            // Targets, multi-hit bonuses, throws left and the perfect bonus make the round's points; the
            // game holds a sum past the int range at its end.
            const long long made = std::min<long long>(
                std::numeric_limits<int>::max(),
                r.targetPoints + static_cast<long long>(r.doubles) * RemoteInt(remoteAsRead, "DoubleHitPoints") +
                    static_cast<long long>(r.triples) * RemoteInt(remoteAsRead, "TripleHitPoints") +
                    static_cast<long long>(r.quatros) * RemoteInt(remoteAsRead, "QuatroHitPoints") +
                    static_cast<long long>(r.throwsLimit - r.throws) * RemoteInt(remoteAsRead, "PointsForThrowLeft") +
                    (r.perfect ? RemoteInt(remoteAsRead, "PointsForPerfectPlay") : 0));
            // For example, 60 for the targets, one double at 50 and 3 throws left at 10 each make
            // 140 for a round that is not perfect.
            if (made != r.points)
                fail(adds, which + " has " + std::to_string(r.points) + " points; its targets, bonuses, throws left" +
                               (r.perfect ? " and perfect play" : "") + " make " + std::to_string(made));
        }
        if (r.outcome == Outcome::Failed && r.stored != 0)
            fail(failed, which + " failed and stored " + std::to_string(r.stored));
        // Unfinished and broken rounds are left out, as they did not get to a judgement; the last
        // check in the loop reports them.
        if ((r.outcome == Outcome::Completed || r.outcome == Outcome::Failed) && r.roundsCounted != 1)
            fail(counted, which + " added " + std::to_string(r.roundsCounted) + " to the rounds counter");
        const int expected = RankFor(ranks, before);
        // An expected rank of -1 means there are no ranks and must not be used as an index. A
        // round that recorded no rank has nothing to compare.
        if (expected >= 0 && !r.rank.empty() && r.rank != ranks[static_cast<size_t>(expected)].key)
            fail(rank, which + " was played at " + r.rank + " with a total of " + std::to_string(before) + " (" +
                           ranks[static_cast<size_t>(expected)].key + ")");
        if (r.outcome != Outcome::Completed && r.outcome != Outcome::Failed)
            fail(judged,
                 which + " is " + RoundResult::OutcomeName(r.outcome) + (r.problem.empty() ? "" : ": " + r.problem));
        // Has to come after the checks of this round: totals[i] already includes what the round
        // stored, and the rank and storage rules need the total from before it.
        before = totals[i];
    }
    // Limiting the sum once agrees with limiting it round by round. From 2147483600, two rounds of
    // 100 store 47 and 0, and the sum of 2147483800 is cut to the same 2147483647. Anything stored
    // by a round that was not completed is missing from this sum and so shows up as a difference.
    const long long expectedTotal =
        std::min<long long>(options.startScore + sumCompleted, std::numeric_limits<int>::max());
    if (Total() != expectedTotal)
        fail(total, "the total is " + std::to_string(Total()) + ", the start and the completed rounds make " +
                        std::to_string(expectedTotal));
    return {stars, shown, perfect, adds, total, failed, counted, rank, judged};
}

nlohmann::json SimulationReport::ToJson() const {
    const Summary s = Summarise();
    nlohmann::json j;
    j["seed"] = options.seed;
    // The number of rounds asked for; the table shows the number actually added.
    j["rounds"] = options.rounds;
    j["startScore"] = options.startScore;
    j["bot"] = {
        {"aimNoise", options.aimNoise}, {"crazyRate", options.crazyRate}, {"device", DeviceName(options.device)}};
    // A default json value is null, so a run without a file has the key with null in it. The ranks
    // file is treated the same way.
    j["remoteFile"] = options.remotePath.empty() ? nlohmann::json() : nlohmann::json(options.remotePath);
    j["remoteValues"] = options.remoteValues;
    j["remoteAsRead"] = remoteAsRead;
    j["ranksFile"] = options.ranksPath.empty() ? nlohmann::json() : nlohmann::json(options.ranksPath);

    nlohmann::json summary;
    summary["completed"] = s.completed;
    summary["failed"] = s.failed;
    summary["unfinished"] = s.unfinished;
    summary["broken"] = s.broken;
    summary["stars"] = nlohmann::json::object();
    for (int k = 1; k <= 5; ++k) summary["stars"][std::to_string(k)] = s.stars[k];
    // Written only when it is not zero, like lostGestures below, so a reader has to take a missing
    // key as 0. The five star counts are written even when they are 0.
    if (s.starsOutOfRange) summary["starsOutOfRange"] = s.starsOutOfRange;
    summary["perfect"] = s.perfect;
    summary["meanPointsCompleted"] = s.meanPoints;
    summary["meanStoredPerRound"] = s.meanStored;
    summary["meanThrows"] = s.meanThrows;
    summary["meanThrowsCompleted"] = s.meanThrowsCompleted;
    summary["meanSeconds"] = s.meanSeconds;
    summary["bonuses"] = {
        {"double", s.doubles}, {"triple", s.triples}, {"quatro", s.quatros}, {"points", s.bonusPoints}};
    summary["crazyThrows"] = s.crazyThrows;
    summary["throws"] = s.throws;
    if (s.lostGestures) summary["lostGestures"] = s.lostGestures;
    summary["finalTotal"] = Total();
    nlohmann::json reached = nlohmann::json::array();
    for (size_t k = 0; k < ranks.size(); ++k) {
        // Summarise fills one entry for each rank in the same order, so k serves both lists. In
        // the output, -1 becomes null, while 0 stays and means the rank was held at the start.
        const int after = s.rankReachedAfter[k];
        reached.push_back({{"rank", ranks[k].key},
                           {"name", ranks[k].name},
                           {"points", ranks[k].points},
                           {"throwsDecrease", ranks[k].throwsDecrease},
                           {"reachedAfterRound", after < 0 ? nlohmann::json() : nlohmann::json(after)}});
    }
    summary["ranks"] = reached;
    j["summary"] = summary;

    nlohmann::json checks = nlohmann::json::array();
    for (const Check& c : Checks()) {
        nlohmann::json cj = {{"check", c.name}, {"ok", c.ok}};
        // The detail is present only for a check that failed.
        if (!c.ok) cj["detail"] = c.detail;
        checks.push_back(cj);
    }
    j["checks"] = checks;
    j["totals"] = totals;
    nlohmann::json list = nlohmann::json::array();
    for (const RoundResult& r : rounds) list.push_back(r.ToJson());
    j["roundDetails"] = list;
    return j;
}

std::string SimulationReport::Table() const {
    const Summary s = Summarise();
    const int played = static_cast<int>(rounds.size());
    std::string t;
    // The label takes 26 columns and the value 11, aligned to the right, with any note after them.
    // "Points per completed round" fills the 26 exactly, so a longer label would shift its value.
    auto line = [&t](const std::string& label, const std::string& value, const std::string& note = {}) {
        t += "  " + Pad(label, 26) + Pad(value, 11, true) + (note.empty() ? "" : "   " + note) + "\n";
    };
    t += "Balancing simulation: " + std::to_string(played) + " rounds, seed " + std::to_string(options.seed) +
         ", aim noise " + Fixed(options.aimNoise, 2) + ", crazy rate " + Fixed(options.crazyRate, 2) +
         ", start score " + std::to_string(options.startScore) + "\n";
    t +=
        "Remote values (" + (options.remotePath.empty() ? std::string("built-in defaults") : options.remotePath) + "):";
    int shown = 0;
    for (auto it = remoteAsRead.begin(); it != remoteAsRead.end(); ++it) {
        // A new line begins before the first value and after every fourth one, so twelve values
        // make three rows.
        t += (shown++ % 4 == 0 ? "\n    " : "  ") + it.key() + " " + it.value().dump();
    }
    t += "\n\n";
    line("Rounds", std::to_string(played));
    line("  completed", std::to_string(s.completed), Percent(s.completed, played));
    line("  failed", std::to_string(s.failed), Percent(s.failed, played));
    if (s.unfinished) line("  unfinished", std::to_string(s.unfinished), Percent(s.unfinished, played));
    if (s.broken) line("  broken", std::to_string(s.broken), Percent(s.broken, played));
    t += "  Stars of completed rounds\n";
    // Starts at 1 so that the bar lengths below are not divided by zero when no round was
    // completed.
    int most = 1;
    for (int k = 1; k <= 5; ++k) most = std::max(most, s.stars[k]);
    for (int k = 1; k <= 5; ++k) {
        // The commonest star count gets 24 marks and the others their share: with counts of 10 and
        // 40 the bars are 6 and 24 long. A very small share rounds to no mark at all, though its
        // number is still shown.
        const int bar = static_cast<int>(std::lround(24.0 * s.stars[k] / most));
        line("    " + std::to_string(k) + (k == 1 ? " star" : " stars"), std::to_string(s.stars[k]),
             Pad(Percent(s.stars[k], s.completed), 7, true) + "  " + std::string(static_cast<size_t>(bar), '#'));
    }
    if (s.starsOutOfRange) line("    out of 1 to 5", std::to_string(s.starsOutOfRange), "against the rules");
    line("  perfect rounds", std::to_string(s.perfect), Percent(s.perfect, s.completed) + " of completed");
    line("Points per completed round", Fixed(s.meanPoints, 1));
    line("Points stored per round", Fixed(s.meanStored, 1), "failed rounds store nothing");
    line("Throws per round", Fixed(s.meanThrows, 2), Fixed(s.meanThrowsCompleted, 2) + " per completed round");
    line("Crazy throws", std::to_string(s.crazyThrows),
         Percent(s.crazyThrows, s.throws) + " of " + std::to_string(s.throws) + " throws");
    line("Game time per round", Fixed(s.meanSeconds, 1) + " s");
    line("Multi-hit bonuses", std::to_string(s.doubles + s.triples + s.quatros),
         "double " + std::to_string(s.doubles) + ", triple " + std::to_string(s.triples) + ", quatro " +
             std::to_string(s.quatros) + " (" + std::to_string(s.bonusPoints) + " points)");
    if (s.lostGestures) line("Gestures not taken", std::to_string(s.lostGestures), "swipes the round did not count");
    line("Total score", std::to_string(Total()), "from " + std::to_string(options.startScore));
    t += "  Rounds to reach each rank\n";
    for (size_t k = 0; k < ranks.size(); ++k) {
        const int after = s.rankReachedAfter[k];
        // Zero has its own words, since it means the starting score was enough and no round was
        // needed.
        const std::string when = after < 0 ? "not reached" : after == 0 ? "at start" : std::to_string(after);
        line("    " + ranks[k].name, when,
             "from " + std::to_string(ranks[k].points) + " points, " + std::to_string(ranks[k].throwsDecrease) +
                 " fewer throws per target");
    }
    const auto checks = Checks();
    // The summary line compares the checks that hold with the size of the list, so a check added
    // to Checks is counted here without a change.
    const int ok = static_cast<int>(std::count_if(checks.begin(), checks.end(), [](const Check& c) { return c.ok; }));
    t += "\n";
    if (ok == static_cast<int>(checks.size())) {
        t += "Agreement with the game's rules: all " + std::to_string(ok) + " checks hold\n";
    } else {
        t += "Agreement with the game's rules: " + std::to_string(checks.size() - static_cast<size_t>(ok)) + " of " +
             std::to_string(checks.size()) + " checks FAIL\n";
        for (const Check& c : checks)
            if (!c.ok) t += "  FAIL " + c.name + ": " + c.detail + "\n";
    }
    return t;
}

}  // namespace Quorvane::Simulate
