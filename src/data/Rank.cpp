/*
 * Finds the player's rank from the stored score and reads the fields of a rank. Keys puts the
 * ranks in ascending order of points and drops twins; My and FirstKey both rely on that order.
 * Keys fetches each rank by its key, which does not lead back into Keys.
 */
#include "data/Rank.h"

#include <algorithm>
#include <cstdint>

#include "core/EngineLife.h"
#include "platform/base/Log.h"
#include "services/RemoteConfig.h"
#include "services/Storage.h"

namespace Quorvane {

// With ranks at 0, 100 and 250 points and a score of 120, the loop accepts 0 and 100 and stops at
// 250, so the rank at 100 is returned. Stopping early is right only because Keys sorts.
Rank Rank::My() {
    int score = Storage::Instance().Score();
    Rank result = Rank::First();
    for (const auto& key : result.Keys({})) {
        Rank r = Rank::Get(key);
        if (r.Points() > score) break;
        result = r;
    }
    return result;
}

std::vector<std::string> Rank::Keys(const std::string& arg) {
    struct Entry {
        int points;
        std::string key;
    };
    std::vector<Entry> ranks;
    // The base's Keys gives the file's order; an unqualified call would come back here without
    // end.
    for (const auto& key : Record<Rank>::Keys(arg)) ranks.push_back({Rank::Get(key).Points(), key});
    std::vector<std::string> problems;
    // Must run before the sort, which wipes out the file's order. Only the first misplaced pair is
    // named.
    for (std::size_t i = 1; i < ranks.size(); ++i)
        if (ranks[i].points < ranks[i - 1].points) {
            problems.push_back("\"" + ranks[i].key + "\" (" + std::to_string(ranks[i].points) +
                               " points) comes after \"" + ranks[i - 1].key + "\" (" +
                               std::to_string(ranks[i - 1].points) + ")");
            break;
        }
    // Stable, so that among equal points the first in the file stays in front and is the one kept
    // below.
    std::stable_sort(ranks.begin(), ranks.end(), [](const Entry& a, const Entry& b) { return a.points < b.points; });
    std::vector<std::string> keys;
    for (std::size_t i = 0; i < ranks.size(); ++i) {
        // Compares with the neighbour even if that one was itself left out, so of three ranks at
        // 100 points just one remains.
        if (i > 0 && ranks[i].points == ranks[i - 1].points) {
            problems.push_back("\"" + ranks[i].key + "\" has the same points as \"" + ranks[i - 1].key + "\" (" +
                               std::to_string(ranks[i].points) + ") and is left out");
            continue;
        }
        keys.push_back(ranks[i].key);
    }
    // Said once for each loading of the file.
    static const Dataset* reported = nullptr;
    static std::uint64_t reportedLife = 0;
    // The engine life is compared as well because a dataset loaded later may land at the same
    // address as the old one.
    if (!problems.empty() && (reported != &Records() || reportedLife != EngineLife::Current())) {
        reported = &Records();
        reportedLife = EngineLife::Current();
        std::string text;
        for (const auto& p : problems) text += (text.empty() ? "" : "; ") + p;
        Engine::Log::Error("Data file Database/" + std::string(kJson) + ": " + text +
                           ". The ranks are taken in order of their points.");
    }
    return keys;
}

std::string Rank::FirstKey() {
    auto keys = Keys({});
    return keys.empty() ? std::string() : keys.front();
}

int Rank::GetThrowsLimit(int targets) const { return RemoteConfig::GetThrowsLimit(targets, ThrowsDecrease()); }

std::string Rank::Name() const { return ReadText("name"); }
// ReadInt drops the sign, so -50 in the file counts as 50.
int Rank::Points() const { return ReadInt("points", 0); }
int Rank::ThrowsDecrease() const { return ReadInt("throwsDecrease", 0); }

std::shared_ptr<Engine::Texture> Rank::Watermark() const {
    std::string name = ReadText("watermark");
    // An empty name counts as none, so the bare folder path is not handed to Load.
    return name.empty() ? nullptr : Engine::Texture::Load("Images/" + name);
}

Rank::TemplatePtr Rank::HolderTemplate() const { return ReadTemplate("holderPrefab"); }

std::shared_ptr<Engine::Sprite> Rank::HolderImage() const {
    if (Member("holderImage") == nullptr) return nullptr;
    return Engine::Sprite::Load("Images/" + ReadText("holderImage"));
}

}  // namespace Quorvane
