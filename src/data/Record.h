#pragma once
// The generic base of the typed records (Fruit, Target, Rank, Sound). A record is a light view of
// one record object of its type's dataset; it copies nothing and reads its fields at each access.
// Each record type X derives from Record<X>, names its data file in a constant `kJson` and
// returns it from Json(). The type's dataset is loaded by the first record of that type and
// then shared by all of them.
//
// Field reads never fail: a missing member, and every member of a record without data, reads
// the field's default.
#include <climits>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/EngineLife.h"
#include "data/Dataset.h"
#include "data/Model.h"
#include "platform/base/Math.h"
#include "platform/base/Resources.h"
#include "platform/json/JsonNode.h"
#include "platform/scene/Prefabs.h"

namespace Quorvane {

template <typename X>
class Record : public Model {
public:
    // An object template loaded from the resource folder, or none.
    using TemplatePtr = std::shared_ptr<const nlohmann::json>;

    Record() : mDataset(DatasetOf()) {}
    ~Record() override = default;

    // The data file of the record type (its dataset's name).
    virtual std::string Json() const = 0;

    std::string RandKey() override { return mDataset->RandomKey(); }
    std::string RandKey(const std::string& excludeKey) override {
        return mDataset->RandomKey(std::vector<std::string>{excludeKey});
    }
    std::string RandKey(const std::vector<std::string>& excludeKeys) override {
        return mDataset->RandomKey(excludeKeys);
    }

    // Points the record at key. A miss clears the data and keeps the old key.
    bool Set(const std::string& key) override {
        mAskedKey = key;
        _data = mDataset->Get(key);
        if (!_data) return false;
        _key = key;
        return true;
    }
    std::string FirstKey() override {
        const auto& entries = mDataset->Collection();
        return entries.empty() ? std::string() : entries.front().first;
    }
    // Every key in file order; arg is not used.
    std::vector<std::string> Keys(const std::string& /*arg*/) override {
        std::vector<std::string> keys;
        keys.reserve(mDataset->Collection().size());
        for (const auto& entry : mDataset->Collection()) keys.push_back(entry.first);
        return keys;
    }

    bool Is(const std::string& key) const { return _key && *_key == key; }
    // The record's key; none until a successful Set.
    const std::optional<std::string>& Key() const { return _key; }
    // Whether the record points at a record object.
    bool HasData() const { return _data != nullptr; }
    // The key last asked for, found or not: for messages about a missing record.
    const std::string& AskedKey() const { return mAskedKey; }

    // --- fetching records of type X; each makes fresh records ---
    static bool Exists(const std::string& key) { return X().Set(key); }
    static X Get(int key) { return Get(std::to_string(key)); }
    static X Get(const std::string& key) {
        X r;
        r.Set(key);
        return r;
    }
    static X First() {
        X r;
        r.Set(r.FirstKey());
        return r;
    }
    // These reach RandKey virtually, so a type's own choice (weighted, by type) applies.
    static X Random() {
        X r;
        Model& m = r;
        r.Set(m.RandKey());
        return r;
    }
    static X Random(const std::string& arg) {
        X r;
        Model& m = r;
        r.Set(m.RandKey(arg));
        return r;
    }
    static std::string RandomKey() {
        X r;
        return static_cast<Model&>(r).RandKey();
    }
    static std::string RandomKey(const std::string& excludeKey) {
        X r;
        return static_cast<Model&>(r).RandKey(excludeKey);
    }
    static std::vector<X> All(const std::string& arg = {}) {
        std::vector<X> all;
        for (const auto& key : X().Keys(arg)) all.push_back(Get(key));
        return all;
    }

    // The dataset of type X, loaded on first use (and again in a new engine).
    static const std::shared_ptr<const Dataset>& DatasetOf() {
        if (!_dataset || sLife != EngineLife::Current()) {
            sLife = EngineLife::Current();
            _dataset = std::make_shared<const Dataset>(X::kJson);
        }
        return _dataset;
    }

protected:
    // The member's node, or the none placeholder.
    const Engine::JsonNode& Member(const char* name) const { return _data ? (*_data)[name] : Engine::JsonNode::None(); }
    // Text: the empty text when missing.
    std::string ReadText(const char* name) const { return Member(name).Text(); }
    // Whole number: the default when missing, else the text as a 32-bit integer made non-negative.
    int ReadInt(const char* name, int missing) const {
        const auto& m = Member(name);
        if (m == nullptr) return missing;
        int v = m.AsInt();
        return v == INT_MIN ? INT_MAX : (v < 0 ? -v : v);
    }
    // Decimal: the default when missing, else the text as a float made non-negative.
    float ReadFloat(const char* name, float missing) const {
        const auto& m = Member(name);
        if (m == nullptr) return missing;
        return std::fabs(static_cast<float>(m.AsDouble()));
    }
    // Boolean: false when missing.
    bool ReadBool(const char* name) const {
        const auto& m = Member(name);
        return m == nullptr ? false : m.AsBool();
    }
    // Three numbers [x, y, z]: the default when missing; a missing element reads 0.
    Engine::Vector3 ReadVector(const char* name, const Engine::Vector3& missing) const {
        const auto& m = Member(name);
        if (m == nullptr) return missing;
        return {static_cast<float>(m[std::size_t{0}].AsDouble()), static_cast<float>(m[std::size_t{1}].AsDouble()),
                static_cast<float>(m[std::size_t{2}].AsDouble())};
    }
    // Three numbers [r, g, b] in 0..1, taken as written; alpha is always 1.
    Engine::Color ReadColor(const char* name, const Engine::Color& missing) const {
        const auto& m = Member(name);
        if (m == nullptr) return missing;
        return Engine::Color(ReadVector(name, {}), 1.f);
    }
    // The object template at "Prefabs/" + the member's text; none when the member is missing.
    TemplatePtr ReadTemplate(const char* name) const {
        const auto& m = Member(name);
        if (m == nullptr) return nullptr;
        return Engine::Prefabs::Load("Prefabs/" + m.Text());
    }

    // The dataset this record reads from.
    const Dataset& Records() const { return *mDataset; }

    const Engine::JsonNode* _data = nullptr;
    std::optional<std::string> _key;

private:
    std::shared_ptr<const Dataset> mDataset;  // held, so a record never outlives its data
    std::string mAskedKey;

    static inline std::shared_ptr<const Dataset> _dataset;
    static inline std::uint64_t sLife = 0;
};

}  // namespace Quorvane
