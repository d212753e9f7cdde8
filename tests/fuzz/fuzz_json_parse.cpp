// The JSON tree parser on arbitrary text: no crash, no unbounded recursion, errors carry an
// offset inside the text, and an accepted tree written out parses again to the same text. The
// typed readers run over every value of the tree.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzCheck.h"
#include "platform/json/JsonNode.h"

using Quorvane::Engine::JsonNode;

namespace {
void ReadEveryValue(const JsonNode& root) {
    std::vector<const JsonNode*> stack{&root};
    while (!stack.empty()) {
        const JsonNode* n = stack.back();
        stack.pop_back();
        if (n->IsValue()) {
            (void)n->AsInt();
            (void)n->AsFloat();
            (void)n->AsDouble();
            (void)n->AsBool();
        }
        for (const auto& [key, value] : n->Members()) {
            // Names are unique after parsing, and the lookup (hashed for large objects) finds each one.
            if (n->IsObject()) FUZZ_CHECK(n->Find(key) == &value);
            stack.push_back(&value);
        }
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto parsed = JsonNode::Parse(text);
    if (!parsed) {
        FUZZ_CHECK(parsed.node.IsNone());
        FUZZ_CHECK(parsed.errorOffset <= size);
        FUZZ_CHECK(parsed.error.rfind("JSON parse error at byte ", 0) == 0);
        return 0;
    }
    ReadEveryValue(parsed.node);

    const std::string compact = parsed.node.ToJson();
    auto again = JsonNode::Parse(compact);
    FUZZ_CHECK(again.ok());
    FUZZ_CHECK(again.node.ToJson() == compact);
    FUZZ_CHECK(JsonNode::Parse(parsed.node.ToJson(true)).node.ToJson() == compact);

    // A deep copy writes the same text, and the original survives the copy's destruction.
    {
        JsonNode copy(parsed.node);
        FUZZ_CHECK(copy.ToJson() == compact);
    }
    FUZZ_CHECK(parsed.node.ToJson() == compact);
    return 0;
}
