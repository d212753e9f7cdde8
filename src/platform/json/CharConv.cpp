/*
 * Turns floating-point numbers into scientific text and back, reporting the outcome the way the
 * standard character conversions do. The outer functions go straight to the standard library where
 * QV_STD_FLOAT_CHARS is defined and to Portable otherwise, so the path is fixed at compile time.
 * In Portable, writing formats into a local buffer with snprintf, for the shortest form checks
 * each candidate by reading it back, and ends in Copy. Reading scans the accepted characters
 * itself and hands only that span to strtof or strtod. No state is kept between calls.
 */
#include "platform/json/CharConv.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// libstdc++ and a newer libc++ have the floating-point forms; the web's libc++ does not.
#if defined(__cpp_lib_to_chars) || (defined(__GLIBCXX__) && __GNUC__ >= 11)
#define QV_STD_FLOAT_CHARS 1
#endif

namespace Quorvane::Engine::CharConv {

namespace Portable {
namespace {

// Floats go through strtof, because strtod followed by a cast would round twice and could land on
// a neighbouring float. The text must end in a NUL.
template <typename T>
T ReadBack(const char* text) {
    if constexpr (sizeof(T) == sizeof(float))
        return std::strtof(text, nullptr);
    else
        return std::strtod(text, nullptr);
}

// All or nothing: when the text does not fit, nothing is written and the returned pointer is
// `last`, as std::to_chars reports it. No NUL is added.
std::to_chars_result Copy(char* first, char* last, const char* text, std::size_t n) {
    if (static_cast<std::size_t>(last - first) < n) return {last, std::errc::value_too_large};
    std::memcpy(first, text, n);
    return {first + n, std::errc()};
}

// "inf", "-inf", "nan", "-nan", as the standard forms write them.
bool NonFinite(double value, std::string& out) {
    if (std::isnan(value))
        out = std::signbit(value) ? "-nan" : "nan";
    else if (std::isinf(value))
        out = value < 0 ? "-inf" : "inf";
    else
        return false;
    return true;
}

// Adds one to the last digit of a mantissa "d.ddd" (with an optional '-'), carrying: 9.99 becomes
// 1.00 with the exponent one up.
void NextUp(std::string& mantissa, int& exponent) {
    const std::size_t start = mantissa[0] == '-' ? 1 : 0;
    // Walks from the last digit to the first. In 1.29 the 9 becomes 0 and the carry turns the 2
    // into 3, giving 1.30.
    for (std::size_t i = mantissa.size(); i-- > start;) {
        char& c = mantissa[i];
        if (c == '.') continue;
        if (c < '9') {
            ++c;
            return;
        }
        c = '0';
    }
    // Reached only when each digit was a 9 and has become 0, so a leading 1 and a higher exponent
    // express the carry.
    mantissa[start] = '1';
    ++exponent;
}

std::string Scientific(const std::string& mantissa, int exponent) {
    char e[16];
    // The sign is written apart so that %02d pads the digits alone: 5 gives e+05, -7 gives e-07
    // and -300 gives e-300.
    std::snprintf(e, sizeof e, "e%c%02d", exponent < 0 ? '-' : '+', exponent < 0 ? -exponent : exponent);
    return mantissa + e;
}

// Splits printf's "%.*e" output into its mantissa and exponent.
void Split(const char* text, std::string& mantissa, int& exponent) {
    // The text must hold an 'e', so infinities and NaN have to be dealt with before this is
    // called. atoi accepts the sign, so "+05" reads as 5.
    const char* e = std::strchr(text, 'e');
    mantissa.assign(text, e);
    exponent = std::atoi(e + 1);
}

std::string StripZeros(std::string mantissa) {
    // Without a point there are no fraction zeros to drop. With one, the loop below stops at the
    // point at the latest: "1.500" becomes "1.5" and "2.000" becomes "2".
    if (mantissa.find('.') == std::string::npos) return mantissa;
    while (mantissa.back() == '0') mantissa.pop_back();
    if (mantissa.back() == '.') mantissa.pop_back();
    return mantissa;
}

// The shortest digits that read back to the value; among several, the nearest to it. Tried by
// length: the correctly rounded digits of that length, then the next ones up in the last place.
// At a power of two the values that read back reach twice as far above as below, so the nearest
// digits may lie below and miss while the next ones up still read back.
template <typename T>
std::to_chars_result Shortest(char* first, char* last, T value) {
    std::string text;
    if (NonFinite(value, text)) return Copy(first, last, text.data(), text.size());
    // The comparison holds for -0.0 too, so signbit is what keeps its sign.
    if (value == 0) {
        text = std::signbit(value) ? "-0e+00" : "0e+00";
        return Copy(first, last, text.data(), text.size());
    }
    // 9 significant digits identify any float and 17 any double, so the search can end there.
    const int maxDigits = sizeof(T) == sizeof(float) ? 9 : 17;
    char buf[64];
    for (int n = 1; n <= maxDigits; ++n) {
        // One digit stands before the point, so n significant digits need a precision of n - 1.
        std::snprintf(buf, sizeof buf, "%.*e", n - 1, static_cast<double>(value));
        if (ReadBack<T>(buf) == value) {
            std::string m;
            int exponent;
            Split(buf, m, exponent);
            text = Scientific(StripZeros(m), exponent);
            return Copy(first, last, text.data(), text.size());
        }
        std::string m;
        int exponent;
        Split(buf, m, exponent);
        NextUp(m, exponent);
        const std::string up = Scientific(m, exponent);
        // 2^-44 is 5.684341886080801487e-14. At 16 digits printf ends in 801, which reads back as
        // the double below, while 802 still reads back as the value and saves a 17th digit.
        if (ReadBack<T>(up.c_str()) == value) {
            // A carry can leave zeros at the end, as in 1.00 from 9.99, so they are stripped here
            // too.
            text = Scientific(StripZeros(m), exponent);
            return Copy(first, last, text.data(), text.size());
        }
    }
    // The last round of the loop already reads back when printf and strtod round correctly; this
    // gives the longest form for a library that does not.
    std::snprintf(buf, sizeof buf, "%.*e", maxDigits - 1, static_cast<double>(value));
    return Copy(first, last, buf, std::strlen(buf));
}

std::to_chars_result Rounded(char* first, char* last, double value, int precision) {
    std::string text;
    if (NonFinite(value, text)) return Copy(first, last, text.data(), text.size());
    char buf[512];
    int n = std::snprintf(buf, sizeof buf, "%.*e", precision < 0 ? 6 : precision, value);
    // snprintf returns the length it wanted, so a count at or over the buffer size means cut text.
    // It is reported as too large, whatever room the caller has.
    if (n < 0 || static_cast<std::size_t>(n) >= sizeof buf) return {last, std::errc::value_too_large};
    return Copy(first, last, buf, static_cast<std::size_t>(n));
}

template <typename T>
std::from_chars_result Read(const char* first, const char* last, T& value, bool exponent) {
    // An optional '-', digits with at most one '.', at least one digit; in general form then an
    // optional exponent, which counts only when digits follow it.
    const char* p = first;
    // Only a minus is taken. A leading '+' ends the scan with no digits, as std::from_chars has
    // it.
    if (p < last && *p == '-') ++p;
    bool digits = false, nonZero = false, point = false;
    for (; p < last; ++p) {
        if (*p >= '0' && *p <= '9') {
            digits = true;
            nonZero = nonZero || *p != '0';
        } else if (*p == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    // The pointer goes back to the start, which tells the caller that nothing was consumed.
    if (!digits) return {first, std::errc::invalid_argument};
    if (exponent && p < last && (*p == 'e' || *p == 'E')) {
        const char* q = p + 1;
        if (q < last && (*q == '+' || *q == '-')) ++q;
        // In "1.5e" or "2e+x" no digit follows, so p stays on the 'e' and the number ends before
        // it.
        if (q < last && *q >= '0' && *q <= '9') {
            while (q < last && *q >= '0' && *q <= '9') ++q;
            p = q;
        }
    }
    // The copy supplies the NUL that strtod needs and keeps it from reading on into characters the
    // scan refused, such as an exponent in fixed form.
    const std::string text(first, p);
    const T v = ReadBack<T>(text.c_str());
    // strtod gives infinity on overflow and can give 0 on underflow. nonZero tells such a 0 from a
    // written one: "0.000" is fine, "1e-400" is out of range.
    if (std::isinf(v) || (v == 0 && nonZero)) return {p, std::errc::result_out_of_range};
    value = v;
    return {p, std::errc()};
}

}  // namespace

std::to_chars_result ToScientific(char* first, char* last, double value) { return Shortest(first, last, value); }
std::to_chars_result ToScientific(char* first, char* last, float value) { return Shortest(first, last, value); }
std::to_chars_result ToScientific(char* first, char* last, double value, int precision) {
    return Rounded(first, last, value, precision);
}
std::to_chars_result ToScientific(char* first, char* last, float value, int precision) {
    // Widening a float to double is exact, so the digits are still rounded only once.
    return Rounded(first, last, static_cast<double>(value), precision);
}
std::from_chars_result FromFixed(const char* first, const char* last, double& value) {
    return Read(first, last, value, false);
}
std::from_chars_result FromFixed(const char* first, const char* last, float& value) {
    return Read(first, last, value, false);
}
std::from_chars_result FromGeneral(const char* first, const char* last, double& value) {
    return Read(first, last, value, true);
}

}  // namespace Portable

#ifdef QV_STD_FLOAT_CHARS
std::to_chars_result ToScientific(char* first, char* last, double value) {
    return std::to_chars(first, last, value, std::chars_format::scientific);
}
// The float overload matters: 0.1f gives "1e-01" here, but as a double it would give
// "1.0000000149011612e-01".
std::to_chars_result ToScientific(char* first, char* last, float value) {
    return std::to_chars(first, last, value, std::chars_format::scientific);
}
std::to_chars_result ToScientific(char* first, char* last, double value, int precision) {
    return std::to_chars(first, last, value, std::chars_format::scientific, precision);
}
std::to_chars_result ToScientific(char* first, char* last, float value, int precision) {
    return std::to_chars(first, last, value, std::chars_format::scientific, precision);
}
// With the fixed format an exponent is not consumed: "1e5" reads as 1 and the pointer stays on the
// 'e'.
std::from_chars_result FromFixed(const char* first, const char* last, double& value) {
    return std::from_chars(first, last, value, std::chars_format::fixed);
}
std::from_chars_result FromFixed(const char* first, const char* last, float& value) {
    return std::from_chars(first, last, value, std::chars_format::fixed);
}
std::from_chars_result FromGeneral(const char* first, const char* last, double& value) {
    return std::from_chars(first, last, value);
}
#else
// The Portable:: qualifier is needed in these forwards; without it each would call itself.
std::to_chars_result ToScientific(char* first, char* last, double value) {
    return Portable::ToScientific(first, last, value);
}
std::to_chars_result ToScientific(char* first, char* last, float value) {
    return Portable::ToScientific(first, last, value);
}
std::to_chars_result ToScientific(char* first, char* last, double value, int precision) {
    return Portable::ToScientific(first, last, value, precision);
}
std::to_chars_result ToScientific(char* first, char* last, float value, int precision) {
    return Portable::ToScientific(first, last, value, precision);
}
std::from_chars_result FromFixed(const char* first, const char* last, double& value) {
    return Portable::FromFixed(first, last, value);
}
std::from_chars_result FromFixed(const char* first, const char* last, float& value) {
    return Portable::FromFixed(first, last, value);
}
std::from_chars_result FromGeneral(const char* first, const char* last, double& value) {
    return Portable::FromGeneral(first, last, value);
}
#endif

}  // namespace Quorvane::Engine::CharConv
