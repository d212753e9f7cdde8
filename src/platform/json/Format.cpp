/*
 * Fills the {index,width:format} placeholders of a pattern with the text of the arguments.
 * TryFormat scans the pattern and calls FormatArg::ToString for each placeholder; that turns a
 * number into a Decimal, rounds it there and lays it out by a standard letter format or, through
 * FormatCustom, by a pattern of digit places. Working on decimal digits keeps rounding and layout
 * apart from binary arithmetic. Real numbers must be known to be finite before they become a
 * Decimal. Failures travel back as false with a reason, and TryFormat then hands out the pattern
 * itself.
 */
#include "platform/json/Format.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "platform/json/CharConv.h"

namespace Quorvane::Engine {
namespace {

// A decimal number 0.d1d2d3... x 10^scale, digits without leading or trailing zeros (empty for 0).
struct Decimal {
    // Digit characters, most significant first: 123.45 is "12345" with scale 3, and 0.00123 is
    // "123" with scale -2.
    std::string digits;
    int scale = 0;
    // Kept apart from the digits, so it can still be true after rounding to zero; the code that
    // prints decides whether a minus then shows.
    bool negative = false;
};

// Each leading zero dropped takes one from the scale: "0012" with scale 3 becomes "12" with scale
// 1, both 1.2. Zero gets scale 0, so that it has one form.
void Normalise(Decimal& d) {
    std::size_t lead = 0;
    while (lead < d.digits.size() && d.digits[lead] == '0') ++lead;
    d.digits.erase(0, lead);
    d.scale -= static_cast<int>(lead);
    while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
    if (d.digits.empty()) d.scale = 0;
}

// From std::to_chars scientific output "-d.ddde+XX".
Decimal FromScientific(const char* p, const char* end) {
    Decimal d;
    if (p < end && *p == '-') {
        d.negative = true;
        ++p;
    }
    int exponent = 0;
    for (; p < end; ++p) {
        if (*p >= '0' && *p <= '9')
            d.digits.push_back(*p);
        else if (*p == 'e' || *p == 'E') {
            // std::from_chars refuses a leading '+', so it is stepped over; a '-' is left for it
            // to read.
            std::from_chars(p + 1 + (p[1] == '+'), end, exponent);
            break;
        }
    }
    // The exponent counts from after the first digit, the scale from before it, hence one more:
    // "1.5e+03" is "15" with scale 4.
    d.scale = exponent + 1;
    Normalise(d);
    return d;
}

// The shortest digits that read back to the value (as a float when isFloat).
Decimal Shortest(double v, bool isFloat) {
    char buf[64];
    // The value must be finite. 64 characters are ample, as the longest shortest form of a double
    // takes 24. The cast back to float is what yields 0.1 rather than the longer digits of the
    // widened value.
    auto r = isFloat ? CharConv::ToScientific(buf, buf + sizeof buf, static_cast<float>(v))
                     : CharConv::ToScientific(buf, buf + sizeof buf, v);
    return FromScientific(buf, r.ptr);
}

// The value rounded to sig significant digits.
Decimal Significant(double v, bool isFloat, int sig) {
    char buf[64];
    // The digit before the point counts as significant, so the precision is one less; sig must be
    // at least 1.
    auto r = isFloat ? CharConv::ToScientific(buf, buf + sizeof buf, static_cast<float>(v), sig - 1)
                     : CharConv::ToScientific(buf, buf + sizeof buf, v, sig - 1);
    return FromScientific(buf, r.ptr);
}

// Taking the magnitude unsigned leaves room for that of the most negative 64-bit integer. 1200
// becomes "12" with scale 4.
Decimal FromInteger(std::uint64_t magnitude, bool negative) {
    Decimal d;
    d.digits = std::to_string(magnitude);
    d.scale = static_cast<int>(d.digits.size());
    d.negative = negative;
    Normalise(d);
    return d;
}

// Keeps pos digits, rounding half away from zero (pos may be 0 or negative).
void Round(Decimal& d, int pos) {
    // The place to round to lies more than one above the first digit, so the value is under a
    // tenth of it: 0.04 to whole numbers has pos -1 and gives 0.
    if (pos < 0) {
        d.digits.clear();
        d.scale = 0;
        return;
    }
    if (static_cast<std::size_t>(pos) >= d.digits.size()) return;
    // One digit decides, since those after it can only add to a half. With pos 0 the first digit
    // itself is judged, so 0.5 rounds to 1 and 0.4 to 0.
    bool up = d.digits[pos] >= '5';
    d.digits.resize(pos);
    if (up) {
        // Trailing 9s would all turn into zeros, which are not stored, so they are simply cut:
        // 1.296 to two places goes from "129" to "13", which is 1.3.
        int i = pos;
        while (i > 0 && d.digits[i - 1] == '9') --i;
        if (i == 0) {
            // Nothing but 9s was kept, or nothing at all, so the result is a 1 one place higher:
            // 9.996 to two places becomes "1" with scale 2, which is 10.
            d.digits = "1";
            d.scale += 1;
        } else {
            d.digits.resize(i);
            d.digits[i - 1]++;
        }
    }
    Normalise(d);
}

// Empty when the value is below 1, so a caller that wants a "0" must add it. Zeros dropped by
// Normalise come back: "12" with scale 4 gives "1200".
std::string IntegerPart(const Decimal& d) {
    if (d.scale <= 0 || d.digits.empty()) return {};
    std::string s = d.digits.substr(0, std::min<std::size_t>(d.digits.size(), d.scale));
    s.append(d.scale - s.size(), '0');
    return s;
}

// Cuts and does not round, so the value must be rounded to `places` beforehand.
std::string FractionPart(const Decimal& d, int places) {
    std::string s;
    for (int k = 0; k < places; ++k) {
        // Negative positions are the zeros between the point and the first digit: 0.05 is "5" with
        // scale -1, so two places give '0' and then '5'.
        int idx = d.scale + k;
        s.push_back(idx >= 0 && idx < static_cast<int>(d.digits.size()) ? d.digits[idx] : '0');
    }
    return s;
}

std::string Group(const std::string& intDigits) {
    std::string out;
    for (std::size_t i = 0; i < intDigits.size(); ++i) {
        out.push_back(intDigits[i]);
        // A comma follows whenever the digits still to come are a multiple of three, so "1234567"
        // becomes "1,234,567".
        std::size_t right = intDigits.size() - 1 - i;
        if (right > 0 && right % 3 == 0) out.push_back(',');
    }
    return out;
}

bool IsNegativeZero(double v) { return v == 0 && std::signbit(v); }

// General ("G") layout of d with nMax digits before switching to scientific notation.
std::string GeneralLayout(const Decimal& d, int nMax) {
    std::string out;
    if (d.negative) out.push_back('-');
    if (d.digits.empty()) return out + "0";
    int n = static_cast<int>(d.digits.size());
    int scale = d.scale;
    // The scale is the number of integer digits. 0.0001 has scale -3 and is still written out,
    // while 0.00001 has -4 and becomes "1E-05".
    if (scale > nMax || scale < -3) {
        out.push_back(d.digits[0]);
        if (n > 1) {
            out.push_back('.');
            out.append(d.digits, 1);
        }
        // Moves from 0.d1d2 back to d1.d2, the reverse of the step in FromScientific.
        int e = scale - 1;
        out += e < 0 ? "E-" : "E+";
        int ae = e < 0 ? -e : e;
        if (ae < 10) out.push_back('0');
        out += std::to_string(ae);
    } else if (scale <= 0) {
        out += "0.";
        out.append(-scale, '0');
        out += d.digits;
    } else if (scale >= n) {
        out += d.digits;
        out.append(scale - n, '0');
    } else {
        out.append(d.digits, 0, scale);
        out.push_back('.');
        out.append(d.digits, scale);
    }
    return out;
}

// Expects a value known not to be finite: whatever is not NaN is taken as an infinity of its sign.
std::string NonFinite(double v) {
    if (std::isnan(v)) return "NaN";
    return v > 0 ? "Infinity" : "-Infinity";
}

// ---- custom numeric patterns -------------------------------------------------------------------

// Splits at ';' outside quotes and escapes.
std::vector<std::string_view> Sections(std::string_view f) {
    // The result has one to three views into `f`, which must outlive them. An empty pattern still
    // gives one empty section.
    std::vector<std::string_view> out;
    std::size_t start = 0;
    char quote = 0;
    for (std::size_t i = 0; i < f.size(); ++i) {
        char c = f[i];
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == '\\') {
            ++i;
        } else if (c == ';' && out.size() < 2) {
            out.push_back(f.substr(start, i - start));
            start = i + 1;
        }
    }
    out.push_back(f.substr(start));
    return out;
}

// What Analyse learns from one section. For "#,##0.00" that is digitCount 6, decimalPos 4,
// firstZero 3, lastZero 6 and grouping on.
struct PatternInfo {
    int digitCount = 0;   // digit places in all
    int decimalPos = -1;  // digit places before the point
    // Index of the first '0' place; the large start value means there is none and so compares
    // above any decimalPos.
    int firstZero = 0x7FFFFFFF;
    // One past the last '0' place, so that subtracting decimalPos gives the number of forced
    // decimals.
    int lastZero = 0;
    bool grouping = false;
    // Power of ten applied before rounding: 2 more for each '%', 3 less for each comma right
    // before the point.
    int scaleAdjust = 0;
};

bool Analyse(std::string_view s, PatternInfo& p, std::string* error) {
    int thousandPos = -1, thousandCount = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        switch (c) {
            case '#':
                p.digitCount++;
                break;
            case '0':
                if (p.firstZero == 0x7FFFFFFF) p.firstZero = p.digitCount;
                p.digitCount++;
                p.lastZero = p.digitCount;
                break;
            case '.':
                if (p.decimalPos < 0) p.decimalPos = p.digitCount;
                break;
            case ',':
                // A comma counts only after a digit place and before the point; elsewhere it has
                // no effect.
                if (p.digitCount > 0 && p.decimalPos < 0) {
                    if (thousandPos >= 0) {
                        // No digit place since the last comma, so this one extends the run.
                        // Otherwise the earlier comma stood between digits, which asks for
                        // grouping, and a new run starts.
                        if (thousandPos == p.digitCount) {
                            thousandCount++;
                            break;
                        }
                        p.grouping = true;
                    }
                    thousandPos = p.digitCount;
                    thousandCount = 1;
                }
                break;
            case '%':
                p.scaleAdjust += 2;
                break;
            case '\'':
            case '"': {
                auto close = s.find(c, i + 1);
                // An unclosed quote takes the rest of the section as text, the same way Emit does.
                i = close == std::string_view::npos ? s.size() : close;
                break;
            }
            case '\\':
                ++i;
                break;
            case 'E':
            case 'e':
                // Only E0, E+0 and E-0 are refused; any other 'e' is plain text.
                if (i + 1 < s.size() && (s[i + 1] == '0' || ((s[i + 1] == '+' || s[i + 1] == '-') && i + 2 < s.size() &&
                                                             s[i + 2] == '0'))) {
                    if (error) *error = "exponent patterns are not supported";
                    return false;
                }
                break;
            default:
                break;
        }
    }
    if (p.decimalPos < 0) p.decimalPos = p.digitCount;
    if (thousandPos >= 0) {
        // A last run that touches the point, or the end when there is no point, divides by 1000
        // for each comma: "0,," shows 5000000 as 5. Otherwise it stood between digits and means
        // grouping.
        if (thousandPos == p.decimalPos)
            p.scaleAdjust -= thousandCount * 3;
        else
            p.grouping = true;
    }
    return true;
}

// Writes d (already scaled and rounded for the section) through the section's pattern.
void Emit(std::string_view s, const PatternInfo& p, const Decimal& d, bool minus, std::string& out) {
    // Each place from the first '0' up to the point must show a digit, even if it is a '#': 7
    // through "000" gives "007".
    int forcedInt = p.firstZero < p.decimalPos ? p.decimalPos - p.firstZero : 0;
    int forcedFrac = p.lastZero > p.decimalPos ? p.lastZero - p.decimalPos : 0;
    int fracPlaces = p.digitCount - p.decimalPos;
    std::string intStr = IntegerPart(d);
    if (static_cast<int>(intStr.size()) < forcedInt) intStr.insert(0, forcedInt - intStr.size(), '0');
    std::string fracStr = FractionPart(d, fracPlaces);
    while (static_cast<int>(fracStr.size()) > forcedFrac && fracStr.back() == '0') fracStr.pop_back();

    if (minus) out.push_back('-');
    const int L = static_cast<int>(intStr.size());
    bool leadingDone = false;
    // Commas go by the position from the right, so they fall correctly however many digits the
    // pattern has.
    auto emitIntDigit = [&](int fromRight) {  // the digit at this position from the right
        out.push_back(intStr[L - 1 - fromRight]);
        if (p.grouping && fromRight > 0 && fromRight % 3 == 0) out.push_back(',');
    };
    auto emitLeading = [&]() {  // integer digits beyond the pattern's integer places
        if (leadingDone) return;
        leadingDone = true;
        // 12345 through "#,##0" has five digits for four places: the 1 goes out here and the
        // places add "2,345". Doing this at the first place or point keeps literal text in front
        // of the number.
        for (int r = L - 1; r >= p.decimalPos; --r) emitIntDigit(r);
    };
    int idx = 0;
    bool pointDone = false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        switch (c) {
            case '0':
            case '#':
                emitLeading();
                if (idx < p.decimalPos) {
                    int r = p.decimalPos - 1 - idx;
                    // With fewer digits than places the extra '#' prints nothing; zeros that must
                    // show were already put into intStr.
                    if (r < L) emitIntDigit(r);
                } else {
                    int j = idx - p.decimalPos;
                    if (j < static_cast<int>(fracStr.size())) out.push_back(fracStr[j]);
                }
                idx++;
                break;
            case '.':
                emitLeading();
                // The point is dropped when no decimals are left, so 3 through "0.##" gives "3".
                if (!pointDone && !fracStr.empty()) out.push_back('.');
                pointDone = true;
                break;
            case ',':
                break;
            case '\'':
            case '"': {
                auto close = s.find(c, i + 1);
                std::size_t stop = close == std::string_view::npos ? s.size() : close;
                out.append(s.substr(i + 1, stop - i - 1));
                i = stop;
                break;
            }
            case '\\':
                if (i + 1 < s.size()) out.push_back(s[++i]);
                break;
            default:
                out.push_back(c);
                break;
        }
    }
}

bool FormatCustom(const FormatArg& a, const Decimal& value, std::string_view format, std::string& out,
                  std::string* error) {
    auto sections = Sections(format);
    // Tells on the unrounded value; one that only rounds to zero is caught in the loop below. An
    // empty second or third section falls back to the first.
    bool zero = value.digits.empty();
    std::size_t section = 0;
    if (value.negative && !zero && sections.size() >= 2 && !sections[1].empty())
        section = 1;
    else if (zero && sections.size() >= 3 && !sections[2].empty())
        section = 2;
    (void)a;
    // A second round happens only when rounding leads to the zero section, which has its own
    // places and scaling and so is analysed afresh from the unrounded value.
    for (int attempt = 0; attempt < 2; ++attempt) {
        PatternInfo p;
        if (!Analyse(sections[section], p, error)) return false;
        Decimal d = value;
        if (!d.digits.empty()) d.scale += p.scaleAdjust;
        // The scaling comes first, so the decimals refer to the shown number: 0.256 through "0.0%"
        // becomes 25.6 and keeps one place.
        Round(d, d.scale + (p.digitCount - p.decimalPos));
        bool roundedZero = d.digits.empty();
        // 0.004 through "0.00;-0.00;none" rounds to zero and so prints "none".
        if (roundedZero && section != 2 && sections.size() >= 3 && !sections[2].empty()) {
            section = 2;  // rounds to zero: the zero section
            continue;
        }
        std::string s;
        // The minus is added only for the first section, as the negative one brings its own marks:
        // -5 through "0;(0)" gives "(5)". A value rounded to zero gets none.
        Emit(sections[section], p, d, section == 0 && value.negative && !roundedZero, s);
        out = std::move(s);
        return true;
    }
    return false;
}

// Accepts one letter with optional digits, such as "F2"; anything else is left to be a custom
// pattern. A precision of -1 means none was given.
bool ParseStandard(std::string_view f, char& letter, int& precision) {
    // At most nine digits can follow the letter, so the precision fits in an int.
    if (f.empty() || f.size() > 10) return false;
    char c = f[0];
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
    precision = -1;
    if (f.size() > 1) {
        precision = 0;
        for (std::size_t i = 1; i < f.size(); ++i) {
            if (f[i] < '0' || f[i] > '9') return false;
            precision = precision * 10 + (f[i] - '0');
        }
    }
    letter = static_cast<char>(c >= 'a' ? c - 'a' + 'A' : c);
    return true;
}

}  // namespace

double FormatArg::AsDouble() const {
    switch (kind_) {
        case Kind::Int:
        case Kind::Byte:
            return static_cast<double>(i_);
        case Kind::UInt:
            return static_cast<double>(u_);
        case Kind::Float:
        case Kind::Double:
            return d_;
        case Kind::Bool:
            return b_ ? 1 : 0;
        // Text is not parsed as a number; it counts as 0.
        case Kind::Text:
            return 0;
    }
    return 0;
}

std::string FormatArg::ToString() const {
    std::string out;
    // An empty format takes the default form, which cannot fail, so no reason is asked for.
    ToString({}, out, nullptr);
    return out;
}

bool FormatArg::ToString(std::string_view format, std::string& out, std::string* error) const {
    const bool isFloat = kind_ == Kind::Float;
    const bool isReal = kind_ == Kind::Float || kind_ == Kind::Double;
    // Bool, text and non-finite values ignore the format altogether, so even an unsupported one
    // succeeds for them.
    if (kind_ == Kind::Bool) {
        out = b_ ? "True" : "False";
        return true;
    }
    if (kind_ == Kind::Text) {
        out = s_;
        return true;
    }
    // Must come before any conversion to a Decimal: "inf" and "nan" hold no digits and would read
    // as zero.
    if (isReal && !std::isfinite(d_)) {
        out = NonFinite(d_);
        return true;
    }
    auto integerDecimal = [&]() {
        if (kind_ == Kind::UInt) return FromInteger(u_, false);
        // Negating in unsigned arithmetic avoids the signed overflow that the most negative value
        // would cause.
        std::uint64_t m = i_ < 0 ? std::uint64_t(0) - std::uint64_t(i_) : std::uint64_t(i_);
        return FromInteger(m, i_ < 0);
    };
    auto defaultForm = [&]() {
        // The huge limit keeps integers from switching to scientific notation.
        if (!isReal) return GeneralLayout(integerDecimal(), 0x7FFFFFFF);
        Decimal d = Shortest(d_, isFloat);
        if (d.digits.empty()) return std::string(IsNegativeZero(d_) ? "-0" : "0");
        // The limit grows with the digits, so the float 16777216, with eight of them, prints in
        // full, while the double 1E+16 with a single digit goes scientific.
        return GeneralLayout(d, std::max(static_cast<int>(d.digits.size()), isFloat ? 7 : 15));
    };
    if (format.empty()) {
        out = defaultForm();
        return true;
    }
    char letter;
    int precision;
    if (ParseStandard(format, letter, precision)) {
        // Exact enough digits for the standard formats: 9 for a float, 17 for a double.
        auto exact = [&]() { return isReal ? Significant(d_, isFloat, isFloat ? 9 : 17) : integerDecimal(); };
        switch (letter) {
            case 'R':
                out = defaultForm();
                return true;
            case 'G': {
                if (precision <= 0) {
                    out = defaultForm();
                    return true;
                }
                Decimal d = exact();
                // Rounds a second time from the 9 or 17 digits: 1234.5 with G3 keeps "123", and
                // its scale of 4 exceeds 3, so it prints as 1.23E+03.
                Round(d, precision);
                out = GeneralLayout(d, precision);
                return true;
            }
            case 'D': {
                if (!IsInteger()) {
                    if (error) *error = "format D needs an integer argument";
                    return false;
                }
                Decimal d = integerDecimal();
                std::string digits = d.digits.empty() ? "0" : IntegerPart(d);
                // The padding goes in before the sign is added, so -5 with D3 gives "-005".
                if (precision > 0 && static_cast<int>(digits.size()) < precision)
                    digits.insert(0, precision - digits.size(), '0');
                out = (d.negative ? "-" : "") + digits;
                return true;
            }
            case 'F':
            case 'N': {
                int places = precision < 0 ? 2 : precision;
                Decimal d = exact();
                // The scale counts the integer digits, so this keeps them and `places` more: 2.5
                // with F0 has pos 1 and becomes 3.
                Round(d, d.scale + places);
                std::string intStr = IntegerPart(d);
                if (intStr.empty()) intStr = "0";
                if (letter == 'N') intStr = Group(intStr);
                out.clear();
                // A value that rounded to zero loses its minus: -0.001 with F2 gives "0.00".
                if (d.negative && !d.digits.empty()) out.push_back('-');
                out += intStr;
                if (places > 0) out += "." + FractionPart(d, places);
                return true;
            }
            default:
                if (error) *error = std::string("unsupported format \"") + std::string(format) + "\"";
                return false;
        }
    }
    // Fewer digits than for the letter formats hide the binary tail: 1.005 is taken as exactly
    // that and gives 1.01 through "0.00", while F2 sees 1.0049999999999999 and gives 1.00.
    Decimal value = isReal ? Significant(d_, isFloat, isFloat ? 7 : 15) : integerDecimal();
    return FormatCustom(*this, value, format, out, error);
}

bool TryFormat(const std::string& pattern, const std::vector<FormatArg>& args, std::string& out, std::string* error) {
    // Built apart from `out`, so a failure halfway leaves no partial text there.
    std::string result;
    result.reserve(pattern.size() + 16);
    auto fail = [&](std::size_t at, const std::string& reason) {
        if (error) *error = "Format error at position " + std::to_string(at) + ": " + reason;
        out = pattern;
        return false;
    };
    const std::size_t n = pattern.size();
    auto digit = [&](std::size_t k) { return k < n && pattern[k] >= '0' && pattern[k] <= '9'; };
    std::size_t i = 0;
    while (i < n) {
        char c = pattern[i];
        if (c == '{') {
            if (i + 1 < n && pattern[i + 1] == '{') {
                result.push_back('{');
                i += 2;
                continue;
            }
            std::size_t j = i + 1;
            if (!digit(j)) return fail(i, "expected an argument index after '{' (use \"{{\" for a brace)");
            std::size_t index = 0;
            while (digit(j)) {
                index = index * 10 + (pattern[j++] - '0');
                // Checked at each digit, so the index cannot overflow however long the number is.
                if (index >= 1000000) return fail(i, "argument index too large");
            }
            while (j < n && pattern[j] == ' ') ++j;
            long width = 0;
            if (j < n && pattern[j] == ',') {
                ++j;
                while (j < n && pattern[j] == ' ') ++j;
                bool left = false;
                if (j < n && pattern[j] == '-') {
                    left = true;
                    ++j;
                }
                if (!digit(j)) return fail(j, "expected an alignment width after ','");
                while (digit(j)) {
                    width = width * 10 + (pattern[j++] - '0');
                    if (width >= 1000000) return fail(i, "alignment too large");
                }
                // The sign carries the side: a negative width pads on the right, a positive one on
                // the left.
                if (left) width = -width;
                while (j < n && pattern[j] == ' ') ++j;
            }
            std::string_view format;
            if (j < n && pattern[j] == ':') {
                std::size_t start = ++j;
                while (j < n && pattern[j] != '}') {
                    // The format ends at the first '}', even inside quotes, and may hold no '{',
                    // so a custom pattern cannot contain braces.
                    if (pattern[j] == '{') return fail(j, "'{' inside a placeholder's format");
                    ++j;
                }
                format = std::string_view(pattern).substr(start, j - start);
            }
            if (j >= n || pattern[j] != '}') return fail(i, "placeholder without its closing '}'");
            // Only indexes that are used are checked; arguments no placeholder names are ignored.
            if (index >= args.size())
                return fail(i, "argument index " + std::to_string(index) + " is beyond the " +
                                   std::to_string(args.size()) + " arguments");
            std::string text, reason;
            if (!args[index].ToString(format, text, &reason)) return fail(i, reason);
            // The width is a minimum counted in bytes, and longer text is not cut: "abc" with
            // width 6 gets three spaces.
            std::size_t w = static_cast<std::size_t>(width < 0 ? -width : width);
            if (text.size() < w) {
                if (width > 0)
                    text.insert(0, w - text.size(), ' ');
                else
                    text.append(w - text.size(), ' ');
            }
            result += text;
            i = j + 1;
        } else if (c == '}') {
            if (i + 1 < n && pattern[i + 1] == '}') {
                result.push_back('}');
                i += 2;
                continue;
            }
            return fail(i, "'}' without a matching '{' (use \"}}\" for a brace)");
        } else {
            // Copies the run up to the next brace at once. The character at i is no brace, so i
            // moves on each time.
            std::size_t next = pattern.find_first_of("{}", i);
            if (next == std::string::npos) next = n;
            result.append(pattern, i, next - i);
            i = next;
        }
    }
    out = std::move(result);
    return true;
}

// With an invalid pattern this returns the pattern unchanged and drops the reason; call TryFormat
// to learn it.
std::string Format(const std::string& pattern, const std::vector<FormatArg>& args) {
    std::string out;
    TryFormat(pattern, args, out, nullptr);
    return out;
}

}  // namespace Quorvane::Engine
