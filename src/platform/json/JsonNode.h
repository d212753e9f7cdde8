#pragma once
// The engine's JSON tree: object / array / value
// nodes whose values are text.
//
// - Objects keep their members in insertion order (file order first). Storing a name that is
//   already present keeps its position and replaces its value (so a name that occurs twice in a
//   file keeps the position of its first occurrence and the value of its last).
// - A value node holds text. A number keeps its text exactly as written ("1.50", "1e5", "-0");
//   a boolean is "true" / "false"; a JSON null is a Null node whose text is empty (it reads 0 /
//   false, and a present null member is not "none").
// - Looking up a missing member, an index past the end, or anything inside a non-container
//   yields a shared, immutable placeholder that compares equal to none:
//       if (node["x"] == nullptr) ...   or   if (node["x"].IsNone()) ...
// - On a non-const node, operator[] returns a Slot: it reads exactly like the const lookup (it
//   never creates anything by reading), and assigning to it creates or replaces the member:
//       data["score"] = 25;   data["mute"] = false;   int s = data["score"].AsInt();
//
// Every tree operation (parse, copy, destruction, writing) is iterative: trees nested 100,000
// deep neither overflow the stack nor crash. A node is not thread-safe for writing; concurrent
// const reads of one tree are fine. Every node has its own heap address: a reference to a member
// stays valid until the member is removed or its parent is destroyed or reassigned (storing a new
// value under an existing name reuses the member's node; its old children are gone).
// The binary encoding of the store is JsonBinary.h.
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Quorvane::Engine {

// The text conversions of the tree, shared by the readers, the typed setters and the binary
// encoding's tag choice.
namespace JsonText {
// Decimal integer: optional surrounding white space (tab, LF, VT, FF, CR, space), an optional
// leading '+' or '-', then one or more digits 0-9. Anything else, or a value outside the signed
// 32-bit range, reads 0.
int ToInt(std::string_view text);
// Decimal number with '.' as decimal point and ',' as digit grouping (allowed in the integer part
// after its first digit): optional surrounding white space, an optional leading sign, at least one
// digit ("5", "-1.5", ".5", "5.", "1,000.25"). No exponent, no "NaN"/"Infinity": anything else, or a
// value beyond the type's range, reads 0.
float ToFloat(std::string_view text);
double ToDouble(std::string_view text);
// "true" / "false" in any letter case give that value; any other text is true exactly when it is
// non-empty (no trimming: " false" is true).
bool ToBool(std::string_view text);

// The typed setters' texts. Integers in decimal; booleans "true" / "false"; floats and doubles as
// the shortest text that reads back to the same value in plain fixed notation (1.5f -> "1.5",
// 1e20f -> "100000000000000000000", 0.1 -> "0.1"), so ToFloat / ToDouble read them back exactly.
// Non-finite values give "NaN", "Infinity" and "-Infinity" (these read back as 0).
std::string FromInt(std::int64_t value);
std::string FromBool(bool value);
std::string FromFloat(float value);
std::string FromDouble(double value);
}  // namespace JsonText

class JsonNode;
struct JsonParseResult;

class JsonNode {
public:
    // None: the "missing" placeholder (and a default-constructed node). Null: JSON null.
    // String, Number and Bool are value nodes; the kind only decides how ToJson writes the text.
    enum class Kind : std::uint8_t { None, Null, Object, Array, String, Number, Bool };

    class Slot;
    template <bool Const>
    class MemberRange;

    // A None node (equal to none). Assigning a member to it (or appending) makes it an object
    // (or an array).
    JsonNode() = default;
    // Value nodes. Texts are String nodes; numbers are Number nodes with the JsonText::From* text;
    // booleans are Bool nodes "true" / "false".
    JsonNode(const char* text);
    JsonNode(std::string text);
    JsonNode(std::string_view text);
    JsonNode(bool value);
    template <std::integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, char>) JsonNode(T value)
        : kind_(Kind::Number), text_(JsonText::FromInt(static_cast<std::int64_t>(value))) {}
    JsonNode(float value);
    JsonNode(double value);
    static JsonNode Object();  // an empty object
    static JsonNode Array();   // an empty array
    static JsonNode Null();    // JSON null

    JsonNode(const JsonNode& other);  // deep copy
    JsonNode(JsonNode&& other) noexcept;
    // Replaces this node's kind, text and children. A node that is a member keeps its name.
    // other may be one of this node's descendants; moving from an ancestor is not supported.
    JsonNode& operator=(const JsonNode& other);
    JsonNode& operator=(JsonNode&& other) noexcept;
    ~JsonNode();

    // Parses JSON text (any top-level value: object, array or bare value). Never throws for bad
    // input; the result carries the error with its byte offset and reason.
    static JsonParseResult Parse(std::string_view text);
    // Writes the tree as JSON text: strings quoted and escaped (bytes >= 0x20 copied as they are),
    // numbers bare as stored (a number text that is not valid JSON, such as "NaN", is quoted),
    // booleans bare, null as null (a None node writes null). Pretty: two-space indentation.
    std::string ToJson(bool pretty = false) const;

    // --- kind ---
    Kind GetKind() const { return kind_; }
    bool IsNone() const { return kind_ == Kind::None; }
    bool IsNull() const { return kind_ == Kind::Null; }
    bool IsObject() const { return kind_ == Kind::Object; }
    bool IsArray() const { return kind_ == Kind::Array; }
    // String, Number, Bool or Null.
    bool IsValue() const { return kind_ >= Kind::String || kind_ == Kind::Null; }
    // True for the missing placeholder: node["x"] == nullptr.
    bool operator==(std::nullptr_t) const { return IsNone(); }

    // --- reading (value nodes; containers, None and Null read as empty text) ---
    const std::string& Text() const { return text_; }
    int AsInt() const { return JsonText::ToInt(text_); }
    float AsFloat() const { return JsonText::ToFloat(text_); }
    double AsDouble() const { return JsonText::ToDouble(text_); }
    bool AsBool() const { return JsonText::ToBool(text_); }

    // --- lookup ---
    // The member's value, or the none placeholder when missing or this is not an object.
    const JsonNode& operator[](std::string_view key) const;
    // The element (an array's, or an object's member value in order), or the none placeholder.
    const JsonNode& operator[](std::size_t index) const;
    // Non-const lookups: a Slot that reads like the const lookup and creates on assignment.
    Slot operator[](std::string_view key);
    Slot operator[](std::size_t index);
    const JsonNode& Get(std::string_view key) const { return (*this)[key]; }
    // Pointer to the member's value for reading or in-place change; nullptr when missing.
    const JsonNode* Find(std::string_view key) const;
    JsonNode* Find(std::string_view key);
    bool Has(std::string_view key) const { return Find(key) != nullptr; }
    // Number of members (object) or elements (array); 0 for value nodes.
    std::size_t Count() const { return children_.size(); }
    // The member names in order (empty unless an object).
    std::vector<std::string> Keys() const;
    // The name of this node inside its parent object (empty otherwise).
    const std::string& Key() const { return key_; }

    // Iteration in order: for (const auto& [key, value] : node.Members()). For arrays the key is empty.
    MemberRange<true> Members() const;
    MemberRange<false> Members();

    // --- writing ---
    // Stores value under key: replaces the value of an existing member (keeping its position) or
    // appends a new member. A None or Null node becomes an empty object first. Returns the stored
    // node, or nullptr when this is an array or a value node (nothing is stored then).
    // A None value is stored as Null, so a tree never holds None nodes.
    JsonNode* Set(std::string_view key, JsonNode value);
    // Appends an element. A None or Null node becomes an empty array first. Returns the stored
    // node, or nullptr when this is an object or a value node. A None value is stored as Null.
    JsonNode* Append(JsonNode value);
    // Removes a member; false when there is none of that name.
    bool Remove(std::string_view key);
    // Removes the element (or member) at index; false when past the end.
    bool RemoveAt(std::size_t index);

    // The shared immutable none placeholder.
    static const JsonNode& None();

private:
    friend class JsonBinary;
    friend struct JsonSaxBuilder;
    using Index = std::unordered_map<std::string_view, std::uint32_t>;
    static constexpr std::size_t kIndexThreshold = 12;  // objects this large get a hash index

    JsonNode(Kind kind, std::string text) : kind_(kind), text_(std::move(text)) {}
    void TakeContent(JsonNode&& other) noexcept;  // replaces everything but key_
    void ReleaseChildren() noexcept;              // iterative destruction of the subtree
    void RebuildIndex();
    JsonNode* AppendChild(std::unique_ptr<JsonNode> child);
    // The member of that name, created as None (or reset to None) at its position; for builders.
    JsonNode& MemberForWrite(std::string_view key);

    Kind kind_ = Kind::None;
    std::string text_;
    std::string key_;
    std::vector<std::unique_ptr<JsonNode>> children_;
    std::unique_ptr<Index> index_;  // name -> position; only for objects of kIndexThreshold or more
};

// A member or element of a non-const node. Reads like the const lookup (the member, or the none
// placeholder), never creating anything; assigning creates or replaces it. Nested slots create
// the intermediate objects on assignment: data["a"]["b"] = 1. Assigning through an index past
// the end of an array appends. Writes that do not fit (a member of an array or value node) are
// ignored. A Slot refers to its node: do not keep it beyond the node's life.
class JsonNode::Slot {
public:
    Slot& operator=(JsonNode value);
    Slot& operator=(const Slot& other) { return *this = JsonNode(other.Get()); }
    Slot(const Slot&) = default;

    // The node this slot stands for, or the none placeholder.
    const JsonNode& Get() const;
    operator const JsonNode&() const { return Get(); }
    const JsonNode* operator->() const { return &Get(); }
    // The node for in-place change, or nullptr when it does not exist.
    JsonNode* Find() const;

    Slot operator[](std::string_view key) const;
    Slot operator[](std::size_t index) const;

    bool operator==(std::nullptr_t) const { return Get().IsNone(); }
    Kind GetKind() const { return Get().GetKind(); }
    bool IsNone() const { return Get().IsNone(); }
    bool IsNull() const { return Get().IsNull(); }
    bool IsObject() const { return Get().IsObject(); }
    bool IsArray() const { return Get().IsArray(); }
    bool IsValue() const { return Get().IsValue(); }
    const std::string& Text() const { return Get().Text(); }
    int AsInt() const { return Get().AsInt(); }
    float AsFloat() const { return Get().AsFloat(); }
    double AsDouble() const { return Get().AsDouble(); }
    bool AsBool() const { return Get().AsBool(); }
    std::size_t Count() const { return Get().Count(); }
    bool Has(std::string_view key) const { return Get().Has(key); }
    const std::string& Key() const { return Get().Key(); }
    std::string ToJson(bool pretty = false) const { return Get().ToJson(pretty); }

private:
    friend class JsonNode;
    struct Step {
        std::string key;
        std::size_t index = 0;
        bool isIndex = false;
    };
    Slot(JsonNode* owner, Step step) : owner_(owner) { path_.push_back(std::move(step)); }
    JsonNode* owner_;
    std::vector<Step> path_;
};

// Iteration over members: yields {key, value} pairs (structured bindings work).
template <bool Const>
class JsonNode::MemberRange {
public:
    using NodeRef = std::conditional_t<Const, const JsonNode&, JsonNode&>;
    struct Member {
        const std::string& key;
        NodeRef value;
    };
    class iterator {
    public:
        using Base = std::vector<std::unique_ptr<JsonNode>>::const_iterator;
        using iterator_category = std::forward_iterator_tag;
        using value_type = Member;
        using difference_type = std::ptrdiff_t;
        iterator() = default;
        explicit iterator(Base it) : it_(it) {}
        Member operator*() const { return Member{(*it_)->key_, **it_}; }
        iterator& operator++() {
            ++it_;
            return *this;
        }
        iterator operator++(int) {
            iterator t = *this;
            ++it_;
            return t;
        }
        bool operator==(const iterator& o) const { return it_ == o.it_; }

    private:
        Base it_{};
    };
    explicit MemberRange(const std::vector<std::unique_ptr<JsonNode>>& children) : children_(&children) {}
    iterator begin() const { return iterator(children_->begin()); }
    iterator end() const { return iterator(children_->end()); }
    std::size_t size() const { return children_->size(); }

private:
    const std::vector<std::unique_ptr<JsonNode>>* children_;
};

// Result of JsonNode::Parse.
struct JsonParseResult {
    JsonNode node;                // the root; a None node on failure
    std::string error;            // empty on success; otherwise "JSON parse error at byte N: reason"
    std::size_t errorOffset = 0;  // byte offset of the error
    bool ok() const { return error.empty(); }
    explicit operator bool() const { return ok(); }
};

inline JsonNode::MemberRange<true> JsonNode::Members() const { return MemberRange<true>(children_); }
inline JsonNode::MemberRange<false> JsonNode::Members() { return MemberRange<false>(children_); }

}  // namespace Quorvane::Engine
