// Floating-point texts: the same on the desktop and in the browser. The tables hold what the
// desktop's standard library writes and reads; every build checks its own texts against them, and
// the desktop also holds the printf-based forms the browser uses against its standard library.
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>

#include "platform/json/CharConv.h"
#include "platform/json/Format.h"
#include "platform/json/JsonNode.h"

using namespace Quorvane::Engine;

namespace {

// Reinterprets the bytes of one type as another, so values compare bit for bit: -0.0 and 0.0 are
// equal to == but differ here. To and From must have the same size, since sizeof out bytes are
// read from v; double goes with uint64_t and float with uint32_t.
template <typename To, typename From>
To Bits(From v) {
    To out;
    std::memcpy(&out, &v, sizeof out);
    return out;
}

// The input is given as bits rather than as a decimal literal, so the expected texts don't depend
// on how a compiler reads decimals. fourDigits is the text at precision 3: one digit before the
// point and three after.
struct DoubleCase {
    std::uint64_t bits;
    const char* shortest;
    const char* fourDigits;
};
// Both zeros, the smallest subnormal, the smallest normal and the largest finite double are here.
// The shortest text is the fewest digits that read back to the same bits, not a rounding of the
// exact value: bits 1 give "5e-324", yet four digits give "4.941e-324". Exponents have at least
// two digits.
const DoubleCase kDoubles[] = {
    {0x0000000000000000ull, "0e+00", "0.000e+00"},
    {0x8000000000000000ull, "-0e+00", "-0.000e+00"},
    {0x3ff0000000000000ull, "1e+00", "1.000e+00"},
    {0xbff0000000000000ull, "-1e+00", "-1.000e+00"},
    {0x3fb999999999999aull, "1e-01", "1.000e-01"},
    {0x3fd5555555555555ull, "3.333333333333333e-01", "3.333e-01"},
    {0x3fe5555555555555ull, "6.666666666666666e-01", "6.667e-01"},
    {0x4480f0cf064dd592ull, "1e+22", "1.000e+22"},
    {0x44b52d02c7e14af6ull, "1e+23", "1.000e+23"},
    {0x0000000000000001ull, "5e-324", "4.941e-324"},
    {0x7fefffffffffffffull, "1.7976931348623157e+308", "1.798e+308"},
    {0x0010000000000000ull, "2.2250738585072014e-308", "2.225e-308"},
    {0x43b0000000000000ull, "1.152921504606847e+18", "1.153e+18"},
    {0x0028000000000000ull, "6.675221575521604e-308", "6.675e-308"},
    {0x4340000000000000ull, "9.007199254740992e+15", "9.007e+15"},
    {0x40fe240c9fbe76c9ull, "1.23456789e+05", "1.235e+05"},
    {0xbe90c6f7a0b5ed8dull, "-2.5e-07", "-2.500e-07"},
    {0x3ee4f8b588e368f1ull, "1e-05", "1.000e-05"},
    {0x3fd3333333333334ull, "3.0000000000000004e-01", "3.000e-01"},
    {0x41b1de784a000000ull, "2.99792458e+08", "2.998e+08"},
    {0x0000000000000007ull, "3.5e-323", "3.458e-323"},
    {0x7e53b5e52366c76dull, "3.3e+300", "3.300e+300"},
    {0x4630000000000000ull, "1.2676506002282294e+30", "1.268e+30"},
    {0x44dfe185ca57c517ull, "6.02214076e+23", "6.022e+23"},
};

// The shortest text is the shortest for a float, not for the double it widens to: 0x3dcccccd gives
// "1e-01", while the same value as a double needs 1.0000000149011612e-01.
struct FloatCase {
    std::uint32_t bits;
    const char* shortest;
    const char* fourDigits;
};
// 0x007fffff and 0x00800000 are the neighbours on either side of the subnormal limit: their
// shortest texts differ in the last digit, 1.1754942 against 1.1754944, while four digits give
// 1.175e-38 for both.
const FloatCase kFloats[] = {
    {0x00000000u, "0e+00", "0.000e+00"},         {0x80000000u, "-0e+00", "-0.000e+00"},
    {0x3f800000u, "1e+00", "1.000e+00"},         {0x3dcccccdu, "1e-01", "1.000e-01"},
    {0x3e99999au, "3e-01", "3.000e-01"},         {0x4b800000u, "1.6777216e+07", "1.678e+07"},
    {0x00800000u, "1.1754944e-38", "1.175e-38"}, {0x7f7fffffu, "3.4028235e+38", "3.403e+38"},
    {0x00000001u, "1e-45", "1.401e-45"},         {0x4b189680u, "1e+07", "1.000e+07"},
    {0x47f12065u, "1.2345679e+05", "1.235e+05"}, {0xb48637bdu, "-2.5e-07", "-2.500e-07"},
    {0x5d800000u, "1.1529215e+18", "1.153e+18"}, {0x00000005u, "7e-45", "7.006e-45"},
    {0x007fffffu, "1.1754942e-38", "1.175e-38"}, {0x4c000000u, "3.3554432e+07", "3.355e+07"},
    {0x3f000000u, "5e-01", "5.000e-01"},
};

// One text with its result as a double and as a float, since it may fit one and not the other.
// Where an error is expected the bits are 0 and aren't compared.
struct ParseCase {
    std::string text;
    std::errc doubleError;
    std::uint64_t doubleBits;  // when read
    std::errc floatError;
    std::uint32_t floatBits;
};
// Ties show the rounding to even: 9007199254740993 is 2^53 + 1, halfway between two doubles, and
// reads as 2^53. 16777217 is 2^24 + 1, which a double holds exactly but a float rounds to 2^24. 1
// with 40 zeros after the point is 1e-41, about 7136 (0x1be0) of a float's smallest steps.
std::vector<ParseCase> ParseCases() {
    // A value-initialised errc is zero, which means success.
    const auto ok = std::errc(), range = std::errc::result_out_of_range;
    return {
        {"0", ok, 0x0000000000000000ull, ok, 0x00000000u},
        {"-0.0", ok, 0x8000000000000000ull, ok, 0x80000000u},
        {"0.1", ok, 0x3fb999999999999aull, ok, 0x3dcccccdu},
        {"123456.789", ok, 0x40fe240c9fbe76c9ull, ok, 0x47f12065u},
        {"-2.5", ok, 0xc004000000000000ull, ok, 0xc0200000u},
        {".5", ok, 0x3fe0000000000000ull, ok, 0x3f000000u},
        {"5.", ok, 0x4014000000000000ull, ok, 0x40a00000u},
        {"00012.50", ok, 0x4029000000000000ull, ok, 0x41480000u},
        {"9007199254740993", ok, 0x4340000000000000ull, ok, 0x5a000000u},
        {"0.30000000000000004", ok, 0x3fd3333333333334ull, ok, 0x3e99999au},
        {"16777217", ok, 0x4170000010000000ull, ok, 0x4b800000u},
        // Beyond a float, and below its smallest step; a float's subnormal still reads.
        {"1" + std::string(39, '0'), ok, 0x48078287f49c4a1dull, range, 0},
        {"0." + std::string(50, '0') + "1", ok, 0x3557f1fb6f10934cull, range, 0},
        {"0." + std::string(40, '0') + "1", ok, 0x376be03d0bf225c7ull, ok, 0x00001be0u},
        // The same for a double.
        {"1" + std::string(309, '0'), range, 0, range, 0},
        {"0." + std::string(323, '0') + "5", ok, 0x0000000000000001ull, range, 0},
        {"0." + std::string(330, '0') + "1", range, 0, range, 0},
    };
}

// The writers put no terminating null, so the length comes from r.ptr, one past the last
// character. buf must be the start of the range the writer was given.
std::string Text(const char* buf, std::to_chars_result r) {
    return std::string(buf, static_cast<std::size_t>(r.ptr - buf));
}

// Runs a writer over both tables. It must accept (first, last, value) for the shortest text and
// (first, last, value, precision) for a fixed number of digits, for double and for float.
template <typename Writer>
void CheckWritten(Writer write) {
    // One buffer serves every call, as Text copies the characters out before the next write. The
    // longest double text, such as -1.7976931348623157e+308, takes 24 characters.
    char buf[128];
    for (const auto& c : kDoubles) {
        const double v = Bits<double>(c.bits);
        EXPECT_EQ(Text(buf, write(buf, buf + sizeof buf, v)), c.shortest) << c.shortest;
        EXPECT_EQ(Text(buf, write(buf, buf + sizeof buf, v, 3)), c.fourDigits) << c.fourDigits;
    }
    for (const auto& c : kFloats) {
        // The value has to stay a float up to the writer: widened to double, it would ask for the
        // digits of the double.
        const float v = Bits<float>(c.bits);
        EXPECT_EQ(Text(buf, write(buf, buf + sizeof buf, v)), c.shortest) << c.shortest;
        EXPECT_EQ(Text(buf, write(buf, buf + sizeof buf, v, 3)), c.fourDigits) << c.fourDigits;
    }
}

// Runs a reader over ParseCases, once into a double and once into a float. A successful read must
// give the exact bits, and for doubles must also have consumed the whole text.
template <typename Reader>
void CheckRead(Reader read) {
    for (const auto& c : ParseCases()) {
        const char* first = c.text.data();
        const char* last = first + c.text.size();
        // No text in the table reads as -7, so finding it afterwards proves that a failed read
        // didn't write to the variable.
        double d = -7;
        auto rd = read(first, last, d);
        EXPECT_EQ(rd.ec, c.doubleError) << c.text;
        if (c.doubleError == std::errc()) {
            EXPECT_EQ(Bits<std::uint64_t>(d), c.doubleBits) << c.text;
            EXPECT_EQ(rd.ptr, last) << c.text;
        } else {
            EXPECT_EQ(d, -7) << "an out-of-range text leaves the value: " << c.text;
        }
        float f = -7;
        auto rf = read(first, last, f);
        EXPECT_EQ(rf.ec, c.floatError) << c.text;
        if (c.floatError == std::errc())
            EXPECT_EQ(Bits<std::uint32_t>(f), c.floatBits) << c.text;
        else
            EXPECT_EQ(f, -7) << c.text;
    }
    double d = 1;
    // None of these can start a number: a sign or a point needs a digit beside it, although ".5"
    // and "5." are read, and a leading plus is refused as std::from_chars does.
    for (const char* bad : {"", "-", ".", "x1", "+1"})
        EXPECT_EQ(read(bad, bad + std::strlen(bad), d).ec, std::errc::invalid_argument) << bad;
}

// Numbers as JSON writes them, with exponents: the value and how far the reading got.
template <typename Reader>
void CheckReadGeneral(Reader read) {
    // used counts the characters consumed. In "3e" no digits follow the e, so the number is 3 and
    // reading stops after one character. A number out of range is still consumed whole: "1e400"
    // gives 5 although no value comes out.
    const struct {
        const char* text;
        std::errc error;
        std::uint64_t bits;
        std::size_t used;
    } cases[] = {
        {"1.5e3", std::errc(), 0x4097700000000000ull, 5},   {"2E-7", std::errc(), 0x3e8ad7f29abcaf48ull, 4},
        {"-0.5e+1", std::errc(), 0xc014000000000000ull, 7}, {"12", std::errc(), 0x4028000000000000ull, 2},
        {"3e", std::errc(), 0x4008000000000000ull, 1},      {"1e400", std::errc::result_out_of_range, 0, 5},
        {"4e-400", std::errc::result_out_of_range, 0, 6},   {"e5", std::errc::invalid_argument, 0, 0},
    };
    for (const auto& c : cases) {
        double v = -7;
        auto r = read(c.text, c.text + std::strlen(c.text), v);
        EXPECT_EQ(r.ec, c.error) << c.text;
        if (c.error == std::errc()) {
            EXPECT_EQ(Bits<std::uint64_t>(v), c.bits) << c.text;
        }
        // Where the text isn't a number at all, the end position isn't compared.
        if (c.error != std::errc::invalid_argument) {
            EXPECT_EQ(static_cast<std::size_t>(r.ptr - c.text), c.used) << c.text;
        }
    }
}

// Wraps the calls in an object, because an overloaded or templated function can't be passed by
// name alone. The argument pack carries three or four arguments with their types, so a float stays
// a float and the precision is optional.
struct Chars {
    template <typename... A>
    auto operator()(A... a) const {
        return CharConv::ToScientific(a...);
    }
};
// The same adapter over the Portable forms, so CheckWritten holds both to one set of texts.
struct PortableChars {
    template <typename... A>
    auto operator()(A... a) const {
        return CharConv::Portable::ToScientific(a...);
    }
};
// The value is taken by reference, unlike the arguments in Chars, because the reader stores its
// result in the caller's variable. T follows that variable, so one object serves the double and
// the float reads.
struct Read {
    template <typename T>
    auto operator()(const char* f, const char* l, T& v) const {
        return CharConv::FromFixed(f, l, v);
    }
};
struct PortableRead {
    template <typename T>
    auto operator()(const char* f, const char* l, T& v) const {
        return CharConv::Portable::FromFixed(f, l, v);
    }
};

}  // namespace

// Uses the functions as this build provides them, whichever implementation stands behind them. The
// general reader is checked for doubles only, so a plain lambda is enough there.
TEST(CharConvTest, ThisBuildWritesAndReadsTheTablesTexts) {
    CheckWritten(Chars{});
    CheckRead(Read{});
    CheckReadGeneral([](const char* f, const char* l, double& v) { return CharConv::FromGeneral(f, l, v); });
}

// Calls the Portable forms directly and is compiled in every build, so they are also exercised
// where they aren't the ones in normal use.
TEST(CharConvTest, ThePrintfFormsWriteAndReadTheTablesTexts) {
    CheckWritten(PortableChars{});
    CheckRead(PortableRead{});
    CheckReadGeneral([](const char* f, const char* l, double& v) { return CharConv::Portable::FromGeneral(f, l, v); });
}

// The texts the store and the JSON files keep, through the JSON tree and composite formatting.
TEST(CharConvTest, StoredAndFormattedNumbersAreTheTablesTexts) {
    // value is held as a double and narrowed when isFloat is set: 123456.789 then has only a
    // float's digits and is stored as "123456.79". Stored texts have no exponent, so 2.5e-7 is
    // written out as "0.00000025" and 1e20 with all its zeros.
    const struct {
        double value;
        bool isFloat;
        const char* stored;
    } cases[] = {
        {0.1, false, "0.1"},
        {0.1, true, "0.1"},
        {1e20, true, "100000000000000000000"},
        {2.5e-7, false, "0.00000025"},
        {1.0 / 3, false, "0.3333333333333333"},
        {-0.0, false, "-0"},
        {123456.789, true, "123456.79"},
    };
    for (const auto& c : cases) {
        const std::string text =
            c.isFloat ? JsonText::FromFloat(static_cast<float>(c.value)) : JsonText::FromDouble(c.value);
        EXPECT_EQ(text, c.stored);
        // The text must read back to the exact value, not a close one. As -0.0 == 0.0, the minus
        // sign of zero is covered by the text comparison above alone.
        if (c.isFloat)
            EXPECT_EQ(JsonText::ToFloat(text), static_cast<float>(c.value)) << text;
        else
            EXPECT_EQ(JsonText::ToDouble(text), c.value) << text;
    }
    EXPECT_EQ(Format("{0} ms ({1:0.} fps)", {33.3f, 30.2f}), "33.3 ms (30 fps)");
    // 2.25 is exactly halfway and rounds away from zero to 2.3, where printf's usual
    // round-half-to-even would give 2.2.
    EXPECT_EQ(Format("{0:0.0}", {2.25}), "2.3");
    // Unlike the stored texts, a plain placeholder switches to an exponent for small values.
    EXPECT_EQ(Format("{0}", {1e-5}), "1E-05");
}

#if defined(__GLIBCXX__)
// Every power of two (where the values that read back reach further above than below) and a
// spread of random bit patterns: the printf forms give the standard library's texts.
TEST(CharConvTest, ThePrintfFormsMatchTheStandardLibraryEverywhere) {
    char a[128], b[128];
    std::string ours, theirs;
    // Generic so that one body compares doubles and floats. Both texts are kept outside the lambda
    // so the failure messages can show them after the call.
    auto same = [&](auto v) {
        ours = Text(a, CharConv::Portable::ToScientific(a, a + sizeof a, v));
        theirs = Text(b, std::to_chars(b, b + sizeof b, v, std::chars_format::scientific));
        return ours == theirs;
    };
    int mismatches = 0;
    // 2^-1074 is the smallest subnormal and 2^1023 the largest power of two that is finite, so
    // std::ldexp is exact throughout; the float loop runs from 2^-149 to 2^127 for the same
    // reason.
    for (int e = -1074; e <= 1023; ++e)
        if (!same(std::ldexp(1.0, e))) ADD_FAILURE() << "2^" << e << " " << ours << " vs " << theirs, ++mismatches;
    for (int e = -149; e <= 127; ++e)
        if (!same(std::ldexp(1.f, e))) ADD_FAILURE() << "2^" << e << "f " << ours << " vs " << theirs, ++mismatches;
    // The fixed seed gives the same values on every run, so a failure can be repeated.
    std::mt19937_64 rng(7);
    // Stops after ten mismatches, counting those of the powers above, so one general difference
    // doesn't flood the log.
    for (int i = 0; i < 100000 && mismatches < 10; ++i) {
        // Random bits spread over all exponents, which evenly spread values wouldn't. They can
        // also form NaN or infinity, which are filtered out before the comparison.
        const double d = Bits<double>(rng());
        const float f = Bits<float>(static_cast<std::uint32_t>(rng()));
        if (std::isfinite(d) && !same(d)) ADD_FAILURE() << ours << " vs " << theirs, ++mismatches;
        if (std::isfinite(f) && !same(f)) ADD_FAILURE() << ours << " vs " << theirs, ++mismatches;
    }
    for (int i = 0; i < 20000 && mismatches < 10; ++i) {
        // Decimal texts of every length, read both ways.
        std::string t = std::to_string(rng() % 1000000) + "." + std::to_string(rng());
        // Keeps between one character and the whole text, never none. The cut may fall before the
        // point, just after it as in "123.", or within the fraction.
        t.resize(1 + rng() % t.size());
        double x = 0, y = 0;
        auto rx = CharConv::Portable::FromFixed(t.data(), t.data() + t.size(), x);
        auto ry = std::from_chars(t.data(), t.data() + t.size(), y, std::chars_format::fixed);
        // Both variables start at 0, so a read that fails on both sides without storing anything
        // also compares equal.
        if (rx.ec != ry.ec || rx.ptr != ry.ptr || Bits<std::uint64_t>(x) != Bits<std::uint64_t>(y))
            ADD_FAILURE() << t, ++mismatches;
        float fx = 0, fy = 0;
        auto rfx = CharConv::Portable::FromFixed(t.data(), t.data() + t.size(), fx);
        auto rfy = std::from_chars(t.data(), t.data() + t.size(), fy, std::chars_format::fixed);
        if (rfx.ec != rfy.ec || Bits<std::uint32_t>(fx) != Bits<std::uint32_t>(fy)) ADD_FAILURE() << t, ++mismatches;
    }
    EXPECT_EQ(mismatches, 0);
}
#endif
