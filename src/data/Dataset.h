#pragma once
// One data file of the resource folder ("Database/<name>"), parsed once and indexed by key in
// file order. The file is one JSON object; each member is a record: its name the key, its value the
// record object. A member that is not an object is still a key, without a record object.
//
// A missing or malformed file is logged as an error naming the file and gives an empty dataset:
// every lookup then misses and every record reads its defaults.
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/json/JsonNode.h"

namespace Quorvane {

class Dataset {
public:
    // Key -> record object (into the dataset's own tree; none for a member that is not an object).
    using Entries = std::vector<std::pair<std::string, const Engine::JsonNode*>>;

    explicit Dataset(const std::string& Name);
    Dataset(const Dataset&) = delete;
    Dataset& operator=(const Dataset&) = delete;

    // The record object of key, or none (a missing key, or a member that is not an object).
    const Engine::JsonNode* Get(const std::string& key) const;
    // A key drawn uniformly from all keys, or from those not in excludeKeys. The empty text (and a
    // warning) when nothing is left to draw from.
    std::string RandomKey() const;
    std::string RandomKey(const std::vector<std::string>& excludeKeys) const;
    const Engine::JsonNode* Random() const { return Get(RandomKey()); }
    const Engine::JsonNode* Random(const std::vector<std::string>& excludeKeys) const {
        return Get(RandomKey(excludeKeys));
    }

    // Every entry in file order.
    const Entries& Collection() const { return _collection; }
    // A copy of the entries (the record objects are shared, not copied).
    Entries Clone() const { return _collection; }

    const std::string& Name() const { return mName; }
    // False when the file was missing or malformed.
    bool Loaded() const { return mLoaded; }

private:
    std::string mName;
    bool mLoaded = false;
    Engine::JsonNode _data;
    Entries _collection;
    std::unordered_map<std::string, std::size_t> mIndex;  // key -> position in _collection
};

}  // namespace Quorvane
