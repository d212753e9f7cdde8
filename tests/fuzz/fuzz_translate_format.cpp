// Composite formatting and the translation lookup over it, on arbitrary patterns and arguments.
// Formatting never crashes; a pattern it rejects comes back unchanged with a reason; a pattern
// whose braces are all doubled formats to itself; a lone placeholder gives the argument's own
// text. Translations written to a file give what formatting their text gives, by plural form and
// by sub-key, and a missing key gives the key.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <fuzzer/FuzzedDataProvider.h>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "platform/base/Log.h"
#include "platform/base/Resources.h"
#include "platform/json/Format.h"
#include "platform/json/JsonNode.h"
#include "services/I18n.h"

using Quorvane::I18n;
using Quorvane::Engine::Format;
using Quorvane::Engine::FormatArg;
using Quorvane::Engine::JsonNode;
using Quorvane::Engine::Log;
using Quorvane::Engine::TryFormat;

namespace {

std::filesystem::path gRoot;

FormatArg Arg(FuzzedDataProvider& in) {
    switch (in.ConsumeIntegralInRange<int>(0, 8)) {
        case 0:
            return FormatArg(in.ConsumeIntegral<std::int32_t>());
        case 1:
            return FormatArg(in.ConsumeIntegral<std::int64_t>());
        case 2:
            return FormatArg(in.ConsumeIntegral<std::uint32_t>());
        case 3:
            return FormatArg(in.ConsumeIntegral<unsigned char>());
        case 4:
            return FormatArg(in.ConsumeIntegral<std::int16_t>());
        case 5:
            return FormatArg(in.ConsumeFloatingPoint<float>());
        case 6:
            return FormatArg(in.ConsumeFloatingPoint<double>());
        case 7:
            return FormatArg(in.ConsumeBool());
        default:
            return FormatArg(in.ConsumeRandomLengthString(12));
    }
}

std::string Doubled(const std::string& s) {
    std::string out;
    for (char c : s) {
        out += c;
        if (c == '{' || c == '}') out += c;
    }
    return out;
}

// What a lookup gives for a found text: the text itself without arguments, formatted with them.
std::string Finished(const std::string& text, const std::vector<FormatArg>& args) {
    return args.empty() ? text : Format(text, args);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Log::SetConsole(false);
    gRoot = std::filesystem::temp_directory_path() / ("quorvane-fuzz-tr-" + std::to_string(::getpid()));
    std::filesystem::create_directories(gRoot / "Translations");
    Quorvane::Engine::Resources::SetRoot(gRoot);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Log::Clear();
    FuzzedDataProvider in(data, size);
    std::vector<FormatArg> args;
    for (int n = in.ConsumeIntegralInRange<int>(0, 4); n > 0; --n) args.push_back(Arg(in));
    const std::string pattern = in.ConsumeRemainingBytesAsString();

    std::string out, error;
    const bool ok = TryFormat(pattern, args, out, &error);
    if (!ok) {
        FUZZ_CHECK(out == pattern);
        FUZZ_CHECK(error.rfind("Format error at position ", 0) == 0);
    }
    FUZZ_CHECK(Format(pattern, args) == out);
    FUZZ_CHECK(Format(Doubled(pattern), args) == pattern);
    for (std::size_t i = 0; i < args.size(); ++i)
        FUZZ_CHECK(Format("{" + std::to_string(i) + "}", args) == args[i].ToString());

    // The same pattern as a translation file's text, plural forms and sub-entry.
    JsonNode file = JsonNode::Object();
    file["plain"] = pattern;
    const char* forms[] = {"zero", "one", "few", "more"};
    for (const char* form : forms) {
        file["counted"][form] = std::string(form) + ":" + pattern;
        file["entry"]["sub"][form] = std::string(form) + ":" + pattern;
    }
    const std::string json = file.ToJson();
    // A pattern that is not UTF-8 makes a file that is not JSON; the lookups then show their keys.
    const bool readable = JsonNode::Parse(json).ok();
    std::ofstream(gRoot / "Translations" / "EN.json", std::ios::binary | std::ios::trunc) << json;
    I18n::Configure("Translations", "EN", true, std::vector<std::string>{"EN"});

    const I18n& tr = I18n::Instance();
    FUZZ_CHECK(tr.Tr("missing", args) == "missing");
    if (!readable) {
        FUZZ_CHECK(tr.Tr("plain", args) == "plain");
        return 0;
    }
    // Every form is there, so 0 takes "zero" and the rest English's rule.
    const int amount = I18n::GetCountAmount(args);
    const std::string form = amount == 0 ? "zero" : I18n::PluralCategory("EN", amount);
    FUZZ_CHECK(tr.Tr("plain", args) == Finished(pattern, args));
    FUZZ_CHECK(tr.Tr("counted", args) == Finished(form + ":" + pattern, args));
    FUZZ_CHECK(tr.Tr("entry", "sub", args) == Finished(form + ":" + pattern, args));
    FUZZ_CHECK(tr.Tr("plain", "sub", args) == Finished(pattern, args));
    return 0;
}
