#pragma once
// Translations: turns the interface's keys into the texts of the current language. One JSON file
// per language code lives in the translations folder; a key maps to a text, to a set of plural
// forms ("zero", "one", "few", "more") or, for the two-level lookup, to an object of sub-keys.
// Texts may hold composite-format placeholders ("{0}") filled from the lookup's arguments.
//
// The state is process-wide; every user translates through the one object, `Instance()`.
// The lookup is called `Tr` (the short underscore name is reserved in C++).
#include <optional>
#include <string>
#include <vector>

#include "platform/base/Application.h"
#include "platform/json/Format.h"
#include "platform/json/JsonNode.h"

namespace Quorvane {

class I18n {
public:
    using Args = std::vector<Engine::FormatArg>;

    static I18n& Instance();

    // Each argument that is given replaces its setting (the locales list is copied); then the
    // current language's file is loaded again.
    static void Configure(std::optional<std::string> localePath = std::nullopt,
                          std::optional<std::string> newLocale = std::nullopt,
                          std::optional<bool> logMissing = std::nullopt,
                          std::optional<std::vector<std::string>> locales = std::nullopt);
    static void SetPath(const std::string& localePath);
    static void SetLocale(const std::string& newLocale);
    static std::string GetLocale();
    // Exact, case-sensitive match against the supported codes ("en" is not "EN").
    static bool IsSupported(const std::string& locale);
    // Loads the current language's file, when the language is supported.
    static void InitConfig();
    // The codes of the languages with a file in the resource folder localePath: the names of two
    // upper-case letters ("DE", "EN"), sorted.
    static std::vector<std::string> LocalesIn(const std::string& localePath);

    // One of four words for a number: 0 -> zeroativ; last two digits 11..19 -> plural; last digit
    // 1 -> nominativ; 2..4 -> genetiv; otherwise plural (so negative numbers give plural). The
    // plural rule of Russian, Ukrainian and Belarusian.
    static std::string GetDeclension(int number, const std::string& zeroativ, const std::string& nominativ,
                                     const std::string& genetiv, const std::string& plural);
    // The form a language gives a whole amount: "one", "few" or "more", by its own rule (a code
    // without one gets "one" for 1 and "more" otherwise). The lookups put "zero" before it for 0
    // where the entry has that form.
    static std::string PluralCategory(const std::string& locale, int amount);

    // The language of a two-letter code in upper case ("DE"); the device's language for a code
    // not in the table (including "de") or for none.
    static Engine::SystemLanguage ISO2ToSystemLanguage(const std::optional<std::string>& mIso2);
    // The language of a code in the table, or none (the runner's --lang asks this).
    static std::optional<Engine::SystemLanguage> LanguageOfCode(const std::string& code);
    // The code of the device's language; "EN" for a language outside the table.
    static std::string Get2LetterISOCodeFromSystemLanguage();

    // The amount that picks a plural form: taken from the first argument when it is numeric,
    // never negative; whole ones give themselves, fractions near 0 or 1 count as 2.
    static int GetCountAmount(const Args& args);
    // Signed integers (16 to 64 bits), floats, doubles and bools have an amount; texts, unsigned
    // and 8-bit integers do not.
    static bool IsNumeric(const Engine::FormatArg& expression);

    // The text for key, its plural form chosen by the first argument and its placeholders filled
    // from args. A missing key gives the key itself, unformatted.
    std::string Tr(const std::string& key, const Args& args = {}) const;
    // The text for subkey inside the entry key (an entry that is a plain text ignores subkey).
    // The arguments are not optional here so that Tr(key, {"apple"}) stays the one-level lookup.
    std::string Tr(const std::string& key, const std::string& subkey, const Args& args) const;

    // Plural-form choice for a top-level entry: the key itself (with a warning) when the file lacks
    // the chosen form.
    std::string FindSingularOrPlural(const std::string& key, const Args& args) const;
    // Plural-form choice inside a sub-entry: empty when the form is missing.
    std::string FindSingularOrPlural(const Engine::JsonNode& translationOptions, const Args& args) const;

private:
    I18n() = default;

    // The process-wide settings and the parsed file (translationData, locales, _currentLocale,
    // _localePath, _isLoggingMissing), made on first use so no static initialiser depends on them.
    struct State;
    static State& state();
    static const Engine::JsonNode& Data();
    // The form of `forms` the first argument picks in the current language.
    static std::string PluralForm(const Engine::JsonNode& forms, const Args& args);
    static std::string Finish(const std::string& key, const std::string& text, const Args& args);
};

}  // namespace Quorvane
