/*
 * Looks up texts in a JSON tree for the current locale, picks plural forms by the first argument
 * and fills the arguments in. The settings and the tree sit in one static State: Configure changes
 * the settings and reloads, and a lookup made before any load starts one through Data. Tr finds
 * the entry, the FindSingularOrPlural methods choose a form by way of GetCountAmount and
 * PluralCategory, and Finish does the formatting. A key that is not in the tree is returned as the
 * text.
 */
#include "services/I18n.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

#include "platform/base/Log.h"
#include "platform/base/Resources.h"

namespace Quorvane {

using Engine::FormatArg;
using Engine::JsonNode;
using Engine::Log;
using Engine::SystemLanguage;

struct I18n::State {
    // Holds no value until a load gets past the locale check. A failed load stores an empty object
    // instead, so Data does not try the file again at every lookup.
    std::optional<JsonNode> translationData;
    std::vector<std::string> locales{"EN"};
    std::string _currentLocale = "EN";
    std::optional<std::string> _localePath;
    bool _isLoggingMissing = true;
};

namespace {

// Two-letter codes as the devices report them, with the older forms ("BY", "IW", "IN", "SH")
// that the translation files are named after.
constexpr std::array<std::pair<const char*, SystemLanguage>, 40> kLanguages{{
    {"AF", SystemLanguage::Afrikaans},  {"AR", SystemLanguage::Arabic},        {"EU", SystemLanguage::Basque},
    {"BY", SystemLanguage::Belarusian}, {"BG", SystemLanguage::Bulgarian},     {"CA", SystemLanguage::Catalan},
    {"ZH", SystemLanguage::Chinese},    {"CS", SystemLanguage::Czech},         {"DA", SystemLanguage::Danish},
    {"NL", SystemLanguage::Dutch},      {"EN", SystemLanguage::English},       {"ET", SystemLanguage::Estonian},
    {"FO", SystemLanguage::Faroese},    {"FI", SystemLanguage::Finnish},       {"FR", SystemLanguage::French},
    {"DE", SystemLanguage::German},     {"EL", SystemLanguage::Greek},         {"IW", SystemLanguage::Hebrew},
    {"HU", SystemLanguage::Hungarian},  {"IS", SystemLanguage::Icelandic},     {"IN", SystemLanguage::Indonesian},
    {"IT", SystemLanguage::Italian},    {"JA", SystemLanguage::Japanese},      {"KO", SystemLanguage::Korean},
    {"LV", SystemLanguage::Latvian},    {"LT", SystemLanguage::Lithuanian},    {"NO", SystemLanguage::Norwegian},
    {"PL", SystemLanguage::Polish},     {"PT", SystemLanguage::Portuguese},    {"RO", SystemLanguage::Romanian},
    {"RU", SystemLanguage::Russian},    {"SH", SystemLanguage::SerboCroatian}, {"SK", SystemLanguage::Slovak},
    {"SL", SystemLanguage::Slovenian},  {"ES", SystemLanguage::Spanish},       {"SV", SystemLanguage::Swedish},
    {"TH", SystemLanguage::Thai},       {"TR", SystemLanguage::Turkish},       {"UK", SystemLanguage::Ukrainian},
    {"VI", SystemLanguage::Vietnamese},
}};

// Each language's plural rule for a whole amount, after the Unicode CLDR tables, in the files'
// forms: CLDR's "one" and "few" as they are, its "many" and "other" both as "more". Whether 0 takes
// the files' "zero" is the entry's choice, not the rule's.
std::string OneForOne(int n) { return n == 1 ? "one" : "more"; }
std::string OneForZeroAndOne(int n) { return n == 0 || n == 1 ? "one" : "more"; }
// 1, 21, 31 ... "one"; 2-4, 22-24 ... "few"; 0, 5-20, 25-30 ... "more".
std::string EastSlavic(int n) { return I18n::GetDeclension(n, "more", "one", "few", "more"); }
// 1 alone "one"; 2-4, 22-24, 32-34 ... "few" (but not 12-14); every other amount "more".
std::string Polish(int n) {
    if (n == 1) return "one";
    const int last = n % 10, lastTwo = n % 100;
    // 112 has lastTwo 12 and gives "more", while 122 has 22 and gives "few".
    return last >= 2 && last <= 4 && (lastTwo < 12 || lastTwo > 14) ? "few" : "more";
}

// The size has to match the entries: a larger number would leave null codes at the end, which
// PluralCategory would then compare with a string.
constexpr std::array<std::pair<const char*, std::string (*)(int)>, 12> kPluralRules{{
    {"EN", OneForOne},
    {"DE", OneForOne},
    {"NL", OneForOne},
    {"IT", OneForOne},
    {"ES", OneForOne},
    {"PT", OneForOne},  // as in Portugal: 0 is not "one"
    {"TR", OneForOne},
    {"FR", OneForZeroAndOne},
    {"PL", Polish},
    {"RU", EastSlavic},
    {"UK", EastSlavic},
    {"BY", EastSlavic},
}};

// Honours the logMissing setting. Failures to load a file do not pass through here and are logged
// as errors in any case.
void Missing(bool logging, const std::string& text) {
    if (logging) Log::Warning(text);
}

}  // namespace

// Built on first use, so it is ready even for a call made while other static objects are still
// being set up.
I18n::State& I18n::state() {
    static State s;
    return s;
}

I18n& I18n::Instance() {
    static I18n instance;
    return instance;
}

// An absent option keeps its present setting. The reload runs every time, so even a call that
// changes only the logging reads the file again.
void I18n::Configure(std::optional<std::string> localePath, std::optional<std::string> newLocale,
                     std::optional<bool> logMissing, std::optional<std::vector<std::string>> locales) {
    State& s = state();
    if (localePath) s._localePath = std::move(*localePath);
    if (newLocale) s._currentLocale = std::move(*newLocale);
    if (logMissing) s._isLoggingMissing = *logMissing;
    if (locales) s.locales = std::move(*locales);
    InitConfig();
}

void I18n::SetPath(const std::string& localePath) { Configure(localePath); }
void I18n::SetLocale(const std::string& newLocale) { Configure(std::nullopt, newLocale); }
std::string I18n::GetLocale() { return state()._currentLocale; }

bool I18n::IsSupported(const std::string& locale) {
    const auto& list = state().locales;
    return std::find(list.begin(), list.end(), locale) != list.end();
}

void I18n::InitConfig() {
    State& s = state();
    // An unsupported locale leaves the tree alone, so texts loaded earlier stay in use.
    if (!IsSupported(s._currentLocale)) {
        Missing(s._isLoggingMissing, "Missing: locale [" + s._currentLocale + "] not found in supported list");
        return;
    }
    // Any failure below leaves an empty tree, so every lookup shows its key instead of failing.
    if (!s._localePath) {
        Log::Error("Translations: no folder is set for the translation files; texts show their keys");
        s.translationData = JsonNode::Object();
        return;
    }
    // A folder "Texts" and the locale "EN" give "Texts/EN", with no file extension.
    const std::string path = *s._localePath + "/" + s._currentLocale;
    auto text = Engine::Resources::LoadText(path);
    if (!text) {
        Log::Error("Translations: resource \"" + path + "\" not found; texts show their keys");
        s.translationData = JsonNode::Object();
        return;
    }
    auto parsed = JsonNode::Parse(*text);
    if (!parsed) {
        Log::Error("Translations: resource \"" + path + "\" is not valid JSON (" + parsed.error +
                   "); texts show their keys");
        s.translationData = JsonNode::Object();
        return;
    }
    // Valid JSON may also be an array or a bare value, which has no keys to look texts up by.
    if (!parsed.node.IsObject()) {
        Log::Error("Translations: resource \"" + path + "\" does not hold a JSON object; texts show their keys");
        s.translationData = JsonNode::Object();
        return;
    }
    s.translationData = std::move(parsed.node);
}

// Keeps names made of exactly two capital letters: "EN" stays, "en" and "ENG" go. The supported
// list is not changed here; that takes a call to Configure with the result.
std::vector<std::string> I18n::LocalesIn(const std::string& localePath) {
    std::vector<std::string> codes = Engine::Resources::ListTexts(localePath);
    const auto notCode = [](const std::string& name) {
        return name.size() != 2 || !std::all_of(name.begin(), name.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
    };
    codes.erase(std::remove_if(codes.begin(), codes.end(), notCode), codes.end());
    return codes;
}

// Nodes reached through the returned reference must not be kept across a Configure call, since a
// reload replaces the tree they belong to.
const JsonNode& I18n::Data() {
    State& s = state();
    if (!s.translationData) InitConfig();
    // Still nothing when the language is unsupported and no file was ever loaded.
    return s.translationData ? *s.translationData : JsonNode::None();
}

// The teens are tested before the last digit: 111 leaves 11 and takes plural, while 121 leaves 21,
// ends in 1 and takes nominativ. Only 0 itself takes zeroativ; 100 takes plural. A negative number
// other than a multiple of 100 matches none of the ranges, so -1 takes plural as well.
std::string I18n::GetDeclension(int number, const std::string& zeroativ, const std::string& nominativ,
                                const std::string& genetiv, const std::string& plural) {
    if (number == 0) return zeroativ;
    const int m = number % 100;  // truncated: negative numbers keep negative remainders
    if (m >= 11 && m <= 19) return plural;
    const int last = m % 10;
    if (last == 1) return nominativ;
    if (last >= 2 && last <= 4) return genetiv;
    return plural;
}

// The match is exact and the table is in capitals, so "en" finds nothing.
std::optional<SystemLanguage> I18n::LanguageOfCode(const std::string& code) {
    for (const auto& [c, language] : kLanguages)
        if (code == c) return language;
    return std::nullopt;
}

// An absent code and an unknown one both fall back to the device's language.
SystemLanguage I18n::ISO2ToSystemLanguage(const std::optional<std::string>& mIso2) {
    if (mIso2)
        if (auto language = LanguageOfCode(*mIso2)) return *language;
    return Engine::Application::systemLanguage();
}

// Reads the same table the other way round. Each language stands in it once, so the order of
// entries does not matter; a language without an entry gives "EN".
std::string I18n::Get2LetterISOCodeFromSystemLanguage() {
    const SystemLanguage language = Engine::Application::systemLanguage();
    for (const auto& [code, lang] : kLanguages)
        if (lang == language) return code;
    return "EN";
}

// Decides which arguments can steer the plural. GetCountAmount returns 0 for a UInt, Byte or Text
// argument whatever it holds, so a count has to be passed as a signed integer, a floating-point
// number or a bool.
bool I18n::IsNumeric(const FormatArg& expression) {
    switch (expression.GetKind()) {
        case FormatArg::Kind::Int:
        case FormatArg::Kind::Float:
        case FormatArg::Kind::Double:
        case FormatArg::Kind::Bool:
            return true;
        case FormatArg::Kind::UInt:
        case FormatArg::Kind::Byte:
        case FormatArg::Kind::Text:
            return false;
    }
    return false;
}

// Gives the plural rules the non-negative whole amount they expect, taken from the first argument
// alone. An Int of -3 counts as 3; 2.5 rounds to 2 and 3.5 to 4.
int I18n::GetCountAmount(const Args& args) {
    if (args.empty() || !IsNumeric(args[0])) return 0;
    const FormatArg& first = args[0];
    const double value = first.AsDouble();

    // The magnitude of the value rounded to a whole number, halves to the even neighbour.
    double magnitude;
    if (first.GetKind() == FormatArg::Kind::Int || first.GetKind() == FormatArg::Kind::Bool) {
        const std::int64_t v = first.AsInt64();
        magnitude = v < 0 ? -static_cast<double>(v) : static_cast<double>(v);
        if (magnitude > std::numeric_limits<int>::max()) {
            // Too large for the plural rules' int: keep the last two digits, which decide the form.
            const std::uint64_t u = v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
            // Negating in unsigned arithmetic avoids overflow for the smallest 64-bit value. The
            // added 100 keeps the result clear of 0 and 1: 5000000001 becomes 101, which Polish
            // rightly calls "more", where a bare 1 would give "one".
            return static_cast<int>(u % 100) + 100;
        }
    } else {
        const double rounded = std::nearbyint(value);  // the default rounding mode: ties to even
        if (!std::isfinite(rounded)) return 2;         // no whole amount: counted like a fraction
        magnitude = std::fabs(rounded);
        // The same reduction for large floating-point values: 5e9 leaves 0 and becomes 100, so it
        // cannot be taken for zero.
        if (magnitude > std::numeric_limits<int>::max()) return static_cast<int>(std::fmod(magnitude, 100.0)) + 100;
    }

    const int a = static_cast<int>(magnitude);
    // Only an exact 1 or -1 counts as one: 1.2 rounds to 1 but is counted as 2, which gives "more"
    // in English.
    if (a == 1) return std::fabs(value) == 1.0 ? 1 : 2;
    // In the same way 0.4 rounds to 0 but is counted as 2, so the "zero" text is kept for a true
    // zero or for an argument that is not counted.
    if (a == 0) return value != 0 ? 2 : 0;
    return a;
}

std::string I18n::PluralCategory(const std::string& locale, int amount) {
    for (const auto& [code, rule] : kPluralRules)
        if (locale == code) return rule(amount);
    return OneForOne(amount);  // CLDR's commonest rule, for a language without one of its own
}

std::string I18n::PluralForm(const JsonNode& forms, const Args& args) {
    const int amount = GetCountAmount(args);
    // An entry with its own "zero" text uses it for 0. Without one, 0 follows the language's rule:
    // "more" in English, "one" in French.
    if (amount == 0 && !forms["zero"].IsNone()) return "zero";
    return PluralCategory(state()._currentLocale, amount);
}

std::string I18n::Finish(const std::string& key, const std::string& text, const Args& args) {
    // Without arguments the text skips the formatter, so placeholders in it appear as written.
    if (args.empty()) return text;
    std::string out, error;
    if (!Engine::TryFormat(text, args, out, &error))
        Missing(state()._isLoggingMissing, "Translation for: " + key + " cannot be formatted: " + error);
    return out;  // the text unchanged when it could not be formatted
}

// No other form stands in for a missing one: in English, an entry holding just "one" shows its key
// for an amount of 5.
std::string I18n::FindSingularOrPlural(const std::string& key, const Args& args) const {
    const JsonNode& forms = Data()[key];
    const std::string form = PluralForm(forms, args);
    const JsonNode& text = forms[form];
    if (text.IsNone()) {
        Missing(state()._isLoggingMissing, "Missing singPlurKey: " + form + " for:" + key);
        return key;
    }
    return text.Text();
}

std::string I18n::FindSingularOrPlural(const JsonNode& translationOptions, const Args& args) const {
    const JsonNode& text = translationOptions[PluralForm(translationOptions, args)];
    return text.IsNone() ? std::string() : text.Text();
}

std::string I18n::Tr(const std::string& key, const Args& args) const {
    const JsonNode& entry = Data()[key];
    if (entry.IsNone()) {
        Missing(state()._isLoggingMissing, "Missing translation for: " + key);
        return key;
    }
    // An object with members is taken as a set of plural forms, anything else as plain text.
    // Called without arguments, such a set is read for the amount 0.
    const std::string text = entry.IsObject() && entry.Count() > 0 ? FindSingularOrPlural(key, args) : entry.Text();
    return Finish(key, text, args);
}

// The subkey matters only when the entry is an object with members; a plain text entry is returned
// whatever the subkey. The subkey's node may itself be a text or a set of plural forms.
std::string I18n::Tr(const std::string& key, const std::string& subkey, const Args& args) const {
    const JsonNode& entry = Data()[key];
    if (entry.IsNone()) {
        Missing(state()._isLoggingMissing, "Missing translation for: " + key);
        return key;
    }
    std::string text;
    if (entry.IsObject() && entry.Count() > 0) {
        const JsonNode& sub = entry[subkey];
        if (sub.IsNone()) {
            Missing(state()._isLoggingMissing, "Missing translation for: " + key + "." + subkey);
            // Unlike a missing key, which returns at once, this goes on through Finish, so the key
            // is formatted when there are arguments.
            text = key;
        } else if (sub.IsObject() && sub.Count() > 0) {
            text = FindSingularOrPlural(sub, args);
        } else {
            text = sub.Text();
        }
    } else {
        text = entry.Text();
    }
    return Finish(key, text, args);
}

}  // namespace Quorvane
