/*
 * Loads one data file in the constructor and answers lookups and random draws from memory after
 * that. The parsed tree stays in _data, _collection points into it in file order, and mIndex turns
 * a key into a position in _collection, so the three are filled together and must stay in step.
 */
#include "data/Dataset.h"

#include <algorithm>

#include "core/Config.h"
#include "data/Randomiser.h"
#include "platform/base/Log.h"
#include "platform/base/Resources.h"

namespace Quorvane {

using Engine::JsonNode;
using Engine::Log;

Dataset::Dataset(const std::string& Name) : mName(Name) {
    const std::string path = Config::DatabaseDir + "/" + Name;
    auto text = Engine::Resources::LoadText(path);
    if (!text) {
        Log::Error("Data file \"" + path + "\" is missing from the resource folder; \"" + Name + "\" has no records");
        return;
    }
    auto parsed = JsonNode::Parse(*text);
    if (!parsed) {
        Log::Error("Data file \"" + path + "\" is not valid JSON (" + parsed.error + "); \"" + Name +
                   "\" has no records");
        return;
    }
    if (!parsed.node.IsObject()) {
        Log::Error("Data file \"" + path + "\" does not hold a JSON object of records; \"" + Name +
                   "\" has no records");
        return;
    }
    // Must come before the loop, whose entries keep pointers into this tree.
    _data = std::move(parsed.node);
    // Set even for an empty object, so a loaded dataset can still have no records.
    mLoaded = true;
    // The reader has already merged repeated names: first position, last value.
    for (const auto& [key, value] : _data.Members()) {
        mIndex.emplace(key, _collection.size());
        _collection.emplace_back(key, value.IsObject() ? &value : nullptr);
    }
}

const JsonNode* Dataset::Get(const std::string& key) const {
    auto it = mIndex.find(key);
    return it == mIndex.end() ? nullptr : _collection[it->second].second;
}

std::string Dataset::RandomKey() const {
    if (_collection.empty()) {
        Log::Warning("No record to pick from in \"" + mName + "\"");
        return {};
    }
    int i = Randomiser::GenerateRandomNumber(static_cast<int>(_collection.size()), false);
    return _collection[static_cast<std::size_t>(i)].first;
}

std::string Dataset::RandomKey(const std::vector<std::string>& excludeKeys) const {
    if (excludeKeys.empty()) return RandomKey();
    Entries left = Clone();
    // Filtering before the draw means one random number is enough, with no redraw on an excluded
    // key: with five records and two of them excluded, the draw is among three. Excluded keys that
    // match no record change nothing.
    std::erase_if(left, [&](const auto& entry) {
        return std::find(excludeKeys.begin(), excludeKeys.end(), entry.first) != excludeKeys.end();
    });
    if (left.empty()) {
        Log::Warning("No record to pick from in \"" + mName + "\" once the excluded keys are left out");
        return {};
    }
    int i = Randomiser::GenerateRandomNumber(static_cast<int>(left.size()), false);
    return left[static_cast<std::size_t>(i)].first;
}

}  // namespace Quorvane
