/*
 * Implements a JSON tree in which scalars keep their value as text and containers own their
 * children through unique_ptr. The tree is built either by calls such as Set, Append and slot
 * assignment or by Parse, whose SAX events fill nodes through the same child-adding methods.
 * Larger objects carry an index from name to position beside the ordered child list, and code that
 * changes the list has to keep the two in step. Copying, destroying and writing use explicit
 * stacks, so deep trees do not exhaust the call stack.
 */
#include "platform/json/JsonNode.h"

#include <charconv>
#include <cmath>
#include <exception>
#include <limits>
#include <system_error>
#include <utility>

#include <nlohmann/json.hpp>

#include "platform/json/CharConv.h"

namespace Quorvane::Engine {

// ---------------------------------------------------------------------------------------------
// Text conversions
// ---------------------------------------------------------------------------------------------
namespace JsonText {
namespace {

bool IsWhite(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view Trim(std::string_view t) {
    while (!t.empty() && IsWhite(t.front())) t.remove_prefix(1);
    while (!t.empty() && IsWhite(t.back())) t.remove_suffix(1);
    return t;
}

// Validates the decimal grammar and returns it without '+', grouping commas and blanks, ready for
// std::from_chars in fixed format. False when the text is not a decimal number.
bool NormaliseDecimal(std::string_view text, std::string& out) {
    std::string_view t = Trim(text);
    out.clear();
    std::size_t i = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
        if (t[i] == '-') out.push_back('-');
        ++i;
    }
    bool digits = false;
    for (; i < t.size(); ++i) {
        // A comma is skipped once a digit has been seen, wherever it stands, so "1,234" and
        // "12,34" both come out as plain digits; ",5" breaks out here and is refused at the end.
        char c = t[i];
        if (IsDigit(c)) {
            digits = true;
            out.push_back(c);
        } else if (c == ',' && digits) {
            // digit grouping: ignored
        } else {
            break;
        }
    }
    if (i < t.size() && t[i] == '.') {
        out.push_back('.');
        for (++i; i < t.size() && IsDigit(t[i]); ++i) {
            digits = true;
            out.push_back(t[i]);
        }
    }
    // Needs a digit on either side of the point and nothing left over: ".5" passes, while "." has
    // no digit and "1e5" stops at the 'e'.
    return digits && i == t.size();
}

// Gives 0 for text that is no decimal number and for a value the conversion reports as an error,
// so 0 alone does not reveal a failed read. JsonBinary::ValueTag copes by comparing the text
// written back.
template <typename T>
T ReadDecimal(std::string_view text) {
    thread_local std::string buffer;
    if (!NormaliseDecimal(text, buffer)) return 0;
    T value = 0;
    auto [ptr, ec] = CharConv::FromFixed(buffer.data(), buffer.data() + buffer.size(), value);
    if (ec != std::errc() || ptr != buffer.data() + buffer.size()) return 0;
    return value;
}

// The shortest digits that read back to the value, laid out without an exponent:
// 1e20f -> "100000000000000000000", 2.5e-7 -> "0.00000025".
template <typename T>
std::string WriteShortestFixed(T value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    char buf[64];
    auto [end, ec] = CharConv::ToScientific(buf, buf + sizeof buf, value);
    if (ec != std::errc()) return "0";
    std::string out;
    // Splits the scientific form into sign, bare digits and exponent: 2.5e-07 gives digits "25"
    // and exponent -7.
    const char* p = buf;
    if (*p == '-') out.push_back(*p++);
    std::string digits;
    for (; p < end && *p != 'e'; ++p)
        if (*p != '.') digits.push_back(*p);
    int exponent = 0;
    // from_chars takes '-' but not '+', so a plus sign after the 'e' is stepped over.
    if (p < end) std::from_chars(p + 1 + (p[1] == '+'), end, exponent);
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    // Places the point among the digits in one of three ways. For 2.5e-07, point is -6 and six
    // zeros go between "0." and "25". For 1500, digits "15" with point 4 get two zeros appended.
    // For 12.5, digits "125" with point 2 are split after the second.
    const int point = exponent + 1;  // digits before the decimal point
    const int n = static_cast<int>(digits.size());
    if (point <= 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-point), '0');
        out += digits;
    } else if (point >= n) {
        out += digits;
        out.append(static_cast<std::size_t>(point - n), '0');
    } else {
        out.append(digits, 0, static_cast<std::size_t>(point));
        out.push_back('.');
        out.append(digits, static_cast<std::size_t>(point));
    }
    return out;
}

}  // namespace

// Stricter than the decimal readers: grouping commas and a point give 0, as do empty text, a lone
// sign and values outside int.
int ToInt(std::string_view text) {
    std::string_view t = Trim(text);
    bool negative = false;
    std::size_t i = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
        negative = t[i] == '-';
        ++i;
    }
    if (i == t.size()) return 0;
    std::int64_t v = 0;
    for (; i < t.size(); ++i) {
        if (!IsDigit(t[i])) return 0;
        v = v * 10 + (t[i] - '0');
        // Stops the loop long before v could overflow 64 bits: v is at most 2^32 when it is
        // multiplied by 10 again.
        if (v > std::int64_t{1} << 32) return 0;  // far outside the range already
    }
    // Negated before the range test, so "-2147483648" is accepted although "2147483648" is not.
    if (negative) v = -v;
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return 0;
    return static_cast<int>(v);
}

float ToFloat(std::string_view text) { return ReadDecimal<float>(text); }
double ToDouble(std::string_view text) { return ReadDecimal<double>(text); }

// Compares without regard to ASCII case and without trimming. Text other than "true" and "false"
// counts as true when it is not empty, so "0" and " false" give true.
bool ToBool(std::string_view text) {
    auto equalsNoCase = [&](std::string_view word) {
        if (text.size() != word.size()) return false;
        for (std::size_t i = 0; i < word.size(); ++i) {
            char c = text[i];
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            if (c != word[i]) return false;
        }
        return true;
    };
    if (equalsNoCase("true")) return true;
    if (equalsNoCase("false")) return false;
    return !text.empty();
}

std::string FromInt(std::int64_t value) {
    char buf[24];
    auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, ptr);
}
std::string FromBool(bool value) { return value ? "true" : "false"; }
std::string FromFloat(float value) { return WriteShortestFixed(value); }
std::string FromDouble(double value) { return WriteShortestFixed(value); }

}  // namespace JsonText

// ---------------------------------------------------------------------------------------------
// Construction, copy, destruction
// ---------------------------------------------------------------------------------------------
JsonNode::JsonNode(const char* text) : kind_(Kind::String), text_(text ? text : "") {}
JsonNode::JsonNode(std::string text) : kind_(Kind::String), text_(std::move(text)) {}
JsonNode::JsonNode(std::string_view text) : kind_(Kind::String), text_(text) {}
JsonNode::JsonNode(bool value) : kind_(Kind::Bool), text_(JsonText::FromBool(value)) {}
// Uses the float's own shortest digits: 0.1f is stored as "0.1", whereas widening it to double
// first would give "0.10000000149011612".
JsonNode::JsonNode(float value) : kind_(Kind::Number), text_(JsonText::FromFloat(value)) {}
JsonNode::JsonNode(double value) : kind_(Kind::Number), text_(JsonText::FromDouble(value)) {}

JsonNode JsonNode::Object() { return JsonNode(Kind::Object, {}); }
JsonNode JsonNode::Array() { return JsonNode(Kind::Array, {}); }
JsonNode JsonNode::Null() { return JsonNode(Kind::Null, {}); }

// One shared, immutable node stands for missing lookups, which lets callers chain reads without
// testing for null.
const JsonNode& JsonNode::None() {
    static const JsonNode none;
    return none;
}

JsonNode::JsonNode(const JsonNode& other) : kind_(other.kind_), text_(other.text_), key_(other.key_) {
    // Iterative deep copy: (source, destination) pairs still to fill in.
    std::vector<std::pair<const JsonNode*, JsonNode*>> work;
    if (!other.children_.empty()) work.emplace_back(&other, this);
    while (!work.empty()) {
        auto [src, dst] = work.back();
        work.pop_back();
        dst->children_.reserve(src->children_.size());
        for (const auto& c : src->children_) {
            auto n = std::unique_ptr<JsonNode>(new JsonNode(c->kind_, c->text_));
            n->key_ = c->key_;
            // The raw pointer stays good after n is moved into the child list, because ownership
            // moves and the node does not.
            if (!c->children_.empty()) work.emplace_back(c.get(), n.get());
            dst->children_.push_back(std::move(n));
        }
        // Built anew instead of copied, since an index refers to the names held by its own nodes.
        // It has to follow the loop, when the child list is complete.
        if (src->index_) dst->RebuildIndex();
    }
}

// Takes children and index together; positions and names in the index stay right because the child
// nodes themselves do not move. The new node starts without a name, which the caller sets if it
// becomes a member.
JsonNode::JsonNode(JsonNode&& other) noexcept
    : kind_(other.kind_),
      text_(std::move(other.text_)),
      children_(std::move(other.children_)),
      index_(std::move(other.index_)) {
    // The source keeps its name: its parent's index refers to it.
    other.kind_ = Kind::None;
    other.text_.clear();
    other.children_.clear();
}

JsonNode& JsonNode::operator=(const JsonNode& other) {
    // The copy is finished before this node changes, so a failed allocation leaves the target as
    // it was, and assigning a node from its own subtree works.
    if (this != &other) TakeContent(JsonNode(other));
    return *this;
}

JsonNode& JsonNode::operator=(JsonNode&& other) noexcept {
    if (this != &other) TakeContent(std::move(other));
    return *this;
}

JsonNode::~JsonNode() { ReleaseChildren(); }

// Replaces kind, text, children and index but not key_, so a member can be overwritten without
// upsetting its parent's index.
void JsonNode::TakeContent(JsonNode&& other) noexcept {
    // Take the new content before releasing the old: other may live inside the old subtree.
    auto oldChildren = std::move(children_);
    auto oldIndex = std::move(index_);
    kind_ = other.kind_;
    text_ = std::move(other.text_);
    children_ = std::move(other.children_);
    index_ = std::move(other.index_);
    other.kind_ = Kind::None;
    other.text_.clear();
    other.children_.clear();
    oldIndex.reset();
    JsonNode holder;
    holder.children_ = std::move(oldChildren);
    // holder's destructor releases the old subtree iteratively
}

void JsonNode::ReleaseChildren() noexcept {
    // Ends the recursion between destructors: a node whose children were taken away returns here
    // at once.
    if (children_.empty()) return;
    index_.reset();
    // Move every node that has children onto an explicit stack, so that no destructor recurses.
    std::vector<std::unique_ptr<JsonNode>> stack;
    // Leaves stay behind and are destroyed by the clear below; a node with children is moved out,
    // leaving a null pointer in its place.
    for (auto& c : children_)
        if (!c->children_.empty()) stack.push_back(std::move(c));
    children_.clear();
    while (!stack.empty()) {
        std::unique_ptr<JsonNode> n = std::move(stack.back());
        stack.pop_back();
        n->index_.reset();
        for (auto& c : n->children_)
            if (!c->children_.empty()) stack.push_back(std::move(c));
        n->children_.clear();
    }
}

void JsonNode::RebuildIndex() {
    // Small objects do without an index and Find scans them. This also drops the index when
    // removals bring the count below the threshold.
    if (kind_ != Kind::Object || children_.size() < kIndexThreshold) {
        index_.reset();
        return;
    }
    if (!index_) index_ = std::make_unique<Index>();
    index_->clear();
    index_->reserve(children_.size());
    for (std::size_t i = 0; i < children_.size(); ++i)
        index_->emplace(children_[i]->key_, static_cast<std::uint32_t>(i));
}

// For an object, key_ must be set on the child before the call, since the index is filled from it,
// and the caller has to make sure that the name is new. The returned pointer outlives later growth
// of the list, which moves the owning pointers and not the nodes.
JsonNode* JsonNode::AppendChild(std::unique_ptr<JsonNode> child) {
    JsonNode* raw = child.get();
    children_.push_back(std::move(child));
    if (kind_ == Kind::Object) {
        if (index_)
            index_->emplace(raw->key_, static_cast<std::uint32_t>(children_.size() - 1));
        else if (children_.size() >= kIndexThreshold)
            RebuildIndex();
    }
    return raw;
}

// Returns an emptied node for the caller to fill, with its kind None until then. An existing
// member keeps its place in the order and its index entry; its old subtree is released.
JsonNode& JsonNode::MemberForWrite(std::string_view key) {
    if (JsonNode* existing = Find(key)) {
        existing->ReleaseChildren();
        existing->text_.clear();
        existing->kind_ = Kind::None;
        return *existing;
    }
    auto n = std::make_unique<JsonNode>();
    n->key_ = key;
    return *AppendChild(std::move(n));
}

// ---------------------------------------------------------------------------------------------
// Lookup and writing
// ---------------------------------------------------------------------------------------------
const JsonNode* JsonNode::Find(std::string_view key) const {
    if (kind_ != Kind::Object) return nullptr;
    if (index_) {
        auto it = index_->find(key);
        return it == index_->end() ? nullptr : children_[it->second].get();
    }
    for (const auto& c : children_)
        if (c->key_ == key) return c.get();
    return nullptr;
}

JsonNode* JsonNode::Find(std::string_view key) { return const_cast<JsonNode*>(std::as_const(*this).Find(key)); }

const JsonNode& JsonNode::operator[](std::string_view key) const {
    // A missing name, or a node that is no object, gives None, so a["x"]["y"] can be read without
    // a check at each level.
    const JsonNode* n = Find(key);
    return n ? *n : None();
}

const JsonNode& JsonNode::operator[](std::size_t index) const {
    return index < children_.size() ? *children_[index] : None();
}

// Making a slot creates nothing in the tree; a change comes when the slot is assigned to. The slot
// stores a pointer to this node, which must therefore outlive it.
JsonNode::Slot JsonNode::operator[](std::string_view key) { return Slot(this, Slot::Step{std::string(key), 0, false}); }
JsonNode::Slot JsonNode::operator[](std::size_t index) { return Slot(this, Slot::Step{{}, index, true}); }

std::vector<std::string> JsonNode::Keys() const {
    std::vector<std::string> keys;
    if (kind_ != Kind::Object) return keys;
    keys.reserve(children_.size());
    for (const auto& c : children_) keys.push_back(c->key_);
    return keys;
}

JsonNode* JsonNode::Set(std::string_view key, JsonNode value) {
    // An unset or null node turns into an object on its first member; a scalar or array is refused
    // with nullptr and keeps its content.
    if (kind_ == Kind::None || kind_ == Kind::Null) {
        kind_ = Kind::Object;
        text_.clear();
    }
    if (kind_ != Kind::Object) return nullptr;
    // None means absent to the readers, so a stored member becomes Null to stay distinguishable
    // from a missing one.
    if (value.IsNone()) value.kind_ = Kind::Null;
    if (JsonNode* existing = Find(key)) {
        existing->TakeContent(std::move(value));
        return existing;
    }
    auto n = std::make_unique<JsonNode>(std::move(value));
    n->key_ = key;
    return AppendChild(std::move(n));
}

JsonNode* JsonNode::Append(JsonNode value) {
    if (kind_ == Kind::None || kind_ == Kind::Null) {
        kind_ = Kind::Array;
        text_.clear();
    }
    if (kind_ != Kind::Array) return nullptr;
    if (value.IsNone()) value.kind_ = Kind::Null;
    return AppendChild(std::make_unique<JsonNode>(std::move(value)));
}

bool JsonNode::Remove(std::string_view key) {
    const JsonNode* n = Find(key);
    if (!n) return false;
    for (std::size_t i = 0; i < children_.size(); ++i)
        if (children_[i].get() == n) return RemoveAt(i);
    return false;
}

bool JsonNode::RemoveAt(std::size_t index) {
    if (index >= children_.size()) return false;
    // Holds the node until the function returns, so its name still exists while the old index is
    // replaced. Positions after the gap have shifted by one, hence the rebuild.
    std::unique_ptr<JsonNode> removed = std::move(children_[index]);
    children_.erase(children_.begin() + static_cast<std::ptrdiff_t>(index));
    if (index_) RebuildIndex();
    return true;  // removed is destroyed here (iteratively)
}

// ---------------------------------------------------------------------------------------------
// Slot
// ---------------------------------------------------------------------------------------------
const JsonNode& JsonNode::Slot::Get() const {
    const JsonNode* node = owner_;
    for (const Step& s : path_) {
        node = s.isIndex ? &(*node)[s.index] : &(*node)[std::string_view(s.key)];
        if (node->IsNone()) break;
    }
    return *node;
}

JsonNode* JsonNode::Slot::Find() const {
    JsonNode* node = owner_;
    for (const Step& s : path_) {
        if (s.isIndex)
            node = s.index < node->children_.size() ? node->children_[s.index].get() : nullptr;
        else
            node = node->Find(s.key);
        if (!node) return nullptr;
    }
    return node;
}

JsonNode::Slot JsonNode::Slot::operator[](std::string_view key) const {
    Slot s = *this;
    s.path_.push_back(Step{std::string(key), 0, false});
    return s;
}

JsonNode::Slot JsonNode::Slot::operator[](std::size_t index) const {
    Slot s = *this;
    s.path_.push_back(Step{{}, index, true});
    return s;
}

JsonNode::Slot& JsonNode::Slot::operator=(JsonNode value) {
    if (value.IsNone()) value.kind_ = Kind::Null;
    JsonNode* node = owner_;
    // Walk to the parent of the last step, creating objects on the way.
    for (std::size_t i = 0; i + 1 < path_.size() && node; ++i) {
        const Step& s = path_[i];
        if (s.isIndex) {
            // An index inside the list picks that child, in an array or an object. One at or past
            // the end appends: index 5 on an array of three lands at position 3. Append gives
            // nullptr for a node that cannot take elements, which ends the walk.
            if ((node->IsArray() || node->IsObject()) && s.index < node->children_.size())
                node = node->children_[s.index].get();
            else
                node = node->Append(JsonNode::Object());
        } else {
            JsonNode* next = node->Find(s.key);
            node = next ? next : node->Set(s.key, JsonNode::Object());
        }
    }
    if (!node) return *this;  // the write does not fit the tree: ignored
    const Step& last = path_.back();
    if (!last.isIndex) {
        node->Set(last.key, std::move(value));
    } else if ((node->IsArray() || node->IsObject()) && last.index < node->children_.size()) {
        node->children_[last.index]->TakeContent(std::move(value));
    } else {
        node->Append(std::move(value));
    }
    return *this;
}

// ---------------------------------------------------------------------------------------------
// Parsing (nlohmann SAX)
// ---------------------------------------------------------------------------------------------
struct JsonSaxBuilder {
    using Kind = JsonNode::Kind;
    JsonNode root;
    std::vector<JsonNode*> stack;  // open containers
    // One name is enough: the value event that follows a key uses it in NewNode before a nested
    // object can report its own.
    std::string pendingKey;        // the pending member name of the innermost object
    std::string error;
    std::size_t errorOffset = 0;

    // Places the value of the current event: as the root, as the member named by pendingKey, or as
    // the next array element. A repeated name empties the earlier member and reuses it, so the
    // later value wins in the first position.
    JsonNode& NewNode(Kind kind) {
        JsonNode* node;
        if (stack.empty()) {
            node = &root;
        } else {
            JsonNode* parent = stack.back();
            if (parent->kind_ == Kind::Object)
                node = &parent->MemberForWrite(pendingKey);
            else
                node = parent->AppendChild(std::make_unique<JsonNode>());
        }
        node->kind_ = kind;
        return *node;
    }

    bool null() {
        NewNode(Kind::Null);
        return true;
    }
    bool boolean(bool v) {
        NewNode(Kind::Bool).text_ = v ? "true" : "false";
        return true;
    }
    // nlohmann reports only numbers with a '-' as signed integers, so 0 here was written "-0".
    bool number_integer(std::int64_t v) {
        NewNode(Kind::Number).text_ = v == 0 ? std::string("-0") : JsonText::FromInt(v);
        return true;
    }
    bool number_unsigned(std::uint64_t v) {
        char buf[24];
        auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, v);
        NewNode(Kind::Number).text_.assign(buf, ptr);
        return true;
    }
    // Reals, and integers beyond 64 bits: s is the number's own text, except that nlohmann writes
    // the C locale's decimal point for '.'; put '.' back.
    bool number_float(double, const std::string& s) {
        // The text is kept instead of the double, so "1.50" and "1e5" survive as written and long
        // fractions lose no digits.
        std::string& t = NewNode(Kind::Number).text_;
        t = s;
        for (char& c : t)
            if (!((c >= '0' && c <= '9') || c == '-' || c == '+' || c == 'e' || c == 'E')) c = '.';
        return true;
    }
    bool string(std::string& s) {
        NewNode(Kind::String).text_ = std::move(s);
        return true;
    }
    bool binary(nlohmann::json::binary_t&) {
        NewNode(Kind::String);
        return true;
    }
    bool start_object(std::size_t) {
        JsonNode& n = NewNode(Kind::Object);
        stack.push_back(&n);
        return true;
    }
    bool key(std::string& k) {
        pendingKey = std::move(k);
        return true;
    }
    bool end_object() {
        stack.pop_back();
        return true;
    }
    bool start_array(std::size_t) {
        JsonNode& n = NewNode(Kind::Array);
        stack.push_back(&n);
        return true;
    }
    bool end_array() {
        stack.pop_back();
        return true;
    }
    // nlohmann's position counts the characters read, the offending one (or the end) included.
    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& ex) {
        // Turns the count into a zero-based offset: an error on the first character has position 1
        // and offset 0.
        SetError(position > 0 ? position - 1 : 0, ex.what());
        return false;
    }

    // "[json.exception.parse_error.101] parse error at line 1, column 2: syntax error ..." becomes
    // "JSON parse error at byte 1 (line 1, column 2): syntax error ...".
    void SetError(std::size_t offset, std::string_view what) {
        errorOffset = offset;
        if (!what.empty() && what.front() == '[') {
            auto close = what.find("] ");
            if (close != std::string_view::npos) what.remove_prefix(close + 2);
        }
        std::string where;
        constexpr std::string_view at = "parse error at ";
        // Moves the line and column into where and leaves just the reason in what. The form
        // without a position is stripped of its 13-character prefix below.
        if (what.substr(0, at.size()) == at) {
            auto colon = what.find(": ");
            if (colon != std::string_view::npos) {
                where = " (" + std::string(what.substr(at.size(), colon - at.size())) + ")";
                what.remove_prefix(colon + 2);
            }
        } else if (what.substr(0, 13) == "parse error: ") {
            what.remove_prefix(13);
        }
        error = "JSON parse error at byte " + std::to_string(offset) + where + ": " + std::string(what);
    }
};

JsonParseResult JsonNode::Parse(std::string_view text) {
    JsonParseResult result;
    JsonSaxBuilder builder;
    // nlohmann takes a NUL byte for the end of the input; JSON allows none anywhere.
    if (auto nul = text.find('\0'); nul != std::string_view::npos) {
        builder.SetError(nul, "parse error: unexpected NUL byte");
        result.error = std::move(builder.error);
        result.errorOffset = nul;
        return result;
    }
    bool ok = false;
    try {
        // The true asks for the whole text to be consumed, so characters after the value are an
        // error; the false makes comments an error too.
        ok = nlohmann::json::sax_parse(text, &builder, nlohmann::json::input_format_t::json, true, false);
    } catch (const std::exception& e) {
        if (builder.error.empty()) builder.SetError(0, e.what());
        ok = false;
    }
    if (!ok) {
        if (builder.error.empty()) builder.SetError(0, "parse error: invalid JSON");
        result.error = std::move(builder.error);
        result.errorOffset = builder.errorOffset;
        return result;  // builder's partial tree is released iteratively
    }
    result.node = std::move(builder.root);
    return result;
}

// ---------------------------------------------------------------------------------------------
// Writing JSON text
// ---------------------------------------------------------------------------------------------
namespace {

// Tests the JSON number grammar over the whole text: "-0.5e+3" passes, while "+1", ".5" and "1."
// are refused.
bool IsJsonNumber(std::string_view t) {
    std::size_t i = 0, n = t.size();
    auto digit = [&](std::size_t k) { return k < n && t[k] >= '0' && t[k] <= '9'; };
    if (i < n && t[i] == '-') ++i;
    if (!digit(i)) return false;
    // A leading zero has to stand alone: in "007" the scan stops after the first 0 and the length
    // test at the end fails.
    if (t[i] == '0') {
        ++i;
    } else {
        while (digit(i)) ++i;
    }
    if (i < n && t[i] == '.') {
        ++i;
        if (!digit(i)) return false;
        while (digit(i)) ++i;
    }
    if (i < n && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < n && (t[i] == '+' || t[i] == '-')) ++i;
        if (!digit(i)) return false;
        while (digit(i)) ++i;
    }
    return i == n;
}

void WriteString(std::string& out, std::string_view s) {
    static const char* hex = "0123456789abcdef";
    out.push_back('"');
    for (char ch : s) {
        // As an unsigned value, a UTF-8 byte of 0x80 or more is not below 0x20 and passes through
        // unchanged; a signed char would be negative and be escaped.
        auto c = static_cast<unsigned char>(ch);
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20) {
                    out += "\\u00";
                    out.push_back(hex[c >> 4]);
                    out.push_back(hex[c & 15]);
                } else {
                    out.push_back(ch);
                }
        }
    }
    out.push_back('"');
}

}  // namespace

std::string JsonNode::ToJson(bool pretty) const {
    std::string out;
    auto writeScalar = [&](const JsonNode& n) {
        switch (n.kind_) {
            case Kind::String:
                WriteString(out, n.text_);
                break;
            case Kind::Number:
                // A Number can hold text that JSON has no number for, such as the "NaN" that
                // FromDouble writes; it goes out in quotes so that the result stays parsable.
                if (IsJsonNumber(n.text_))
                    out += n.text_;
                else
                    WriteString(out, n.text_);
                break;
            case Kind::Bool:
                out += n.text_ == "true" ? "true" : "false";
                break;
            default:
                out += "null";
                break;
        }
    };
    auto newline = [&](std::size_t depth) {
        if (!pretty) return;
        out.push_back('\n');
        out.append(depth * 2, ' ');
    };
    auto open = [&](const JsonNode& n) { out.push_back(n.kind_ == Kind::Object ? '{' : '['); };
    auto close = [&](const JsonNode& n) { out.push_back(n.kind_ == Kind::Object ? '}' : ']'); };
    auto isContainer = [](const JsonNode& n) { return n.kind_ == Kind::Object || n.kind_ == Kind::Array; };

    if (!isContainer(*this)) {
        writeScalar(*this);
        return out;
    }
    struct Frame {
        const JsonNode* node;
        std::size_t next;
    };
    std::vector<Frame> stack;
    open(*this);
    if (children_.empty()) {
        close(*this);
        return out;
    }
    stack.push_back({this, 0});
    while (!stack.empty()) {
        Frame& f = stack.back();
        // Refers to the tree and not to the frame, so it is still valid for close after the frame
        // is popped.
        const JsonNode& node = *f.node;
        if (f.next == node.children_.size()) {
            stack.pop_back();
            // After the pop the stack size is the depth of the container itself, so its bracket
            // lines up with the line that opened it. Before the pop it is the depth of the
            // children, as used below.
            newline(stack.size());
            close(node);
            continue;
        }
        if (f.next > 0) out.push_back(',');
        newline(stack.size());
        const JsonNode& child = *node.children_[f.next++];
        if (node.kind_ == Kind::Object) {
            WriteString(out, child.key_);
            out += pretty ? ": " : ":";
        }
        if (!isContainer(child)) {
            writeScalar(child);
        } else {
            open(child);
            if (child.children_.empty())
                close(child);
            else
                stack.push_back({&child, 0});  // f is not used after this
        }
    }
    return out;
}

}  // namespace Quorvane::Engine
