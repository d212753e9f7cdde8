// Translations: plural forms and each language's rule, the two lookups, the language table and the
// warnings.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include <SDL2/SDL_ttf.h>
#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "platform/base/Application.h"
#include "platform/base/Log.h"
#include "platform/base/Resources.h"
#include "platform/json/JsonNode.h"
#include "platform/ui/text/Font.h"
#include "services/I18n.h"

using Quorvane::I18n;
using Quorvane::Engine::Application;
using Quorvane::Engine::FormatArg;
using Quorvane::Engine::JsonNode;
using Quorvane::Engine::Log;
using Quorvane::Engine::LogLevel;
using Quorvane::Engine::Resources;
using Quorvane::Engine::SystemLanguage;

namespace {

// Each form of "throws left" starts with its own letter, so a result such as "F 3" shows which
// form was picked. "no few" lacks both "zero" and "few", "broken" never closes its placeholder,
// and "fruits" nests plain texts beside a plural object for the lookup by two keys.
const char* kTestEN = R"({
  "throws left": {"zero": "Z {0}", "one": "O {0}", "few": "F {0}", "more": "M {0}", "other": "X"},
  "no few": {"one": "{0} apple", "more": "{0} apples"},
  "plain": "Just a text",
  "hello": "Hello, {0}!",
  "broken": "Unclosed {0",
  "fruits": {
    "apple": "An apple",
    "banana": {"one": "{0} banana", "more": "{0} bananas"},
    "named": "The {0}"
  }
})";

// Adds up the entries at warning level since the last Log::Clear, each comparison counting as 0 or
// 1. Tests must clear the log after any setup step whose messages they don't want counted.
int Warnings() {
    int n = 0;
    for (auto& e : Log::Entries()) n += e.level == LogLevel::Warning;
    return n;
}
int Errors() {
    int n = 0;
    for (auto& e : Log::Entries()) n += e.level == LogLevel::Error;
    return n;
}

// EN and RU hold the same texts, so a difference between the two languages can only come from
// their plural rules. DE has a file but is left off the supported list, which the tests of refused
// locales rely on. I18n, Log and the resource root are shared by the whole process, so TearDown
// has to put them back.
class I18nTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetConsole(false);
        mRes = QuorvaneTest::MakeTempDir("i18n");
        QuorvaneTest::WriteFile(mRes / "Translations" / "EN", kTestEN);
        QuorvaneTest::WriteFile(mRes / "Translations" / "RU", kTestEN);
        QuorvaneTest::WriteFile(mRes / "Translations" / "DE.json", R"({"plain": "Nur ein Text"})");
        // The files and the root must be in place before Configure, which reads the texts at once
        // through this root. The log is cleared last, so each test starts counting from zero.
        Resources::SetRoot(mRes);
        I18n::Configure("Translations", "EN", true, std::vector<std::string>{"EN"});
        Log::Clear();
    }
    void TearDown() override {
        // Leave the game's own English loaded for whatever runs next.
        Resources::SetRoot(QUORVANE_SOURCE_RESOURCES);
        // This has to run while the root still points at the game's resources, since the next line
        // takes that root away. It also turns logging back on after a test that switched it off.
        I18n::Configure("Translations", "EN", true, std::vector<std::string>{"EN"});
        Resources::SetRoot({});
        // With an error code passed in, remove_all reports a failed delete through it and doesn't
        // throw, so a leftover temporary folder can't fail a test.
        std::error_code ec;
        std::filesystem::remove_all(mRes, ec);
    }
    // The same file read as Russian, whose rule tells "one", "few" and "more" apart at 1, 3 and 5.
    void InRussian() {
        // The nullopt arguments leave the folder and the logging switch as SetUp set them; only
        // the locale and the supported list change. RU has to be in that list, or the switch would
        // be refused.
        I18n::Configure(std::nullopt, "RU", std::nullopt, std::vector<std::string>{"EN", "RU"});
        Log::Clear();
    }
    // The static Configure and SetLocale calls act on this same single instance, so the reference
    // sees each new language without being fetched again.
    I18n& i18n = I18n::Instance();
    std::filesystem::path mRes;
};

// One lookup: the label printed on failure, the arguments handed to Tr, and the whole text
// expected back.
struct PluralCase {
    const char* name;
    std::vector<FormatArg> args;
    const char* expected;
};

TEST_F(I18nTest, FirstArgumentChoosesThePluralForm) {
    InRussian();
    // Under the Russian rule 21 takes "one" and 22 "few", but 11 and 112 take "more" because their
    // last two digits lie in 11 to 14. The fractions here all take "few", whatever they round to.
    // A first argument with no amount, such as text or an unsigned number, takes "zero".
    // 3000000001 ends in 01 and so takes "one"; cut to 32 bits it would be -1294967295, ending in
    // 95, and would take "more".
    const std::vector<PluralCase> cases = {
        {"0", {0}, "Z 0"},
        {"1", {1}, "O 1"},
        {"3", {3}, "F 3"},
        {"5", {5}, "M 5"},
        {"11", {11}, "M 11"},
        {"21", {21}, "O 21"},
        {"22", {22}, "F 22"},
        {"112", {112}, "M 112"},
        {"1.0 float", {1.0f}, "O 1"},
        {"1.5 rounds to 2", {1.5}, "F 1.5"},
        {"2.5 rounds to the even 2", {2.5}, "F 2.5"},
        {"0.5 rounds to 0 but is not zero", {0.5}, "F 0.5"},
        {"0.3", {0.3f}, "F 0.3"},
        {"-1 counts as 1", {-1}, "O -1"},
        {"-1.4 rounds to -1 but is not 1", {-1.4}, "F -1.4"},
        {"-21", {std::int64_t{-21}}, "O -21"},
        {"16-bit", {std::int16_t{4}}, "F 4"},
        {"true", {true}, "O True"},
        {"false", {false}, "Z False"},
        {"text", {"apple"}, "Z apple"},
        {"unsigned has no amount", {3u}, "Z 3"},
        {"beyond 32 bits keeps its last digits", {std::int64_t{3000000001}}, "O 3000000001"},
        {"only the first argument counts", {"x", 1}, "Z x"},
    };
    for (const auto& c : cases) {
        // Cleared for each case, so that a warning is reported under the case that raised it.
        // Arguments without an amount must not warn either.
        Log::Clear();
        EXPECT_EQ(i18n.Tr("throws left", c.args), c.expected) << c.name;
        EXPECT_EQ(Warnings(), 0) << c.name;
    }
    // A plural object looked up without arguments takes "zero", unformatted.
    EXPECT_EQ(i18n.Tr("throws left"), "Z {0}");
}

TEST_F(I18nTest, DeclensionFollowsTheLastTwoDigits) {
    const std::vector<std::pair<int, const char*>> cases = {
        {0, "zero"},  {1, "one"},   {21, "one"},   {101, "one"}, {2, "few"},    {3, "few"},
        {4, "few"},   {24, "few"},  {102, "few"},  {5, "more"},  {11, "more"},  {14, "more"},
        {19, "more"}, {25, "more"}, {111, "more"}, {-1, "more"}, {-22, "more"},
    };
    // The last two digits decide before the last one does: 14 gives "more" although 4 and 24 give
    // "few", and 111 follows 11, not 101. Negative counts give "more" here, whereas Tr reads -1 as
    // "one" in Russian, so the two can't be swapped for negative amounts.
    for (auto [n, expected] : cases) EXPECT_EQ(I18n::GetDeclension(n, "zero", "one", "few", "more"), expected) << n;
}

// Each language's own rule, after the Unicode CLDR plural tables, in the files' forms ("many" and
// "other" both read "more").
TEST(I18nPluralRules, EachLanguageCountsByItsOwnRule) {
    // The amounts are picked to separate the rules: 0 sets French apart, 2 sets Polish and Russian
    // apart from English, and 21 splits Polish ("more") from Russian ("one"). 11, 12 and 111 catch
    // a rule that looks at the last digit alone.
    const int amounts[] = {0, 1, 2, 5, 11, 12, 21, 22, 25, 101, 111};
    const char *o = "one", *f = "few", *m = "more";
    struct Case {
        std::vector<const char*> languages;
        // forms[i] belongs to amounts[i], so a new amount needs a new form in every row; a shorter
        // row would be read past its end.
        std::vector<const char*> forms;  // for each of the amounts
    };
    const Case cases[] = {
        {{"EN", "DE", "NL", "IT", "ES", "PT", "TR"}, {m, o, m, m, m, m, m, m, m, m, m}},
        {{"FR"}, {o, o, m, m, m, m, m, m, m, m, m}},
        {{"PL"}, {m, o, f, m, m, m, m, f, m, m, m}},
        {{"RU", "UK", "BY"}, {m, o, f, m, m, m, o, f, m, o, m}},
        {{"XX", ""}, {m, o, m, m, m, m, m, m, m, m, m}},  // no rule of its own: one for 1 alone
    };
    for (const Case& c : cases)
        for (const char* language : c.languages)
            for (size_t i = 0; i < std::size(amounts); ++i)
                EXPECT_EQ(I18n::PluralCategory(language, amounts[i]), c.forms[i]) << language << " " << amounts[i];
}

TEST_F(I18nTest, EnglishTakesOneForOneAlone) {
    const std::vector<PluralCase> cases = {
        {"1", {1}, "1 apple"},        {"2", {2}, "2 apples"},
        {"3", {3}, "3 apples"},       {"21", {21}, "21 apples"},
        {"22", {22}, "22 apples"},    {"101", {101}, "101 apples"},
        {"1.5", {1.5}, "1.5 apples"}, {"0 without a zero form", {0}, "0 apples"},
    };
    for (const auto& c : cases) EXPECT_EQ(i18n.Tr("no few", c.args), c.expected) << c.name;
    // 21 is "M 21" here and "O 21" in Russian from the same text, so the rule follows the current
    // language and not the file.
    EXPECT_EQ(i18n.Tr("throws left", {21}), "M 21");
    EXPECT_EQ(i18n.Tr("throws left", {0}), "Z 0") << "the file's zero form";
    // The lookup by two keys goes through the same plural rule as the lookup by one.
    EXPECT_EQ(i18n.Tr("fruits", "banana", {21}), "21 bananas");
    EXPECT_TRUE(Log::Entries().empty());
}

// 0 takes the file's "zero" where the entry has one, and otherwise what the language's rule says.
TEST_F(I18nTest, ZeroIsTheEntrysWhereItHasOne) {
    // The two entries differ only in the "zero" form, so any difference in their answers for 0
    // comes from that form being there or not.
    const char* file = R"({"with zero": {"zero": "Z {0}", "one": "O {0}", "few": "F {0}", "more": "M {0}"},
                           "without zero": {"one": "O {0}", "few": "F {0}", "more": "M {0}"}})";
    const std::pair<const char*, const char*> cases[] = {{"EN", "M 0"}, {"FR", "O 0"}, {"PL", "M 0"}, {"RU", "M 0"}};
    for (auto [language, withoutZero] : cases) {
        QuorvaneTest::WriteFile(mRes / "Translations" / language, file);
        // The first round configures EN while EN is already loaded, and must still find the keys
        // just written. Configure therefore has to read the file again even when the locale stays
        // the same.
        I18n::Configure(std::nullopt, std::string(language), std::nullopt, std::vector<std::string>{language});
        EXPECT_EQ(i18n.Tr("with zero", {0}), "Z 0") << language;
        EXPECT_EQ(i18n.Tr("without zero", {0}), withoutZero) << language;
        EXPECT_EQ(i18n.Tr("with zero", {1}), "O 1") << language;
    }
    // The log isn't cleared between languages, so this covers all four rounds: falling back from a
    // missing "zero" to the rule's form is no cause for a warning.
    EXPECT_TRUE(Log::Entries().empty());
}

TEST_F(I18nTest, MissingKeyComesBackUnformattedWithOneWarning) {
    // The key comes back as it stands: its {0} isn't filled with 5, so a missing text can be
    // recognised on screen by its key.
    EXPECT_EQ(i18n.Tr("no such {0}", {5}), "no such {0}");
    EXPECT_EQ(Log::Entries().size(), 1u);
    EXPECT_EQ(Log::Count("Missing translation for: no such {0}"), 1);

    Log::Clear();
    // When the first key itself is missing, the warning names that key alone. The sub-key is added
    // only when the first key exists, as with "fruits.cherry" in the two-level test.
    EXPECT_EQ(i18n.Tr("no such", "sub", {1}), "no such");
    EXPECT_EQ(Log::Lines(), std::vector<std::string>{"Missing translation for: no such"});
}

TEST_F(I18nTest, TextWithoutPlaceholdersIgnoresItsArguments) {
    EXPECT_EQ(i18n.Tr("plain", {3, "x", 1.5}), "Just a text");
    EXPECT_EQ(i18n.Tr("hello", {"Ann", 2}), "Hello, Ann!");
    // Without arguments no formatting takes place, so the placeholder stays visible, and this
    // isn't logged as a mistake.
    EXPECT_EQ(i18n.Tr("hello"), "Hello, {0}!");
    EXPECT_TRUE(Log::Entries().empty());
}

TEST_F(I18nTest, MissingPluralFormGivesTheKeyFormatted) {
    InRussian();
    EXPECT_EQ(i18n.Tr("no few", {1}), "1 apple");
    EXPECT_TRUE(Log::Entries().empty());
    // 3 asks for "few" in Russian, which this entry lacks. The key is returned in place of another
    // form, and the warning names both the form and the key.
    EXPECT_EQ(i18n.Tr("no few", {3}), "no few");
    EXPECT_EQ(Log::Lines(), std::vector<std::string>{"Missing singPlurKey: few for:no few"});
}

TEST_F(I18nTest, TwoLevelLookup) {
    InRussian();
    EXPECT_EQ(i18n.Tr("fruits", "apple", {}), "An apple");
    EXPECT_EQ(i18n.Tr("fruits", "named", {"pear"}), "The pear");
    EXPECT_EQ(i18n.Tr("fruits", "banana", {5}), "5 bananas");
    // 21 takes the singular under the Russian rule, giving "21 banana", where the English test
    // expects "21 bananas" from the same entry.
    EXPECT_EQ(i18n.Tr("fruits", "banana", {21}), "21 banana");
    // A sub-entry without the chosen form is empty, silently.
    EXPECT_EQ(i18n.Tr("fruits", "banana", {3}), "");
    // A plain entry ignores the sub-key.
    EXPECT_EQ(i18n.Tr("hello", "anything", {"Bo"}), "Hello, Bo!");
    EXPECT_TRUE(Log::Entries().empty());

    // The result is the first key only, while the warning joins both keys with a dot.
    EXPECT_EQ(i18n.Tr("fruits", "cherry", {}), "fruits");
    EXPECT_EQ(Log::Lines(), std::vector<std::string>{"Missing translation for: fruits.cherry"});
}

TEST_F(I18nTest, UnsupportedLocaleKeepsTheCurrentTexts) {
    I18n::SetLocale("DE");
    // A file for DE exists, but the supported list decides: the switch is refused with a warning
    // and the English texts stay loaded.
    EXPECT_EQ(Log::Lines(), std::vector<std::string>{"Missing: locale [DE] not found in supported list"});
    EXPECT_EQ(Log::Entries().front().level, LogLevel::Warning);
    EXPECT_EQ(i18n.Tr("plain"), "Just a text");

    // Once German is supported the same call switches the texts.
    I18n::Configure(std::nullopt, std::nullopt, std::nullopt, std::vector<std::string>{"EN", "DE"});
    // Configure was given no locale, yet DE is now current: the code refused above is taken up
    // once the list contains it. The text comes from DE.json, so a file is found with its ending
    // too.
    EXPECT_EQ(I18n::GetLocale(), "DE");
    EXPECT_EQ(i18n.Tr("plain"), "Nur ein Text");
}

// The languages offered are the files there are: two upper-case letters, with or without an ending.
TEST_F(I18nTest, TheLanguagesAreTheFilesInTheFolder) {
    QuorvaneTest::WriteFile(mRes / "Translations" / "de", "{}");         // not a code
    QuorvaneTest::WriteFile(mRes / "Translations" / "RUS", "{}");        // nor this
    QuorvaneTest::WriteFile(mRes / "Translations" / "notes.md", "{}");   // nor this
    QuorvaneTest::WriteFile(mRes / "Translations" / "EN.txt", "{}");     // the same English again
    QuorvaneTest::WriteFile(mRes / "Translations" / "FR" / "EN", "{}");  // a folder, not a file
    // DE counts through DE.json, EN and EN.txt give a single EN, and the folder FR is passed over.
    // The codes come back in alphabetical order.
    EXPECT_EQ(I18n::LocalesIn("Translations"), (std::vector<std::string>{"DE", "EN", "RU"}));
    EXPECT_TRUE(I18n::LocalesIn("Nowhere").empty());
    // This path leads out of the root and back into the very folder listed above, but a path that
    // climbs out of the root yields no languages. A folder that doesn't exist gives an empty list
    // as well.
    EXPECT_TRUE(I18n::LocalesIn("../" + mRes.filename().string() + "/Translations").empty());
}

TEST_F(I18nTest, SupportedCodesMatchExactly) {
    EXPECT_TRUE(I18n::IsSupported("EN"));
    EXPECT_FALSE(I18n::IsSupported("en"));
    // The answer comes from the configured list and not from the folder, where a file for DE does
    // exist.
    EXPECT_FALSE(I18n::IsSupported("DE"));
    EXPECT_FALSE(I18n::IsSupported(""));
}

TEST_F(I18nTest, LoggingCanBeSwitchedOff) {
    InRussian();
    // Only the logging switch changes and the language stays Russian. The calls below cover the
    // four warnings tested elsewhere: a missing key, a missing sub-key, a missing plural form and
    // a refused locale.
    I18n::Configure(std::nullopt, std::nullopt, false);
    EXPECT_EQ(i18n.Tr("no such"), "no such");
    EXPECT_EQ(i18n.Tr("fruits", "cherry", {}), "fruits");
    EXPECT_EQ(i18n.Tr("no few", {3}), "no few");
    I18n::SetLocale("FR");
    EXPECT_TRUE(Log::Entries().empty());
}

TEST_F(I18nTest, BrokenOrMissingFilesFallBackToKeys) {
    QuorvaneTest::WriteFile(mRes / "Translations" / "XX", "{ \"plain\": ");
    // XX holds JSON that breaks off and YY has no file at all. Both are in the supported list, so
    // the locale is accepted and it is the loading that fails.
    I18n::Configure(std::nullopt, "XX", std::nullopt, std::vector<std::string>{"EN", "XX", "YY"});
    EXPECT_EQ(Errors(), 1);
    // The key comes back and not the earlier English text: a failed load drops the old texts,
    // unlike a refused locale, which keeps them.
    EXPECT_EQ(i18n.Tr("plain"), "plain");

    Log::Clear();
    I18n::SetLocale("YY");
    EXPECT_EQ(Errors(), 1);
    EXPECT_EQ(i18n.Tr("plain"), "plain");

    Log::Clear();
    // This is valid JSON, but an array has no keys to look up, so it counts as an error just like
    // a broken file.
    QuorvaneTest::WriteFile(mRes / "Translations" / "XX", "[\"plain\"]");
    I18n::SetLocale("XX");
    EXPECT_EQ(Errors(), 1);
    EXPECT_EQ(i18n.Tr("plain"), "plain");
}

TEST_F(I18nTest, MalformedTranslationIsShownAsWrittenWithAWarning) {
    // The text is returned unfilled, and the single warning comes from the lookup, since SetUp
    // cleared the log after loading.
    EXPECT_EQ(i18n.Tr("broken", {1}), "Unclosed {0");
    EXPECT_EQ(Warnings(), 1);
}

TEST(I18nLanguages, CodesMapBothWays) {
    // The device language is shared by the whole process and is changed many times below, so it is
    // kept here and put back at the end. The checks in between are EXPECTs, which carry on after a
    // failure, so the last line is still reached.
    const SystemLanguage device = Application::systemLanguage();
    const std::vector<std::pair<const char*, SystemLanguage>> table = {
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
    };
    Application::systemLanguage(SystemLanguage::Hindi);  // outside the table, so no code maps to it by accident
    for (auto [code, language] : table) {
        EXPECT_EQ(I18n::ISO2ToSystemLanguage(std::string(code)), language) << code;
        Application::systemLanguage(language);
        EXPECT_EQ(I18n::Get2LetterISOCodeFromSystemLanguage(), code) << code;
        // An unknown code falls back to the device language, so this must be outside the table
        // again before the next code is read.
        Application::systemLanguage(SystemLanguage::Hindi);
    }

    // Unknown, lower-case, the newer codes and none give the device's language.
    Application::systemLanguage(SystemLanguage::German);
    for (const char* code : {"en", "BE", "HE", "ID", "XX", ""})
        EXPECT_EQ(I18n::ISO2ToSystemLanguage(std::string(code)), SystemLanguage::German) << code;
    EXPECT_EQ(I18n::ISO2ToSystemLanguage(std::nullopt), SystemLanguage::German);

    // These languages have no code in the table and give "EN". That includes the two Chinese
    // variants, although plain Chinese has ZH.
    for (SystemLanguage other : {SystemLanguage::ChineseSimplified, SystemLanguage::ChineseTraditional,
                                 SystemLanguage::Hindi, SystemLanguage::Unknown}) {
        Application::systemLanguage(other);
        EXPECT_EQ(I18n::Get2LetterISOCodeFromSystemLanguage(), "EN");
    }
    Application::systemLanguage(device);
}

// The keys the game's code asks for; the scenes' labels add their own (SceneKeys).
const std::vector<std::string> kCodeKeys = {
    "well done",   "you did it",       "not bad",         "perfect play",       "mission failed",
    "double",      "triple",           "quatro",          "throw harder",       "try crazy fruits",
    "hold longer", "explosive banana", "try to kik down", "touch and swipe up", "touch and hold",
};
// These entries are plural objects and are looked up with a count, so they are tested over a range
// of amounts and kept apart from the plain keys.
const std::vector<std::string> kPluralKeys = {"throws left", "multiple shot explain"};
// Keep this in alphabetical order: it is compared as a whole with what LocalesIn returns, so a new
// language file needs its code added in the right place.
const std::vector<std::string> kShipped = {"DE", "EN", "ES", "FR", "IT", "NL", "PL", "PT", "RU", "TR", "UK"};

// The Identifier of every translated label in the scenes and templates.
std::set<std::string> SceneKeys() {
    // A set, so an Identifier shared by several labels is checked once. The walk is held in a
    // std::function because a lambda can't otherwise call itself by name.
    std::set<std::string> keys;
    std::function<void(const JsonNode&)> walk = [&](const JsonNode& node) {
        if (node["type"].GetKind() == JsonNode::Kind::String && node["type"].Text() == "Localization")
            keys.insert(node["Identifier"].Text());
        for (const auto& [name, child] : node.Members()) walk(child);
    };
    for (const char* folder : {"Scenes", "Prefabs"})
        for (const auto& file :
             std::filesystem::recursive_directory_iterator(std::filesystem::path(QUORVANE_SOURCE_RESOURCES) / folder))
            if (file.path().extension() == ".json") {
                auto parsed = JsonNode::Parse(*Resources::ReadFile(file.path()));
                // EXPECT and not ASSERT, because ASSERT returns without a value and so can't be
                // used in a function that returns one.
                EXPECT_TRUE(parsed) << file.path();
                walk(parsed.node);
            }
    return keys;
}

JsonNode ShippedFile(const std::string& code) {
    // A file that can't be loaded is parsed as empty text, so the helper always has a result to
    // report on under the language's code.
    auto parsed = JsonNode::Parse(Resources::LoadText("Translations/" + code).value_or(""));
    EXPECT_TRUE(parsed) << code << ": " << parsed.error;
    return parsed.node;
}

// Works on the game's own translations and writes no files. TearDown loads English before it
// clears the root, for the same reason as in I18nTest.
class I18nShipped : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetConsole(false);
        Resources::SetRoot(QUORVANE_SOURCE_RESOURCES);
    }
    void TearDown() override {
        I18n::Configure("Translations", "EN", true, std::vector<std::string>{"EN"});
        Resources::SetRoot({});
    }
    void Use(const std::string& code) {
        // All four settings are given, so the outcome doesn't depend on the language or switches
        // an earlier step left. The log is cleared afterwards, so later counts cover the lookups
        // alone.
        I18n::Configure("Translations", code, true, kShipped);
        Log::Clear();
    }
    I18n& i18n = I18n::Instance();
};

TEST_F(I18nShipped, TheFilesShippedAreTheLanguagesOffered) { EXPECT_EQ(I18n::LocalesIn("Translations"), kShipped); }

// Every language has what English has, the same kind of entry under each key, and a form for every
// amount its own plural rule gives; no text keeps a placeholder once filled.
TEST_F(I18nShipped, EveryLanguageCoversTheGameAndItsScenes) {
    const std::set<std::string> sceneKeys = SceneKeys();
    // Stops the test if the scan found nothing; with an empty set the scene labels would pass
    // without being checked.
    ASSERT_TRUE(sceneKeys.count("play") && sceneKeys.count("total score")) << "the scenes were read";
    const JsonNode english = ShippedFile("EN");
    for (const std::string& code : kShipped) {
        SCOPED_TRACE(code);
        const JsonNode file = ShippedFile(code);
        EXPECT_EQ(file.Keys(), english.Keys()) << "the same keys as English, in its order";
        for (const auto& [key, entry] : english.Members())
            EXPECT_EQ(file[key].IsObject(), entry.IsObject()) << key << ": a plural object where English has one";

        Use(code);
        std::vector<std::string> plain(kCodeKeys);
        plain.insert(plain.end(), sceneKeys.begin(), sceneKeys.end());
        for (const auto& [key, entry] : english.Members())  // and the rest, no text left empty
            if (!entry.IsObject()) plain.push_back(key);
        for (const std::string& key : plain) {
            // The argument fills {0} where there is one and is ignored elsewhere. A brace left in
            // the result therefore means a placeholder with another number or one never closed.
            const std::string text = i18n.Tr(key, {"apple"});
            EXPECT_FALSE(text.empty()) << key;
            EXPECT_EQ(text.find('{'), std::string::npos) << key << ": " << text;
        }
        // 0 to 250 meets each pair of last digits at least twice, including the teens past a
        // hundred such as 111 and 211, where rules based on the last digit go wrong.
        for (const std::string& key : kPluralKeys)
            for (int n = 0; n <= 250; ++n) {
                const std::string text = i18n.Tr(key, {n});
                EXPECT_EQ(text.find('{'), std::string::npos) << key << " " << n;
                // Zero is left out, as its form may do without a number. "throws left" isn't held
                // to this, since its caption stands beside a counter that already shows the count.
                if (key == "multiple shot explain" && n > 0) {
                    EXPECT_NE(text.find(std::to_string(n)), std::string::npos)
                        << "the bonus shows its points: " << text;
                }
            }
        // One check for all the lookups in this language: a missing key or plural form would have
        // left a warning, and the first one is shown.
        EXPECT_EQ(Log::Entries().size(), 0u) << (Log::Entries().empty() ? "" : Log::Lines().front());
        EXPECT_NE(i18n.Tr("throws left", {1}), i18n.Tr("throws left", {0})) << "none left reads as such";
    }
}

// Where a language tells its counts apart, the counter's caption does too (Turkish counts nothing).
TEST_F(I18nShipped, EachLanguageReadsItsCountsRight) {
    struct Case {
        const char* code;
        int n;
        const char* caption;
    };
    // Polish 21 reads like 12 ("rzutów zostało") while Russian 21 reads like 1 ("бросок"), so
    // neither language can borrow the other's rule.
    const Case cases[] = {
        {"EN", 1, "throw left"},      {"EN", 21, "throws left"},   {"DE", 1, "Wurf übrig"},
        {"DE", 21, "Würfe übrig"},    {"FR", 1, "lancer restant"}, {"FR", 2, "lancers restants"},
        {"PL", 1, "rzut został"},     {"PL", 3, "rzuty zostały"},  {"PL", 12, "rzutów zostało"},
        {"PL", 21, "rzutów zostało"}, {"PL", 22, "rzuty zostały"}, {"RU", 1, "бросок"},
        {"RU", 21, "бросок"},         {"RU", 3, "броска"},         {"RU", 11, "бросков"},
        {"UK", 22, "кидки"},          {"UK", 25, "кидків"},        {"TR", 1, "atış kaldı"},
        {"TR", 5, "atış kaldı"},
    };
    for (const Case& c : cases) {
        Use(c.code);
        EXPECT_EQ(i18n.Tr("throws left", {c.n}), c.caption) << c.code << " " << c.n;
    }
}

// UTF-8 to code points; a broken sequence shows as U+FFFD, which the check below then reports.
std::u32string CodePoints(const std::string& text) {
    std::u32string out;
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        // The leading bits give the number of bytes that follow: 110 means one, 1110 two and 11110
        // three. Anything else, such as a continuation byte with no lead before it, gives -1.
        const int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        // The last byte of the sequence sits at i + extra, so it must lie inside the text. On a
        // bad or cut sequence only one byte is skipped, and reading picks up again at the next
        // lead byte.
        if (extra < 0 || (extra > 0 && i + extra >= text.size())) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        // The mask keeps the lead byte's own bits: five, four or three for one, two or three bytes
        // to follow. For "ü", bytes C3 BC, C3 leaves 3, and 3 * 64 + 0x3C is 252, or U+00FC.
        char32_t cp = extra == 0 ? c : c & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k) cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        out.push_back(cp);
        i += extra + 1;
    }
    return out;
}

// Gathers the string values at any depth, each plural form included, and appends them to out. The
// keys are left out, as only the values are checked against the font.
void Texts(const JsonNode& node, std::vector<std::string>& out) {
    if (node.GetKind() == JsonNode::Kind::String) out.push_back(node.Text());
    for (const auto& [name, child] : node.Members()) Texts(child, out);
}

// The font the labels draw with has a glyph, plain and bold, for every letter of every language
// (a line break is layout, not a glyph).
TEST_F(I18nShipped, TheGameFontDrawsEveryLetter) {
    ASSERT_TRUE(Quorvane::Engine::Font::Available());
    for (bool bold : {false, true}) {
        TTF_Font* font = Quorvane::Engine::Font::Get(bold, false, 40);
        ASSERT_NE(font, nullptr);
        for (const std::string& code : kShipped) {
            std::vector<std::string> texts;
            Texts(ShippedFile(code), texts);
            // A set, so each missing letter is listed once and in order however many texts use it.
            std::set<char32_t> missing;
            for (const std::string& text : texts)
                for (char32_t cp : CodePoints(text))
                    if (cp != U'\n' && (cp == 0xFFFD || !TTF_GlyphIsProvided32(font, cp))) missing.insert(cp);
            std::string list;
            for (char32_t cp : missing) {
                // Room enough: the longest result is a space, "U+" and six digits, nine characters
                // and the closing zero.
                char hex[16];
                std::snprintf(hex, sizeof hex, " U+%04X", static_cast<unsigned>(cp));
                list += hex;
            }
            EXPECT_TRUE(missing.empty()) << code << (bold ? " bold" : "") << " lacks" << list;
        }
    }
}

// English as written: the tutorial names its fruit, and the counts read right.
TEST_F(I18nShipped, EnglishReadsAsWritten) {
    Use("EN");
    // The caption sits under the counter's own big number, so it does not repeat it.
    EXPECT_EQ(i18n.Tr("throws left", {1}), "throw left");
    EXPECT_EQ(i18n.Tr("throws left", {3}), "throws left");
    EXPECT_EQ(i18n.Tr("throws left", {12}), "throws left");
    // 21 is plural in English, although it ends in 1.
    EXPECT_EQ(i18n.Tr("throws left", {21}), "throws left");
    EXPECT_EQ(i18n.Tr("multiple shot explain", {1}), "+1 bonus point");
    EXPECT_EQ(i18n.Tr("multiple shot explain", {15}), "+15 bonus points");
    EXPECT_EQ(i18n.Tr("multiple shot explain", {50}), "+50 bonus points");
    EXPECT_EQ(i18n.Tr("touch and swipe up", {"apple"}), "Touch the apple and swipe up to throw it");
    // Only the fruit's name is looked for, so the wording around it can change without breaking
    // the test.
    EXPECT_NE(i18n.Tr("touch and hold", {"banana"}).find("banana"), std::string::npos);
    EXPECT_EQ(i18n.Tr("throws left", {0}), "No throws left");
    EXPECT_EQ(Log::Entries().size(), 0u);
}

}  // namespace
