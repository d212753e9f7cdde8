// The JSON tree: readings, member order, duplicates, placeholders, writing, the conformance suite
// and deep nesting.
#include <clocale>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AllocationCount.h"
#include "platform/json/JsonNode.h"

using Quorvane::Engine::JsonNode;
namespace JsonText = Quorvane::Engine::JsonText;

namespace {

// A failed parse is recorded with EXPECT_TRUE rather than ASSERT_TRUE, so the caller goes on with
// a none node and its own checks fail too. The message carries the input and the parser's reason.
JsonNode ParseOk(const std::string& text) {
    auto r = JsonNode::Parse(text);
    EXPECT_TRUE(r.ok()) << text << " -> " << r.error;
    // The node is a member of r, so a plain return would copy it. The move hands the tree over
    // without duplicating its nodes.
    return std::move(r.node);
}

// Binary mode keeps line endings and odd bytes exactly as stored, which the parser cases depend
// on. A file that cannot be opened gives an empty string, not an error; parsing that then fails at
// byte 0.
std::string ReadFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

// ---- readings: one table --------------------------------------------------------------------

struct ReadingCase {
    // Also the expected Text(): readings trim or skip characters only for themselves and leave the
    // stored text alone.
    const char* text;
    // 0 stands for every text that does not read as an int, so a fraction such as "1.5" gives 0
    // and is not cut to 1.
    int asInt;
    double asDouble;  // also the float reading, rounded to float
    bool asBool;
};

// The nodes are built straight from strings, not parsed, so texts that are not legal JSON, such as
// "+5", "007" or ".5", can be covered as well.
TEST(JsonNodeTest, ReadingsOfValueTexts) {
    const ReadingCase cases[] = {
        // text                 int          decimal        bool
        {"0", 0, 0, true},
        {"42", 42, 42, true},
        {" 42 ", 42, 42, true},
        {"\t-17\r\n", -17, -17, true},
        {"+5", 5, 5, true},
        {"-0", 0, -0.0, true},
        {"007", 7, 7, true},
        {"2147483647", 2147483647, 2147483647.0, true},
        {"-2147483648", -2147483647 - 1, -2147483648.0, true},
        {"2147483648", 0, 2147483648.0, true},  // integer overflow reads 0
        {"-2147483649", 0, -2147483649.0, true},
        {"99999999999999999999", 0, 99999999999999999999.0, true},
        {"1.5", 0, 1.5, true},
        {"-1.5", 0, -1.5, true},
        {" 2.25 ", 0, 2.25, true},
        {".5", 0, 0.5, true},
        {"5.", 0, 5, true},
        {"1,000", 0, 1000, true},  // grouping commas: decimal only
        {"1,000,000.25", 0, 1000000.25, true},
        {"1,,0", 0, 10, true},
        {",5", 0, 0, true},     // a comma before any digit
        {"1.0,5", 0, 0, true},  // a comma after the point
        {"1e5", 0, 0, true},    // no exponent
        {"1E5", 0, 0, true},
        {"NaN", 0, 0, true},
        {"Infinity", 0, 0, true},
        {".", 0, 0, true},
        {"-", 0, 0, true},
        {"+", 0, 0, true},
        {"--1", 0, 0, true},
        {"+-1", 0, 0, true},
        {"- 1", 0, 0, true},
        {"1 2", 0, 0, true},
        {"12abc", 0, 0, true},
        {"0x10", 0, 0, true},
        {"1.2.3", 0, 0, true},
        {"abc", 0, 0, true},
        {"", 0, 0, false},  // only empty text is false
        {" ", 0, 0, true},
        {"true", 0, 0, true},
        {"TRUE", 0, 0, true},
        {"True", 0, 0, true},
        {"false", 0, 0, false},
        {"FALSE", 0, 0, false},
        {"fAlSe", 0, 0, false},
        {" false", 0, 0, true},  // not trimmed: other non-empty text
        {"no", 0, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("text \"") + c.text + "\"");
        JsonNode node{std::string(c.text)};
        EXPECT_EQ(node.AsInt(), c.asInt);
        // Compared within a few units in the last place, and 0.0 equals -0.0 here, so the "-0" row
        // checks the value and not the sign.
        EXPECT_DOUBLE_EQ(node.AsDouble(), c.asDouble);
        // Casting the expected double gives the nearest float: 2147483647.0 becomes 2147483648.0f,
        // and the reading has to match that.
        EXPECT_FLOAT_EQ(node.AsFloat(), static_cast<float>(c.asDouble));
        EXPECT_EQ(node.AsBool(), c.asBool);
        EXPECT_EQ(node.Text(), c.text);
    }
}

// Lookups go through a const reference first, because the const operator[] yields nodes whose
// addresses can be kept. The non-const one yields slots, which are checked at the end on the same
// tree.
TEST(JsonNodeTest, MissingMembersReadAsNone) {
    JsonNode tree = ParseOk(R"({"a":{"b":[1,2]},"n":null})");
    const JsonNode& t = tree;
    // The misses differ in kind: an absent name, index 2 of a two-element array, a name asked of
    // an array, a name asked of a number, a chain that goes on after the first miss, and index 7
    // of an object with two members.
    const JsonNode* missing[] = {
        &t["x"], &t["a"]["x"], &t["a"]["b"][2], &t["a"]["b"]["x"], &t["a"]["b"][0]["x"], &t["x"]["y"][3], &t[7]};
    for (const JsonNode* m : missing) {
        EXPECT_TRUE(m->IsNone());
        EXPECT_TRUE(*m == nullptr);
        EXPECT_EQ(m->Text(), "");
        EXPECT_EQ(m->AsInt(), 0);
        EXPECT_EQ(m->AsFloat(), 0.0f);
        EXPECT_EQ(m->AsDouble(), 0.0);
        EXPECT_FALSE(m->AsBool());
        EXPECT_EQ(m->Count(), 0u);
    }
    // A present null is not none; it reads as empty text.
    EXPECT_FALSE(t["n"] == nullptr);
    EXPECT_TRUE(t["n"].IsNull());
    EXPECT_EQ(t["n"].Text(), "");
    EXPECT_FALSE(t["n"].AsBool());
    // Non-const lookups read the same and create nothing.
    EXPECT_TRUE(tree["x"] == nullptr);
    EXPECT_TRUE(tree["x"]["y"].IsNone());
    EXPECT_EQ(tree["a"]["b"][1].AsInt(), 2);
    EXPECT_TRUE(tree["a"]["b"][5] == nullptr);
    // The counts are still those of the parsed text, which shows that none of the slot lookups
    // above left a member or element behind.
    EXPECT_EQ(tree.Count(), 2u);
    EXPECT_EQ(tree["a"].Count(), 1u);
    EXPECT_EQ(tree["a"]["b"].Count(), 2u);
}

// A parser that converted numbers would lose some of these texts: 1.50 would come back as 1.5, and
// the twenty-one digits of "d" fit no 64-bit integer. "k" is the largest unsigned 64-bit value,
// "l" the smallest signed one, and "m" lies one below it.
TEST(JsonNodeTest, NumbersKeepTheirTextAsWritten) {
    JsonNode t = ParseOk(
        R"({"a":1.50,"b":1e5,"c":-0,"d":100000000000000000000,"e":-12,"f":0,"g":true,"h":false,"i":"x","j":-1.0E-2,)"
        R"("k":18446744073709551615,"l":-9223372036854775808,"m":-9223372036854775809})");
    struct Expect {
        const char* key;
        const char* text;
        JsonNode::Kind kind;
    };
    const Expect expected[] = {
        {"a", "1.50", JsonNode::Kind::Number},
        {"b", "1e5", JsonNode::Kind::Number},
        {"c", "-0", JsonNode::Kind::Number},
        {"d", "100000000000000000000", JsonNode::Kind::Number},
        {"e", "-12", JsonNode::Kind::Number},
        {"f", "0", JsonNode::Kind::Number},
        {"g", "true", JsonNode::Kind::Bool},
        {"h", "false", JsonNode::Kind::Bool},
        {"i", "x", JsonNode::Kind::String},
        {"j", "-1.0E-2", JsonNode::Kind::Number},
        {"k", "18446744073709551615", JsonNode::Kind::Number},
        {"l", "-9223372036854775808", JsonNode::Kind::Number},
        {"m", "-9223372036854775809", JsonNode::Kind::Number},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(e.key);
        EXPECT_EQ(t[e.key].Text(), e.text);
        EXPECT_EQ(t[e.key].GetKind(), e.kind);
    }
    EXPECT_FLOAT_EQ(t["a"].AsFloat(), 1.5f);
    // The text "1e5" is a Number to the parser, yet the typed readings accept no exponent. Kind
    // and readability are separate questions.
    EXPECT_EQ(t["b"].AsInt(), 0);  // exponents do not read
    EXPECT_TRUE(t["g"].AsBool());
    EXPECT_FALSE(t["h"].AsBool());
    // Written back as they came.
    EXPECT_EQ(ParseOk("[1.50,1e5,-0,true,null,\"s\"]").ToJson(), "[1.50,1e5,-0,true,null,\"s\"]");
}

TEST(JsonNodeTest, NumbersKeepTheirTextUnderACommaLocale) {
    const char* locales[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "ru_RU.UTF-8"};
    // A null argument only queries the locale. The result is copied because the later setlocale
    // calls may overwrite the buffer it points to.
    std::string old = std::setlocale(LC_NUMERIC, nullptr);
    const char* used = nullptr;
    for (const char* l : locales)
        if (std::setlocale(LC_NUMERIC, l)) {
            used = l;
            break;
        }
    // A setlocale call that fails changes nothing, so there is no locale to restore when the test
    // is skipped here.
    if (!used) GTEST_SKIP() << "no locale with a decimal comma installed";
    // Parsing has to happen while the comma locale is active: a conversion that follows LC_NUMERIC
    // would stop at the point in 1.25.
    JsonNode t = ParseOk(R"({"a":1.25,"b":2.5e3})");
    // The locale belongs to the whole process, so it is put back before the checks and later tests
    // do not inherit it.
    std::setlocale(LC_NUMERIC, old.c_str());
    EXPECT_EQ(t["a"].Text(), "1.25");
    EXPECT_EQ(t["b"].Text(), "2.5e3");
}

// The second "b" replaces the value 1 with an object but stays in front of "a", and the second "a"
// changes from a number to a string in place. Five members in the text therefore leave three in
// the tree.
TEST(JsonNodeTest, DuplicateNamesKeepFirstPositionAndLastValue) {
    JsonNode t = ParseOk(R"({"b":1,"a":2,"b":{"x":3},"c":4,"a":"two"})");
    EXPECT_EQ(t.Keys(), (std::vector<std::string>{"b", "a", "c"}));
    EXPECT_EQ(t["b"]["x"].AsInt(), 3);
    EXPECT_EQ(t["a"].Text(), "two");
    EXPECT_EQ(t.Count(), 3u);

    // The same with an object large enough to be indexed.
    std::string text = "{";
    // Writes k0 to k39, each followed by a comma, so the two repeated names can be appended
    // directly.
    for (int i = 0; i < 40; ++i) text += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
    text += "\"k5\":500,\"k39\":[1]}";
    JsonNode big = ParseOk(text);
    EXPECT_EQ(big.Count(), 40u);
    // A number subscript on an object goes by position, so this shows that k5 kept its sixth place
    // while its value became 500.
    EXPECT_EQ(big[5].Key(), "k5");
    EXPECT_EQ(big["k5"].AsInt(), 500);
    EXPECT_TRUE(big["k39"].IsArray());
    EXPECT_EQ(big.Keys().back(), "k39");
}

// One tree is carried through the whole test, so each expected key list depends on the edits
// before it.
TEST(JsonNodeTest, MembersKeepInsertionOrder) {
    JsonNode t = ParseOk(R"({"b":1,"a":2,"c":3})");
    t["z"] = 26;       // new names go last
    t["a"] = "again";  // an existing name keeps its position
    t.Set("m", 13);
    EXPECT_EQ(t.Keys(), (std::vector<std::string>{"b", "a", "c", "z", "m"}));
    std::vector<std::string> seen;
    // std::as_const selects the read-only Members(); the non-const one is used further down to
    // change values.
    for (const auto& [key, value] : std::as_const(t).Members()) seen.push_back(key + "=" + value.Text());
    EXPECT_EQ(seen, (std::vector<std::string>{"b=1", "a=again", "c=3", "z=26", "m=13"}));
    EXPECT_EQ(t[1].Text(), "again");
    EXPECT_EQ(t.ToJson(), R"({"b":1,"a":"again","c":3,"z":26,"m":13})");

    // Remove reports whether there was something to remove, so the second call returns false and
    // leaves the rest in order.
    EXPECT_TRUE(t.Remove("a"));
    EXPECT_FALSE(t.Remove("a"));
    EXPECT_EQ(t.Keys(), (std::vector<std::string>{"b", "c", "z", "m"}));
    EXPECT_TRUE(t["a"] == nullptr);
    t["a"] = 1;  // re-added at the end
    EXPECT_EQ(t.Keys().back(), "a");

    // In-place change through Members and Find.
    for (auto [key, value] : t.Members())
        if (key == "b") value = 100;
    // The loop variable is a copy of the pair, yet the assignment reached the tree, so value
    // refers to the stored node.
    EXPECT_EQ(t["b"].AsInt(), 100);
    *t.Find("c") = false;
    EXPECT_EQ(t["c"].Text(), "false");
    EXPECT_EQ(t.Find("c")->Key(), "c");  // a member keeps its name when assigned
    // Find gives a null pointer for an absent name, unlike operator[], whose result can always be
    // read. Callers must check before dereferencing.
    EXPECT_EQ(t.Find("nothing"), nullptr);
}

TEST(JsonNodeTest, TypedSettersStoreText) {
    JsonNode t;  // a none node becomes an object on the first member
    t["int"] = 25;
    t["neg"] = -7;
    // Outside the 32-bit range, so it would come back changed if the setter narrowed it to int.
    t["big"] = std::int64_t{-9000000000};
    t["yes"] = true;
    t["no"] = false;
    t["float"] = 1.5f;
    t["double"] = 0.1;
    // The nearest float to 0.1 is about 0.10000000149. The text must still be "0.1", so the float
    // has to be formatted as a float and not widened to double first.
    t["tenth"] = 0.1f;
    // Written out as digits, without an exponent, because AsFloat reads exponent text as 0. The
    // value would otherwise be lost when read back.
    t["huge"] = 1e20f;
    t["text"] = "007";
    t["str"] = std::string("s");
    t["null"] = JsonNode::Null();
    t["none"] = JsonNode();  // stored as null
    ASSERT_TRUE(t.IsObject());
    EXPECT_EQ(t["int"].Text(), "25");
    EXPECT_EQ(t["neg"].Text(), "-7");
    EXPECT_EQ(t["big"].Text(), "-9000000000");
    EXPECT_EQ(t["yes"].Text(), "true");
    EXPECT_EQ(t["no"].Text(), "false");
    EXPECT_EQ(t["float"].Text(), "1.5");
    EXPECT_EQ(t["double"].Text(), "0.1");
    EXPECT_EQ(t["tenth"].Text(), "0.1");
    EXPECT_EQ(t["huge"].Text(), "100000000000000000000");
    EXPECT_FLOAT_EQ(t["huge"].AsFloat(), 1e20f);
    EXPECT_EQ(t["text"].GetKind(), JsonNode::Kind::String);
    EXPECT_TRUE(t["null"].IsNull());
    EXPECT_TRUE(t["none"].IsNull());
    EXPECT_EQ(t.ToJson(),
              R"({"int":25,"neg":-7,"big":-9000000000,"yes":true,"no":false,"float":1.5,"double":0.1,"tenth":0.1,)"
              R"("huge":100000000000000000000,"text":"007","str":"s","null":null,"none":null})");
    t["int"] = 26;
    EXPECT_EQ(t["int"].AsInt(), 26);
    // Thirteen names were set and "int" was assigned twice; replacing a value adds no member.
    EXPECT_EQ(t.Count(), 13u);
}

// A non-const subscript only names a place. Nothing is stored until a value is assigned, and then
// the missing objects along the path are made.
TEST(JsonNodeTest, SlotsCreateOnAssignmentOnly) {
    JsonNode t = JsonNode::Object();
    t["a"]["b"]["c"] = 1;  // intermediate objects are created on assignment
    EXPECT_EQ(t.ToJson(), R"({"a":{"b":{"c":1}}})");
    t["list"] = JsonNode::Array();
    t["list"][0] = "x";  // past the end: appended
    // The list holds one element here, so index 5 appends at index 1. The gap is not filled with
    // nulls.
    t["list"][5] = "y";
    t["list"][0] = "z";  // replaced
    EXPECT_EQ(t["list"].ToJson(), R"(["z","y"])");
    t["list"]["k"] = 1;         // a member of an array: ignored
    t["a"]["b"]["c"]["d"] = 2;  // a member of a value: ignored
    EXPECT_EQ(t.ToJson(), R"({"a":{"b":{"c":1}},"list":["z","y"]})");
    // Reading through slots.
    EXPECT_TRUE(t["a"]["b"].IsObject());
    EXPECT_EQ(t["a"]["b"]["c"].AsInt(), 1);
    const JsonNode& c = t["a"]["b"]["c"];
    EXPECT_EQ(c.Text(), "1");
    EXPECT_EQ(t["a"]->Count(), 1u);
    // Copying one slot's value into another.
    t["copy"] = t["a"];
    // Assigning slot to slot copies the value and does not tie the two names together. The source
    // sits in the same object that gains the new member, so it must survive that growth.
    EXPECT_EQ(t["copy"].ToJson(), R"({"b":{"c":1}})");
    EXPECT_EQ(t.Count(), 3u);
}

TEST(JsonNodeTest, ArraysAppendAndRemove) {
    JsonNode a;
    a.Append(1);
    a.Append("two");
    // Append returns a pointer to the element as stored, so Set changes the object inside the
    // array and not a temporary.
    a.Append(JsonNode::Object())->Set("k", true);
    ASSERT_TRUE(a.IsArray());
    EXPECT_EQ(a.ToJson(), R"([1,"two",{"k":true}])");
    EXPECT_EQ(a.Keys(), std::vector<std::string>{});
    EXPECT_TRUE(a.RemoveAt(0));
    // An index past the end is refused with false and the array is left as it was.
    EXPECT_FALSE(a.RemoveAt(5));
    EXPECT_EQ(a.ToJson(), R"(["two",{"k":true}])");
    JsonNode v("text");
    // A null return is the only sign that a value node refused the element, so chaining on Append
    // or Set is for nodes known to be none or of the right kind.
    EXPECT_EQ(v.Append(1), nullptr);  // not an array: nothing stored
    EXPECT_EQ(v.Set("k", 1), nullptr);
    EXPECT_EQ(v.ToJson(), "\"text\"");
}

TEST(JsonNodeTest, CopiesAreDeepAndIndependent) {
    JsonNode a = ParseOk(R"({"x":[1,{"y":2}],"z":"s"})");
    JsonNode b = a;
    // The change is made three levels down, so a copy that shared any inner node would also alter
    // a.
    b["x"][1]["y"] = 3;
    EXPECT_EQ(a["x"][1]["y"].AsInt(), 2);
    EXPECT_EQ(b["x"][1]["y"].AsInt(), 3);
    a = b;
    EXPECT_EQ(a.ToJson(), b.ToJson());
    // Assigning a node's own child to it.
    a = std::move(*a.Find("x"));
    // The source lived inside the destination, so the assignment must take the child out before it
    // releases the old tree.
    EXPECT_EQ(a.ToJson(), R"([1,{"y":3}])");
    // The same overlap, but with a copy: element 1 has to be read completely before the array that
    // owns it goes away.
    a = a[1];
    EXPECT_EQ(a.ToJson(), R"({"y":3})");
}

// Arrays, objects and null have no text of their own and read as empty, while numbers keep their
// spelling without the surrounding spaces.
TEST(JsonNodeTest, TopLevelNeedNotBeAnObject) {
    struct Case {
        const char* text;
        JsonNode::Kind kind;
        const char* valueText;
    };
    const Case cases[] = {
        {"[1, 2]", JsonNode::Kind::Array, ""},
        {" 5 ", JsonNode::Kind::Number, "5"},
        {"-0.5e-3", JsonNode::Kind::Number, "-0.5e-3"},
        {"\"s\"", JsonNode::Kind::String, "s"},
        {"null", JsonNode::Kind::Null, ""},
        {"true", JsonNode::Kind::Bool, "true"},
        {"{}", JsonNode::Kind::Object, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        JsonNode n = ParseOk(c.text);
        EXPECT_EQ(n.GetKind(), c.kind);
        EXPECT_EQ(n.Text(), c.valueText);
    }
}

TEST(JsonNodeTest, ParseErrorsGivePositionAndReason) {
    using namespace std::string_literals;
    struct Case {
        // A std::string and not a char pointer, because some cases hold a NUL byte. With the s
        // suffix "[1]\0" keeps all four bytes.
        std::string text;
        std::size_t offset;  // of the offending byte, or the end of the text
    };
    // Offsets count bytes from 0. In "[1,]" the bracket at 3 is at fault, while "tru" fails at 3
    // because the text ends there. The last case is a lone UTF-8 byte order mark: it is passed
    // over, and the error is the missing value after it.
    const Case cases[] = {{"", 0},        {"{", 1},   {"{\"a\":}", 5}, {"[1,]", 3},       {"[1] x", 4},
                          {"{'a':1}", 1}, {"tru", 3}, {"[1]\0"s, 3},   {"[\"a\0\"]"s, 3}, {"\xEF\xBB\xBF", 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto r = JsonNode::Parse(c.text);
        EXPECT_FALSE(r.ok());
        EXPECT_FALSE(static_cast<bool>(r));
        // A failed parse hands back a none node, never the part of the tree built so far.
        EXPECT_TRUE(r.node.IsNone());
        EXPECT_EQ(r.errorOffset, c.offset);
        EXPECT_NE(r.error.find("JSON parse error at byte " + std::to_string(c.offset)), std::string::npos) << r.error;
    }
    auto r = JsonNode::Parse("{\"a\":1,}");
    // Bytes count from 0 but lines and columns from 1, so the closing brace at byte 7 is column 8.
    EXPECT_EQ(r.error,
              "JSON parse error at byte 7 (line 1, column 8): syntax error while parsing object key - "
              "unexpected '}'; expected string literal");
    EXPECT_EQ(JsonNode::Parse("[1]\0"s).error, "JSON parse error at byte 3: unexpected NUL byte");
}

TEST(JsonNodeTest, WritesEscapedAndPrettyJson) {
    JsonNode t = JsonNode::Object();
    t["q\"uote"] = "a\\b\n\t\x01\xC3\xA9";
    t["arr"] = JsonNode::Array();
    t["arr"][0] = 1;
    t["arr"][1] = JsonNode::Object();
    t["empty"] = JsonNode::Object();
    EXPECT_EQ(t.ToJson(), "{\"q\\\"uote\":\"a\\\\b\\n\\t\\u0001\xC3\xA9\",\"arr\":[1,{}],\"empty\":{}}");
    // Each level indents by two spaces, and empty containers stay on one line as {} at any depth.
    EXPECT_EQ(
        t.ToJson(true),
        "{\n  \"q\\\"uote\": \"a\\\\b\\n\\t\\u0001\xC3\xA9\",\n  \"arr\": [\n    1,\n    {}\n  ],\n  \"empty\": {}\n}");
    EXPECT_EQ(ParseOk(t.ToJson(true)).ToJson(), t.ToJson());
    EXPECT_EQ(JsonNode().ToJson(), "null");
}

// ---- the conformance suite -------------------------------------------------------------------

TEST(JsonNodeTest, ConformanceSuite) {
    const std::filesystem::path dir = std::filesystem::path(QUORVANE_TESTDATA) / "json-suite" / "test_parsing";
    // Stops the test here when the data is absent; the directory iterator would otherwise throw.
    ASSERT_TRUE(std::filesystem::is_directory(dir)) << dir;
    int yes = 0, no = 0, either = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (entry.path().extension() != ".json") continue;
        SCOPED_TRACE(name);
        const std::string text = ReadFile(entry.path());
        auto r = JsonNode::Parse(text);
        // The file name's prefix carries the expected outcome: y_ must parse, n_ must be rejected,
        // and other names may do either.
        if (name.starts_with("y_")) {
            ++yes;
            EXPECT_TRUE(r.ok()) << r.error;
            if (r.ok()) {
                // What we write reads back to the same tree.
                auto again = JsonNode::Parse(r.node.ToJson());
                EXPECT_TRUE(again.ok()) << again.error;
                // Compares the two written forms, so writing has to be stable after one round trip
                // even where the original file had other spacing.
                EXPECT_EQ(again.node.ToJson(), r.node.ToJson());
            }
        } else if (name.starts_with("n_")) {
            ++no;
            EXPECT_FALSE(r.ok());
            EXPECT_FALSE(r.error.empty());
            EXPECT_TRUE(r.node.IsNone());
        } else {
            ++either;  // i_: either way, without crashing
            // Whatever the outcome, an error text must be present exactly when the parse failed.
            EXPECT_EQ(r.ok(), r.error.empty());
        }
    }
    // The lower bounds keep an empty or partly copied directory from passing with few or no cases
    // run.
    EXPECT_GT(yes, 90);
    EXPECT_GT(no, 180);
    EXPECT_GT(either, 30);
}

TEST(JsonNodeTest, SuiteExtremesReadByTheRules) {
    const std::filesystem::path dir = std::filesystem::path(QUORVANE_TESTDATA) / "json-suite" / "test_parsing";
    JsonNode minusZero = ParseOk(ReadFile(dir / "y_number_minus_zero.json"));
    EXPECT_EQ(minusZero[0].Text(), "-0");
    JsonNode big = ParseOk(ReadFile(dir / "i_number_too_big_pos_int.json"));
    EXPECT_EQ(big[0].Text(), "100000000000000000000");
    // Too large for an int, so it reads 0, while the decimal reading of the same text still works.
    EXPECT_EQ(big[0].AsInt(), 0);
    EXPECT_DOUBLE_EQ(big[0].AsDouble(), 1e20);
    JsonNode lonely = ParseOk(ReadFile(dir / "y_structure_lonely_negative_real.json"));
    EXPECT_EQ(lonely.Text(), "-0.1");
    EXPECT_FLOAT_EQ(lonely.AsFloat(), -0.1f);
}

// ---- deep nesting ----------------------------------------------------------------------------

TEST(JsonNodeTest, DeepNestingParsesCopiesWritesAndDestroys) {
    // Code that used a stack frame or more per level would be likely to overflow the stack at this
    // depth.
    constexpr int depth = 100000;
    {
        std::string text(depth, '[');
        text.append(depth, ']');
        auto r = JsonNode::Parse(text);
        ASSERT_TRUE(r.ok()) << r.error;
        JsonNode copy = r.node;  // iterative copy
        EXPECT_EQ(copy.ToJson(), text);
        const JsonNode* n = &copy;
        int levels = 0;
        // Each array but the innermost holds exactly one element, so the walk ends at the empty
        // one. With 100000 arrays that makes 99999 steps.
        while (n->IsArray() && n->Count() == 1) {
            n = &(*n)[0];
            ++levels;
        }
        EXPECT_EQ(levels, depth - 1);
    }  // both trees destroyed here without recursion
    {
        std::string text;
        for (int i = 0; i < depth; ++i) text += "{\"a\":";
        text += "1";
        text.append(depth, '}');
        auto r = JsonNode::Parse(text);
        ASSERT_TRUE(r.ok()) << r.error;
        // The input has no spaces, so the written form must match it byte for byte.
        EXPECT_EQ(r.node.ToJson(), text);
    }
    {
        // Unbalanced: rejected, and the partial tree is released.
        std::string text(depth, '[');
        auto r = JsonNode::Parse(text);
        EXPECT_FALSE(r.ok());
    }
    {
        // Built by hand.
        JsonNode root = JsonNode::Array();
        JsonNode* n = &root;
        // Append returns the new child, which becomes the next parent, so n is always the
        // innermost array.
        for (int i = 0; i < depth; ++i) n = n->Append(JsonNode::Array());
        // The root and the 100000 appended arrays write two brackets each, 200002 characters in
        // all.
        EXPECT_EQ(root.ToJson().size(), 2u * (depth + 1));
    }
}

// ---- work -----------------------------------------------------------------------------------

namespace {

// An object of records as the game's data files hold them, of at least `bytes`.
std::string DataFile(std::size_t bytes) {
    std::string text = "{";
    // The size is tested before each record, so the text can pass the requested size by up to one
    // record and the closing brace. Numbered names keep the records free of duplicates, on which
    // the later node count relies.
    for (int i = 0; text.size() < bytes; ++i) {
        if (i) text += ",";
        text += "\"record" + std::to_string(i) + "\":{\"name\":\"Fruit number " + std::to_string(i) +
                "\",\"mass\":1.25,\"points\":" + std::to_string(i * 10) + ",\"color\":[0.5,0.25,1],\"crazy\":true}";
    }
    return text + "}";
}

// Walks with its own stack instead of recursion and counts the root too. Members() is used for
// arrays as well as objects, which is how the three colours of a record are counted.
std::size_t CountNodes(const JsonNode& root) {
    std::size_t n = 0;
    std::vector<const JsonNode*> open{&root};
    while (!open.empty()) {
        const JsonNode* node = open.back();
        // Popped before the children are pushed, since they go on the same end of the vector.
        open.pop_back();
        ++n;
        for (const auto& [key, value] : node->Members()) open.push_back(&value);
    }
    return n;
}

}  // namespace

// A parse takes about two heap blocks a node: the node, a text too long to keep inline, the growth
// of its parent's list, an entry in a large object's name index. So it costs the same per node in a
// data file of 10 KB and of 100 KB; copying subtrees into their parents, a block for each token or
// rebuilding an object's index member by member would each break the bound. (Its time is in the
// benchmark, tools/bench.)
TEST(JsonNodeTest, ParsingADataFileTakesAFewBlocksANodeWhateverItsSize) {
    for (std::size_t bytes : {std::size_t{10000}, std::size_t{100000}}) {
        SCOPED_TRACE(bytes);
        const std::string text = DataFile(bytes);
        // Declared outside the inner block because both the count and the tree are needed after
        // the counter has gone.
        std::size_t blocks = 0;
        JsonNode tree;
        {
            QuorvaneTest::AllocationCount count;
            auto r = JsonNode::Parse(text);
            // Read directly after the parse, so that blocks taken by the checks below are not
            // charged to it.
            blocks = count.blocks();
            ASSERT_TRUE(r.ok()) << r.error;
            tree = std::move(r.node);
        }
        // All of it came back: the object, and nine nodes a record (itself, five members, three colours).
        std::size_t records = 0;
        // The search includes the opening quote, so it matches member names only, once a record.
        for (auto at = text.find("\"record"); at != std::string::npos; at = text.find("\"record", at + 1)) ++records;
        const std::size_t nodes = CountNodes(tree);
        // The bound below is per node, so it means something only if the tree is complete; a
        // parser that dropped nodes must fail here first.
        ASSERT_EQ(nodes, 1 + 9 * records);
        // Three blocks a node leaves some room above the usual two: a record of nine nodes may
        // take 27. The same factor for both sizes is what catches a cost that grows with the file.
        EXPECT_LE(blocks, 3 * nodes) << nodes << " nodes";
    }
}
