// Composite formatting: placeholders, numeric patterns, braces and errors.
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/json/Format.h"

using Quorvane::Engine::Format;
using Quorvane::Engine::FormatArg;
using Quorvane::Engine::TryFormat;

// Each pattern goes through TryFormat, which reports success and an error text, and through
// Format, which returns only the text; both must give the same result.
TEST(FormatTest, CompositeFormats) {
    struct Case {
        const char* pattern;
        // The type of each literal picks the FormatArg constructor and with it the conversion: 5
        // is an integer, 1.5f a float and 1.5 a double.
        std::vector<FormatArg> args;
        const char* expected;
    };
    // Some results follow from arithmetic on the pattern. In "{0:0,}" the trailing comma divides
    // by 1000, so 12345 becomes 12; "%" multiplies by 100. Sections are positive;negative;zero: -5
    // in "{0:0;(0)}" takes the second and loses its minus, and 0.01 in "{0:0.0;(0.0);zero}" takes
    // the third because it rounds to 0.0. With a plain "{0}", size alone doesn't decide on an
    // exponent: 16777216.0f stays plain while the smaller 1e7f gives "1E+07", having fewer
    // significant digits.
    const Case cases[] = {
        // patterns the game formats: the developer overlay's frame time and screen size, counts and names
        // put into translated texts
        {"{0:0.0} ms ({1:0.} fps)", {33.333336f, 29.999998f}, "33.3 ms (30 fps)"},
        {"{0:0.0} ms ({1:0.} fps)", {16.6f, 60.24f}, "16.6 ms (60 fps)"},
        {"Size {0}x{1} px", {1080, 1920}, "Size 1080x1920 px"},
        {"{0}", {"hello"}, "hello"},
        {"{0}", {""}, ""},
        {"{0} throws left", {3}, "3 throws left"},
        {"Touch the {0} and swipe up", {std::string("apple")}, "Touch the apple and swipe up"},
        {"No placeholders", {5}, "No placeholders"},
        {"", {}, ""},
        // integers
        {"{0}", {0}, "0"},
        {"{0}", {-5}, "-5"},
        {"{0}", {std::int16_t{-300}}, "-300"},
        {"{0}", {std::numeric_limits<std::int64_t>::min()}, "-9223372036854775808"},
        {"{0}", {std::numeric_limits<std::uint64_t>::max()}, "18446744073709551615"},
        {"{0}", {std::uint8_t{200}}, "200"},
        // floats and doubles: shortest round trip
        {"{0}", {1.5f}, "1.5"},
        {"{0}", {1.0f}, "1"},
        {"{0}", {1.0}, "1"},
        {"{0}", {0.1f}, "0.1"},
        {"{0}", {0.1}, "0.1"},
        {"{0}", {0.1 + 0.2}, "0.30000000000000004"},
        {"{0}", {-2.75}, "-2.75"},
        {"{0}", {33.333332f}, "33.333332"},
        {"{0}", {1234567.0f}, "1234567"},
        {"{0}", {16777216.0f}, "16777216"},
        {"{0}", {1e7f}, "1E+07"},
        {"{0}", {1e20f}, "1E+20"},
        {"{0}", {123456789012345.0}, "123456789012345"},
        {"{0}", {1e15}, "1E+15"},
        {"{0}", {1.5e300}, "1.5E+300"},
        {"{0}", {0.0001}, "0.0001"},
        {"{0}", {0.00001}, "1E-05"},
        {"{0}", {-0.000012f}, "-1.2E-05"},
        {"{0}", {0.0}, "0"},
        {"{0}", {-0.0}, "-0"},
        {"{0}", {std::nan("")}, "NaN"},
        {"{0}", {std::numeric_limits<double>::infinity()}, "Infinity"},
        {"{0}", {-std::numeric_limits<float>::infinity()}, "-Infinity"},
        // bools and texts
        {"{0}", {true}, "True"},
        {"{0}/{1}", {false, true}, "False/True"},
        {"{0}", {'c'}, "c"},
        {"{0:0.0}", {"text"}, "text"},  // texts and bools ignore formats
        {"{0:0.0}", {true}, "True"},
        // one decimal
        {"{0:0.0}", {33.35}, "33.4"},  // half away from zero on 15 digits
        {"{0:0.0}", {2.25}, "2.3"},
        {"{0:0.0}", {-1.25}, "-1.3"},
        {"{0:0.0}", {-0.04}, "0.0"},  // rounds to zero: no minus sign
        {"{0:0.0}", {5}, "5.0"},
        {"{0:0.0}", {0.0f}, "0.0"},
        {"{0:0.0}", {1e6}, "1000000.0"},
        {"{0:0.0}", {0.96f}, "1.0"},
        {"{0:0.0}", {9.96}, "10.0"},
        // no decimals, rounded
        {"{1:0.}", {0, 29.97f}, "30"},
        {"{1:0.}", {0, 2.5}, "3"},
        {"{1:0.}", {0, 3.5}, "4"},
        {"{1:0.}", {0, 0.5}, "1"},
        {"{1:0.}", {0, 0.4}, "0"},
        {"{1:0.}", {0, -2.5}, "-3"},
        {"{1:0.}", {0, 30.0f}, "30"},
        {"{1:0.}", {0, 7}, "7"},
        {"{0:0.}", {123456.5}, "123457"},
        // other patterns
        {"{0:#,##0.00}", {1234567.891}, "1,234,567.89"},
        {"{0:#,##0}", {-1234567}, "-1,234,567"},
        {"{0:0000}", {42}, "0042"},
        {"{0:00.000}", {3.14159}, "03.142"},
        {"{0:#}", {0}, ""},
        {"{0:#.##}", {0.5}, ".5"},
        {"{0:0.##}", {1.5}, "1.5"},
        {"{0:0.##}", {2.0}, "2"},
        {"{0:0.0#}", {2.0}, "2.0"},
        {"{0:0%}", {0.25}, "25%"},
        {"{0:0,}", {12345}, "12"},
        {"{0:'x'0\\#}", {5}, "x5#"},
        {"{0:0;(0)}", {-5}, "(5)"},
        {"{0:0;(0);zero}", {0}, "zero"},
        {"{0:0.0;(0.0);zero}", {0.01}, "zero"},
        // standard formats
        {"{0:D3}", {7}, "007"},
        {"{0:D}", {-7}, "-7"},
        {"{0:F2}", {1.5}, "1.50"},
        {"{0:F}", {2}, "2.00"},
        {"{0:F0}", {2.5}, "3"},
        {"{0:f1}", {0.05f}, "0.1"},
        {"{0:N0}", {1234567}, "1,234,567"},
        {"{0:N2}", {-1234.567}, "-1,234.57"},
        {"{0:G3}", {1234.5}, "1.23E+03"},
        {"{0:G}", {0.1f}, "0.1"},
        {"{0:R}", {0.1}, "0.1"},
        // braces, reuse, order, alignment
        {"{{0}}", {}, "{0}"},
        {"{{{0}}}", {7}, "{7}"},
        {"a}}b{{c", {}, "a}b{c"},
        {"{0}{0}{1}", {1, 2}, "112"},
        {"{1} {0}", {"world", "hello"}, "hello world"},
        {"[{0,5}]", {42}, "[   42]"},
        {"[{0,-5}]", {42}, "[42   ]"},
        {"[{0,6:0.0}]", {1.25}, "[   1.3]"},
        {"[{0 , 3 }]", {1}, "[  1]"},
        {"[{0,2}]", {12345}, "[12345]"},
    };
    for (const auto& c : cases) {
        // Adds the pattern to the message of any failure in this pass, as the loop's checks share
        // the same lines.
        SCOPED_TRACE(c.pattern);
        std::string out, error;
        EXPECT_TRUE(TryFormat(c.pattern, c.args, out, &error)) << error;
        EXPECT_EQ(out, c.expected);
        EXPECT_EQ(Format(c.pattern, c.args), c.expected);
    }
}

// A bad pattern makes TryFormat return false, put the pattern itself into out and describe the
// error. Format has no way to report it and just returns the pattern.
TEST(FormatTest, ErrorsLeaveThePatternUnchanged) {
    struct Case {
        const char* pattern;
        std::vector<FormatArg> args;
        // Only a part of the message, so its other wording can change without touching the table.
        const char* reason;
    };
    // Some patterns fail only because of their arguments: "{1}" is well formed but one argument
    // allows index 0 alone, and "{0:D2}" needs an integer, so 1.5 is refused. An exponent in a
    // custom pattern is an error, although the standard format G3 may print one.
    const Case cases[] = {
        {"{", {1}, "position 0"},
        {"}", {1}, "without a matching '{'"},
        {"a {0", {1}, "closing"},
        {"{0:0.0", {1}, "closing"},
        {"{a}", {1}, "argument index"},
        {"{-1}", {1}, "argument index"},
        {"{}", {1}, "argument index"},
        {"{1}", {1}, "beyond the 1 arguments"},
        {"{0}", {}, "beyond the 0 arguments"},
        {"{0:0{0}}", {1}, "'{' inside"},
        {"{0,}", {1}, "alignment"},
        {"{0:X}", {1}, "unsupported format"},
        {"{0:D2}", {1.5}, "integer"},
        {"{0:0.0E+0}", {1.5}, "exponent"},
        {"{99999999}", {1}, "too large"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        // Starts with other content to show that a failure replaces out rather than leaving it or
        // appending to it.
        std::string out = "junk", error;
        EXPECT_FALSE(TryFormat(c.pattern, c.args, out, &error));
        EXPECT_EQ(out, c.pattern);
        // rfind with position 0 can match only at the start, so this tests for a prefix.
        EXPECT_EQ(error.rfind("Format error at position ", 0), 0u) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_EQ(Format(c.pattern, c.args), c.pattern);
    }
}

// The kind decides how an argument is formatted, so each C++ type must reach the intended
// constructor and not another through an implicit conversion.
TEST(FormatTest, ArgumentsKeepTheirKind) {
    using K = FormatArg::Kind;
    EXPECT_EQ(FormatArg(std::int16_t{1}).GetKind(), K::Int);
    EXPECT_EQ(FormatArg(1).GetKind(), K::Int);
    EXPECT_EQ(FormatArg(std::int64_t{1}).GetKind(), K::Int);
    EXPECT_EQ(FormatArg(1u).GetKind(), K::UInt);
    // std::int8_t has the kind Byte although it is signed. It is a different type from char: 'c'
    // formats as the letter "c", while a std::uint8_t of 200 formats as the number.
    EXPECT_EQ(FormatArg(std::int8_t{1}).GetKind(), K::Byte);
    EXPECT_EQ(FormatArg(1.5f).GetKind(), K::Float);
    EXPECT_EQ(FormatArg(1.5).GetKind(), K::Double);
    EXPECT_EQ(FormatArg(true).GetKind(), K::Bool);
    // Guards an easy overload mistake: a const char* converts to bool by a standard conversion,
    // which C++ prefers to building a std::string.
    EXPECT_EQ(FormatArg("x").GetKind(), K::Text);
    // 1.5 is exact in both types, so the float can be compared with a double literal.
    EXPECT_EQ(FormatArg(1.5f).AsDouble(), 1.5);
    EXPECT_EQ(FormatArg(-3).AsInt64(), -3);
    EXPECT_EQ(FormatArg(true).AsDouble(), 1.0);
    // The digits are those of the float; widened to double first, the text would be
    // 0.10000000149011612.
    EXPECT_EQ(FormatArg(0.1f).ToString(), "0.1");
}
