#pragma once
// Floating-point text as std::to_chars and std::from_chars make it, on every build. The web's
// standard library has only their integer forms, so there the same texts are built on printf and
// strtod (`Portable`, compiled everywhere so the native tests hold it against the standard one).
// The store and the JSON files go through these, so both builds must give the same texts.
#include <charconv>

namespace Quorvane::Engine::CharConv {

// The shortest digits that read back to the value, in scientific form ("1.5e+00", "-2e-07").
std::to_chars_result ToScientific(char* first, char* last, double value);
std::to_chars_result ToScientific(char* first, char* last, float value);
// The value rounded to `precision` digits after the point, in scientific form (printf's "%.*e").
std::to_chars_result ToScientific(char* first, char* last, double value, int precision);
std::to_chars_result ToScientific(char* first, char* last, float value, int precision);
// Reads a number in fixed form (no exponent); a value beyond the type's range, or one that rounds
// to zero from non-zero digits, is result_out_of_range and leaves `value` as it was.
std::from_chars_result FromFixed(const char* first, const char* last, double& value);
std::from_chars_result FromFixed(const char* first, const char* last, float& value);
// The same for a number that may also have an exponent ("1.5e3", "2E-7").
std::from_chars_result FromGeneral(const char* first, const char* last, double& value);

namespace Portable {
std::to_chars_result ToScientific(char* first, char* last, double value);
std::to_chars_result ToScientific(char* first, char* last, float value);
std::to_chars_result ToScientific(char* first, char* last, double value, int precision);
std::to_chars_result ToScientific(char* first, char* last, float value, int precision);
std::from_chars_result FromFixed(const char* first, const char* last, double& value);
std::from_chars_result FromFixed(const char* first, const char* last, float& value);
std::from_chars_result FromGeneral(const char* first, const char* last, double& value);
}  // namespace Portable

}  // namespace Quorvane::Engine::CharConv
