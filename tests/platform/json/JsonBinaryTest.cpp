// The binary tree encoding: the worked example, tag choice, round trips and the
// failures of untrusted bytes.
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/json/JsonBinary.h"
#include "platform/json/JsonNode.h"

using Quorvane::Engine::JsonBinary;
using Quorvane::Engine::JsonNode;
using Bytes = std::vector<std::uint8_t>;
using Tag = JsonBinary::Tag;

namespace {

// Same structure and texts (kinds may differ: "5" as text comes back as a number).
void ExpectSameTree(const JsonNode& a, const JsonNode& b) {
    // A list of pairs still to compare replaces recursion, so the depth of a tree doesn't use up
    // the call stack. It holds pointers into both trees, which must stay unchanged meanwhile. The
    // ASSERT macros leave this function at the first difference, but not the test that called it.
    std::vector<std::pair<const JsonNode*, const JsonNode*>> work{{&a, &b}};
    while (!work.empty()) {
        auto [x, y] = work.back();
        work.pop_back();
        ASSERT_EQ(x->IsObject(), y->IsObject());
        ASSERT_EQ(x->IsArray(), y->IsArray());
        ASSERT_EQ(x->Text(), y->Text());
        // Must come before the loop, which indexes y with x's count.
        ASSERT_EQ(x->Count(), y->Count());
        for (std::size_t i = 0; i < x->Count(); ++i) {
            // Children are paired by position, so the order of an object's members counts as well
            // as their keys.
            ASSERT_EQ((*x)[i].Key(), (*y)[i].Key());
            work.emplace_back(&(*x)[i], &(*y)[i]);
        }
    }
}

// Least significant byte first, each cast keeping the low eight bits: 1200 is 0x4B0 and becomes B0
// 04 00 00.
Bytes U32(std::uint32_t v) {
    return {Bytes::value_type(v), Bytes::value_type(v >> 8), Bytes::value_type(v >> 16), Bytes::value_type(v >> 24)};
}
// Lets the tests write an encoding as a sum of its parts. The braces in Bytes{2} matter: that is
// one byte of value 2, while Bytes(2) would be two zero bytes.
Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
// The length comes first, in groups of seven bits whose top bit says that another byte follows.
// Below 128 it is a single byte, so "demo" becomes 04 and its four letters.
Bytes Str(const std::string& s) {  // a string of fewer than 128 bytes
    Bytes b;
    b.push_back(Bytes::value_type(s.size()));
    for (char c : s) b.push_back(static_cast<std::uint8_t>(c));
    return b;
}

}  // namespace

TEST(JsonBinaryTest, AStoreWithOnlyMuteFalseIsTwelveBytes) {
    // Byte by byte: tag 2 for an object, the count 1 in four bytes, the key's length 4, the
    // letters of "mute", tag 6 for a bool, and 0 for false.
    const Bytes expected = {0x02, 0x01, 0x00, 0x00, 0x00, 0x04, 0x6D, 0x75, 0x74, 0x65, 0x06, 0x00};
    JsonNode store = JsonNode::Object();
    store["mute"] = false;
    EXPECT_EQ(JsonBinary::Encode(store), expected);
    // The same from text, where "false" was a JSON boolean or a string.
    EXPECT_EQ(JsonBinary::Encode(JsonNode::Parse(R"({"mute":false})").node), expected);
    EXPECT_EQ(JsonBinary::Encode(JsonNode::Parse(R"({"mute":"false"})").node), expected);

    auto r = JsonBinary::Decode(expected);
    ASSERT_TRUE(r.ok()) << r.message;
    EXPECT_EQ(r.bytesRead, 12u);
    ASSERT_TRUE(r.node.IsObject());
    EXPECT_EQ(r.node.Keys(), std::vector<std::string>{"mute"});
    EXPECT_EQ(r.node["mute"].Text(), "false");
    EXPECT_FALSE(r.node["mute"].AsBool());
}

TEST(JsonBinaryTest, StoreFilesOfEveryKeyRoundTrip) {
    // AddScore(25) on an empty store: "score" with tag 4 and value 25.
    JsonNode store = JsonNode::Object();
    store["score"] = 25;
    EXPECT_EQ(JsonBinary::Encode(store), Bytes{2} + U32(1) + Str("score") + Bytes{4} + U32(25));
    // All four keys: 42 bytes.
    JsonNode full = JsonNode::Object();
    full["demo"] = true;
    full["rounds"] = 3;
    full["score"] = 1200;
    full["mute"] = false;
    Bytes bytes = JsonBinary::Encode(full);
    // The object's tag and count take 5 bytes, "demo" 5 + 2, "rounds" 7 + 5, "score" 6 + 5 and
    // "mute" 5 + 2, which makes 42.
    EXPECT_EQ(bytes.size(), 42u);
    const Bytes expected = Bytes{2} + U32(4) + Str("demo") + Bytes{6, 1} + Str("rounds") + Bytes{4} + U32(3) +
                           Str("score") + Bytes{4} + U32(1200) + Str("mute") + Bytes{6, 0};
    EXPECT_EQ(bytes, expected);
    auto r = JsonBinary::Decode(bytes);
    ASSERT_TRUE(r.ok());
    // The members keep the order in which they were set, and the values come back as bools and
    // numbers, hence no quotes around them.
    EXPECT_EQ(r.node.ToJson(), R"({"demo":true,"rounds":3,"score":1200,"mute":false})");
}

// The tag depends on the text of a value: a number or bool tag is used only if decoding it gives
// back exactly the same characters, and anything else is kept as text.
TEST(JsonBinaryTest, ValueTagChoice) {
    struct Case {
        const char* text;
        Tag tag;
    };
    // "-0" can't be an integer, which would come back as "0", but a float keeps the sign. "1.50"
    // would return as "1.5" and "1e5" without its exponent, so both stay texts. "3.14159265358979"
    // has more digits than a float keeps and needs a double. Only the lower-case "true" and
    // "false" are bools.
    const Case cases[] = {
        {"7", Tag::IntValue},
        {"0", Tag::IntValue},
        {"-5", Tag::IntValue},
        {"2147483647", Tag::IntValue},
        {"-2147483648", Tag::IntValue},
        {"007", Tag::Value},  // the integer round trip gives "7"
        {"+5", Tag::Value},
        {" 5", Tag::Value},
        {"5 ", Tag::Value},
        {"3000000000", Tag::FloatValue},   // beyond int32: the float's shortest digits are "3e9"
        {"2147483648", Tag::DoubleValue},  // the float's shortest digits "2.1474836e9" differ
        {"1.5", Tag::FloatValue},
        {"0.1", Tag::FloatValue},
        {"-0.25", Tag::FloatValue},
        {"-0", Tag::FloatValue},
        {"1.50", Tag::Value},
        {"3.14159265358979", Tag::DoubleValue},
        {"0.30000000000000004", Tag::DoubleValue},
        {"1e5", Tag::Value},
        {"1,000", Tag::Value},
        {"true", Tag::BoolValue},
        {"false", Tag::BoolValue},
        {"True", Tag::Value},
        {"FALSE", Tag::Value},
        {"", Tag::Value},
        {"apple", Tag::Value},
        {"NaN", Tag::Value},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(JsonBinary::ValueTag(c.text), c.tag);
        // Through a whole tree: the tag byte after the root's header and key.
        JsonNode t = JsonNode::Object();
        // Assigned as a string even where it looks like a number, which shows that the text and
        // not the node's kind selects the tag.
        t["k"] = std::string(c.text);
        Bytes b = JsonBinary::Encode(t);
        // Index 7 follows the root's tag (1), the count (4), the key's length (1) and "k" (1). The
        // ASSERT stops the test before b[7] could read past the end.
        ASSERT_GT(b.size(), 7u);
        EXPECT_EQ(b[7], static_cast<std::uint8_t>(c.tag));
        // Every value's text survives encoding and decoding.
        auto r = JsonBinary::Decode(b);
        ASSERT_TRUE(r.ok()) << r.message;
        EXPECT_EQ(r.node["k"].Text(), c.text);
    }
}

TEST(JsonBinaryTest, RoundTripsTrees) {
    // The roots include a bare string and a bare number, as a tree needn't start with a container,
    // and the last text has both an empty key and an empty value.
    const char* texts[] = {
        R"({"a":1,"b":[1,2.5,"x",true,false,{"c":null}],"d":{},"e":[],"f":"\u00e9t\u00e9","g":-0.001,"h":"1e5"})",
        R"([1,[2,[3,[4]]]])",
        R"("just text")",
        R"(12)",
        R"({"":""})",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        auto parsed = JsonNode::Parse(text);
        ASSERT_TRUE(parsed.ok());
        Bytes bytes = JsonBinary::Encode(parsed.node);
        auto r = JsonBinary::Decode(bytes);
        ASSERT_TRUE(r.ok()) << r.message;
        EXPECT_EQ(r.bytesRead, bytes.size());
        // Null has no tag: it is written as an empty text.
        JsonNode expected = parsed.node;
        // Only the first text has a "b", and its element 5 is the object holding the null.
        if (expected.IsObject() && expected.Has("b")) expected["b"][5]["c"] = "";
        ExpectSameTree(r.node, expected);
        // Encoding the decoded tree must give the same bytes again, even where the null has turned
        // into an empty text.
        EXPECT_EQ(JsonBinary::Encode(r.node), bytes);
    }
    // A long string takes a multi-byte length.
    JsonNode t = JsonNode::Object();
    t["long"] = std::string(300, 'x');
    Bytes b = JsonBinary::Encode(t);
    EXPECT_EQ(b[10], 3);  // tag 3 after header(5) + key(5)
    // 300 is 0x12C: its low seven bits, 0x2C, with the top bit set give 0xAC, and the remaining
    // 300 >> 7 = 2 gives the second byte.
    EXPECT_EQ(b[11], 0xAC);
    EXPECT_EQ(b[12], 0x02);
    auto r = JsonBinary::Decode(b);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.node["long"].Text(), std::string(300, 'x'));
}

TEST(JsonBinaryTest, DecodesEveryValueTag) {
    // The bits are copied into an integer and split by shifts, so the result is little-endian
    // whatever the byte order of the machine.
    auto f32 = [](float f) {
        std::uint32_t u;
        std::memcpy(&u, &f, 4);
        return U32(u);
    };
    auto f64 = [](double d) {
        std::uint64_t u;
        std::memcpy(&u, &d, 8);
        // The low half goes first, which makes all eight bytes little-endian.
        return U32(std::uint32_t(u)) + U32(std::uint32_t(u >> 32));
    };
    struct Case {
        Bytes bytes;
        const char* text;
        JsonNode::Kind kind;
    };
    // Each encoding is a single root value, its tag in the first byte. Integers and counts are
    // signed: -42 is stored as D6 FF FF FF. A double's text has no exponent, so -2.5e-7 reads
    // "-0.00000025".
    const Case cases[] = {
        {Bytes{3} + Str("hi"), "hi", JsonNode::Kind::String},
        {Bytes{4} + U32(std::uint32_t(-42)), "-42", JsonNode::Kind::Number},
        {Bytes{5} + f64(0.1), "0.1", JsonNode::Kind::Number},
        {Bytes{5} + f64(-2.5e-7), "-0.00000025", JsonNode::Kind::Number},
        {Bytes{6, 0}, "false", JsonNode::Kind::Bool},
        {Bytes{6, 1}, "true", JsonNode::Kind::Bool},
        {Bytes{6, 0x7F}, "true", JsonNode::Kind::Bool},  // any non-zero byte is true
        {Bytes{7} + f32(1.5f), "1.5", JsonNode::Kind::Number},
        {Bytes{7} + f32(0.1f), "0.1", JsonNode::Kind::Number},
        {Bytes{7} + f32(NAN), "NaN", JsonNode::Kind::Number},
        {Bytes{5} + f64(-INFINITY), "-Infinity", JsonNode::Kind::Number},
        {Bytes{1} + U32(0), "", JsonNode::Kind::Array},
        {Bytes{1} + U32(std::uint32_t(-3)), "", JsonNode::Kind::Array},  // a count below 1: empty
        {Bytes{2} + U32(std::uint32_t(-1)), "", JsonNode::Kind::Object},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto r = JsonBinary::Decode(c.bytes);
        ASSERT_TRUE(r.ok()) << r.message;
        EXPECT_EQ(r.node.Text(), c.text);
        // The kind comes from the tag, not from the text, so NaN and -Infinity are still numbers
        // here.
        EXPECT_EQ(r.node.GetKind(), c.kind);
        EXPECT_EQ(r.node.Count(), 0u);
        EXPECT_EQ(r.bytesRead, c.bytes.size());
    }
    // Non-finite numbers are not JSON numbers: written as texts.
    auto r = JsonBinary::Decode(Bytes{1} + U32(1) + Bytes{7} + f32(NAN));
    EXPECT_EQ(r.node.ToJson(), R"(["NaN"])");
}

TEST(JsonBinaryTest, DuplicateKeysAndTrailingBytes) {
    // Three members, the first and last both named "a", followed by three bytes that belong to
    // nothing.
    Bytes b = Bytes{2} + U32(3) + Str("a") + Bytes{4} + U32(1) + Str("b") + Bytes{4} + U32(2) + Str("a") + Bytes{1} +
              U32(1) + Bytes{6, 1} + Bytes{0xEE, 0xFF, 0x00};
    auto r = JsonBinary::Decode(b);
    ASSERT_TRUE(r.ok()) << r.message;
    // The later "a" replaces the value of the first one but keeps its place, so it still stands
    // before "b".
    EXPECT_EQ(r.node.ToJson(), R"({"a":[true],"b":2})");
    EXPECT_EQ(r.bytesRead, b.size() - 3);  // bytes after the root are ignored
    // From a std::string holding the bytes, as a file reader may give them.
    auto s = JsonBinary::Decode(std::string_view(reinterpret_cast<const char*>(b.data()), b.size()));
    EXPECT_EQ(s.node.ToJson(), r.node.ToJson());
}

// Tags run from 1 to 7, so 0 and 8 are the nearest invalid ones.
TEST(JsonBinaryTest, UnknownTagsFail) {
    struct Case {
        Bytes bytes;
        int tag;
        std::size_t offset;
    };
    // offset is the position of the bad tag byte itself. In the fourth case the header takes 5
    // bytes, "a" with its integer 2 + 5 and the key "b" 2, so the tag 9 is at 14. In the fifth,
    // two array headers of 5 bytes put 42 at 10.
    const Case cases[] = {
        {Bytes{0}, 0, 0},
        {Bytes{8}, 8, 0},
        {Bytes{255, 1, 2}, 255, 0},
        {Bytes{2} + U32(2) + Str("a") + Bytes{4} + U32(1) + Str("b") + Bytes{9}, 9, 14},
        {Bytes{1} + U32(2) + Bytes{1} + U32(1) + Bytes{42}, 42, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        auto r = JsonBinary::Decode(c.bytes);
        EXPECT_FALSE(r.ok());
        EXPECT_FALSE(static_cast<bool>(r));
        EXPECT_EQ(r.error, JsonBinary::Error::UnknownTag);
        EXPECT_EQ(r.unknownTag, c.tag);
        EXPECT_EQ(r.offset, c.offset);
        EXPECT_EQ(r.message, "Error deserializing JSON. Unknown tag: " + std::to_string(c.tag));
        // A failure gives no partly built tree: the members read before the bad tag are dropped.
        EXPECT_TRUE(r.node.IsNone());
    }
}

TEST(JsonBinaryTest, TruncatedDataFails) {
    // The tree uses all seven tags, so the cuts below fall inside every type of value as well as
    // inside keys and counts.
    JsonNode t =
        JsonNode::Parse(R"({"demo":true,"rounds":3,"list":[1.5,"text",0.1,{"k":3.14159265358979}],"score":12})").node;
    Bytes full = JsonBinary::Encode(t);
    ASSERT_TRUE(JsonBinary::Decode(full).ok());
    // Tries each proper prefix, from no bytes to all but the last. None can be complete, because
    // the root's count promises members that are missing.
    for (std::size_t n = 0; n < full.size(); ++n) {
        SCOPED_TRACE(n);
        Bytes part(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(n));
        auto r = JsonBinary::Decode(part);
        EXPECT_FALSE(r.ok());
        // Either error may come up, depending on the cut: a field that stops short is Truncated,
        // while a length or count larger than the bytes left is BadLength.
        EXPECT_TRUE(r.error == JsonBinary::Error::Truncated || r.error == JsonBinary::Error::BadLength) << r.message;
        EXPECT_EQ(r.message.rfind("Error deserializing JSON. ", 0), 0u) << r.message;
        // -1 means that no tag was at fault, since 0 is itself a possible unknown tag.
        EXPECT_EQ(r.unknownTag, -1);
        EXPECT_LE(r.offset, n);
    }
    auto empty = JsonBinary::Decode(Bytes{});
    EXPECT_EQ(empty.error, JsonBinary::Error::Truncated);
    EXPECT_EQ(empty.message, "Error deserializing JSON. Unexpected end of data at byte 0 while reading a tag");
}

TEST(JsonBinaryTest, AbsurdLengthsFail) {
    struct Case {
        const char* what;
        Bytes bytes;
        JsonBinary::Error error;
    };
    // A count or length is held against the bytes that remain: three members can't fit into the
    // four bytes after the object's count. FF FF FF 7F is 2^28 - 1 with one byte left, and 80 80
    // 80 80 08 is 8 << 28, or 2^31. Five groups of seven bits are enough for 32 bits, so a sixth
    // byte is refused. A lone 0x80 announces another byte that isn't there, which is Truncated.
    const Case cases[] = {
        {"huge array count", Bytes{1} + U32(0x7FFFFFFF) + Bytes{6, 1}, JsonBinary::Error::BadLength},
        {"huge object count", Bytes{2} + U32(0x7FFFFFFF) + Str("a") + Bytes{6, 1}, JsonBinary::Error::BadLength},
        {"object count beyond the members", Bytes{2} + U32(3) + Str("a") + Bytes{6, 1}, JsonBinary::Error::BadLength},
        {"string longer than the data", Bytes{3, 0xFF, 0xFF, 0xFF, 0x7F, 'a'}, JsonBinary::Error::BadLength},
        {"string length past the end", Bytes{3, 10, 'a', 'b'}, JsonBinary::Error::BadLength},
        {"six-byte length", Bytes{3, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01}, JsonBinary::Error::BadLength},
        {"length over 2^31", Bytes{3, 0x80, 0x80, 0x80, 0x80, 0x08}, JsonBinary::Error::BadLength},
        {"key longer than the data", Bytes{2} + U32(1) + Bytes{0xFF, 0xFF, 0x03, 6, 1}, JsonBinary::Error::BadLength},
        {"length cut short", Bytes{3, 0x80}, JsonBinary::Error::Truncated},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto r = JsonBinary::Decode(c.bytes);
        EXPECT_FALSE(r.ok());
        EXPECT_EQ(r.error, c.error) << r.message;
        EXPECT_EQ(r.message.rfind("Error deserializing JSON. ", 0), 0u) << r.message;
    }
}

TEST(JsonBinaryTest, RandomBytesNeverCrash) {
    // The fixed seed repeats the same inputs on every run.
    std::mt19937 rng(12345);
    JsonNode t = JsonNode::Parse(R"({"a":[1,2,{"b":"c","d":[true,1.5,0.1]}],"e":"f"})").node;
    Bytes valid = JsonBinary::Encode(t);
    int ok = 0;
    for (int i = 0; i < 20000; ++i) {
        Bytes b;
        // Odd passes change up to three bytes of a valid encoding, which gets errors deep into the
        // tree; even ones use 0 to 63 small random bytes.
        if (i % 2) {
            b = valid;  // mutate a valid encoding
            for (int k = 0; k < 3; ++k) b[rng() % b.size()] = std::uint8_t(rng());
        } else {
            b.resize(rng() % 64);
            for (auto& x : b) x = std::uint8_t(rng() % 10);  // small values: mostly valid tags
        }
        // Either outcome is accepted. What counts is that Decode returns, reads no more than it
        // was given, and explains each failure.
        auto r = JsonBinary::Decode(b);
        if (r.ok()) {
            ++ok;
            EXPECT_LE(r.bytesRead, b.size());
        } else {
            EXPECT_FALSE(r.message.empty());
        }
    }
    // Without at least one success, the bytesRead check above would never have run.
    EXPECT_GT(ok, 0);
}

TEST(JsonBinaryTest, DeepNestingEncodesAndDecodes) {
    // Deep enough that code using a stack frame per level could run out of stack, in encoding and
    // decoding and also when the trees are destroyed.
    constexpr int depth = 100000;
    // Arrays and objects alternately.
    JsonNode root = JsonNode::Array();
    JsonNode* n = &root;
    for (int i = 0; i < depth; ++i) {
        // Append and Set return a pointer to the new child, which becomes the next parent. An
        // array receives an object and an object receives an array under "k", so the two kinds
        // alternate.
        JsonNode* next = n->IsArray() ? n->Append(JsonNode::Object()) : n->Set("k", JsonNode::Array());
        ASSERT_NE(next, nullptr);
        n = next;
    }
    Bytes bytes = JsonBinary::Encode(root);
    auto r = JsonBinary::Decode(bytes);
    ASSERT_TRUE(r.ok()) << r.message;
    EXPECT_EQ(r.bytesRead, bytes.size());
    // Compares the flat bytes instead of walking two trees of this depth.
    EXPECT_EQ(JsonBinary::Encode(r.node), bytes);
    // Deep nesting that ends early fails cleanly.
    bytes.resize(bytes.size() / 2);
    EXPECT_FALSE(JsonBinary::Decode(bytes).ok());
}
