#pragma once
// Composite formatting: numbered placeholders filled from a list of arguments, in the style of
// the common composite formatters.
//
//   Format("{0} ms ({1:0.} fps)", {33.3f, 30.2f})   -> "33.3 ms (30 fps)"
//   Format("Size {0}x{1} px", {1080, 1920})          -> "Size 1080x1920 px"
//   Format("{{{0}}}", {true})                        -> "{True}"
//
// Placeholder: "{" index [ "," alignment ] [ ":" format ] "}" (blanks allowed after the index and
// around the alignment). "{{" and "}}" stand for a brace. Alignment pads with blanks to its width,
// on the left when positive, on the right when negative.
//
// Default forms: integers in decimal; floats and doubles as the shortest text that reads back to
// the same value (1.5f -> "1.5", 1.0 -> "1", 0.1f -> "0.1"), switching to "1E+15" style when the
// decimal exponent reaches 7 digits past the shortest digits for a float, 15 for a double, or is
// below -4 ("1E-05"); NaN, Infinity, -Infinity; bools "True" / "False"; texts as they are.
//
// Formats apply to numbers (bools and texts ignore them):
//   custom patterns of '0' (digit or zero), '#' (digit if any), '.', ',' (grouping between digit
//   places; scaling by 1000 right before the point), '%', quoted 'literals' and \x escapes, and up
//   to three ';' sections (positive; negative; zero): "0.0" one decimal, "0." no decimals, "#,##0.00".
//   Rounding is half away from zero on the value's 15 (double) or 7 (float) significant digits;
//   a value that rounds to zero shows no minus sign;
//   standard formats "Dn" (integers only), "Fn", "Nn" (grouped), "Gn", "R" (n optional).
// Exponent patterns ("0.0E+0") and other standard formats (C, E, P, X) are not supported.
//
// Errors: a malformed pattern (a lone brace, a bad placeholder), an index beyond the arguments or an
// unsupported format give an error: Format then returns the pattern unchanged; TryFormat reports
// the reason. Nothing throws and nothing is logged here.
#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace Quorvane::Engine {

class FormatArg {
public:
    // Int: signed 16-, 32- and 64-bit integers; UInt: unsigned 16-, 32- and 64-bit; Byte: 8-bit
    // (signed char / unsigned char; plain char is a one-character text).
    enum class Kind : std::uint8_t { Int, UInt, Byte, Float, Double, Bool, Text };

    template <std::integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, char>) FormatArg(T v) {
        if constexpr (sizeof(T) == 1) {
            kind_ = Kind::Byte;
            i_ = v;
        } else if constexpr (std::is_signed_v<T>) {
            kind_ = Kind::Int;
            i_ = v;
        } else {
            kind_ = Kind::UInt;
            u_ = v;
        }
    }
    FormatArg(bool v) : kind_(Kind::Bool), b_(v) {}
    FormatArg(float v) : kind_(Kind::Float), d_(v) {}
    FormatArg(double v) : kind_(Kind::Double), d_(v) {}
    FormatArg(char c) : kind_(Kind::Text), s_(1, c) {}
    FormatArg(const char* s) : kind_(Kind::Text), s_(s ? s : "") {}
    FormatArg(std::string s) : kind_(Kind::Text), s_(std::move(s)) {}
    FormatArg(std::string_view s) : kind_(Kind::Text), s_(s) {}

    Kind GetKind() const { return kind_; }
    bool IsInteger() const { return kind_ == Kind::Int || kind_ == Kind::UInt || kind_ == Kind::Byte; }
    // The value as a 64-bit float: integers converted, bools 1 / 0, texts 0.
    double AsDouble() const;
    // The value of a signed integer (Int, Byte) or bool; 0 for other kinds.
    std::int64_t AsInt64() const { return kind_ == Kind::Bool ? (b_ ? 1 : 0) : i_; }
    // The value of an unsigned integer (UInt); 0 for other kinds.
    std::uint64_t AsUInt64() const { return u_; }
    bool AsBool() const { return b_; }
    const std::string& AsText() const { return s_; }

    // The argument formatted alone: its default form (empty format) or with a numeric format.
    // False with a reason when the format is not supported for this argument.
    bool ToString(std::string_view format, std::string& out, std::string* error = nullptr) const;
    std::string ToString() const;

private:
    Kind kind_;
    bool b_ = false;
    std::int64_t i_ = 0;
    std::uint64_t u_ = 0;
    double d_ = 0;  // Float arguments keep their float value exactly
    std::string s_;
};

// The pattern with its placeholders filled; on an error, the pattern unchanged.
std::string Format(const std::string& pattern, const std::vector<FormatArg>& args);
// The pattern formatted into out; false with the reason ("Format error at position N: ...") and out
// set to the pattern unchanged on an error.
bool TryFormat(const std::string& pattern, const std::vector<FormatArg>& args, std::string& out,
               std::string* error = nullptr);

}  // namespace Quorvane::Engine
