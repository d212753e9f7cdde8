#include "ui/Localization.h"

#include <cstdint>

#include "core/GameManager.h"
#include "platform/scene/Archive.h"
#include "platform/scene/Registry.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Label.h"
#include "platform/ui/RichLabel.h"
#include "services/I18n.h"

namespace Quorvane {

QV_REGISTER_COMPONENT(Localization);

namespace {

// Letters whose two cases sit side by side, upper case first at an even (or odd) code point:
// Latin Extended-A and Extended Additional, and the Cyrillic letters beyond the basic alphabet.
bool InPairBlock(char32_t c, bool& upperIsEven) {
    if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177) || (c >= 0x460 && c <= 0x481) ||
        (c >= 0x48A && c <= 0x4BF) || (c >= 0x4D0 && c <= 0x52F) || (c >= 0x1E00 && c <= 0x1E95) ||
        (c >= 0x1EA0 && c <= 0x1EFF)) {
        upperIsEven = true;
        return c != 0x130 && c != 0x131;
    }
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E) || (c >= 0x4C1 && c <= 0x4CE)) {
        upperIsEven = false;
        return true;
    }
    return false;
}

// Turkish pairs i with İ and ı with I, where every other language pairs i with I.
bool DottedI(const std::string& language) { return language == "TR"; }

void Append(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Appends the upper-case form of a letter: one character, or two for ß.
void Upper(char32_t c, bool dottedI, std::string& out) {
    char32_t u = c;
    if (c >= 'a' && c <= 'z')
        u = dottedI && c == 'i' ? 0x130 : c - 0x20;
    else if (c < 0x80)
        u = c;
    else if (c == 0xDF) {
        // German capitals write ß as SS: the long-standing rule readers expect (ẞ is allowed, not usual).
        out += "SS";
        return;
    } else if (c >= 0xE0 && c <= 0xFE && c != 0xF7)
        u = c - 0x20;
    else if (c == 0xFF)
        u = 0x178;
    else if (c == 0x131 || c == 0x17F)
        u = c == 0x131 ? U'I' : U'S';
    else if (bool even; InPairBlock(c, even))
        u = ((c % 2 == 0) == even) ? c : c - 1;
    else if ((c >= 0x3B1 && c <= 0x3C1) || (c >= 0x3C3 && c <= 0x3CB))
        u = c - 0x20;
    else if (c == 0x3C2)
        u = 0x3A3;
    else if (c == 0x3AC)
        u = 0x386;
    else if (c >= 0x3AD && c <= 0x3AF)
        u = c - 0x25;
    else if (c == 0x3CC)
        u = 0x38C;
    else if (c == 0x3CD || c == 0x3CE)
        u = c - 0x3F;
    else if (c >= 0x430 && c <= 0x44F)
        u = c - 0x20;
    else if (c >= 0x450 && c <= 0x45F)
        u = c - 0x50;
    else if (c == 0x4CF)
        u = 0x4C0;
    Append(out, u);
}

void Lower(char32_t c, bool dottedI, std::string& out) {
    char32_t l = c;
    if (c >= 'A' && c <= 'Z')
        l = dottedI && c == 'I' ? 0x131 : c + 0x20;
    else if (c < 0x80)
        l = c;
    else if (c >= 0xC0 && c <= 0xDE && c != 0xD7)
        l = c + 0x20;
    else if (c == 0x178)
        l = 0xFF;
    else if (c == 0x130)
        l = U'i';
    else if (c == 0x1E9E)
        l = 0xDF;
    else if (bool even; InPairBlock(c, even))
        l = ((c % 2 == 0) == even) ? c + 1 : c;
    else if ((c >= 0x391 && c <= 0x3A1) || (c >= 0x3A3 && c <= 0x3AB))
        l = c + 0x20;
    else if (c == 0x386)
        l = 0x3AC;
    else if (c >= 0x388 && c <= 0x38A)
        l = c + 0x25;
    else if (c == 0x38C)
        l = 0x3CC;
    else if (c == 0x38E || c == 0x38F)
        l = c + 0x3F;
    else if (c >= 0x410 && c <= 0x42F)
        l = c + 0x20;
    else if (c >= 0x400 && c <= 0x40F)
        l = c + 0x50;
    else if (c == 0x4C0)
        l = 0x4CF;
    Append(out, l);
}

// Maps each well-formed UTF-8 character; bytes that do not form one are copied as they are.
template <typename Map>
std::string MapText(const std::string& text, Map map) {
    std::string out;
    out.reserve(text.size());
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    for (size_t i = 0; i < n;) {
        const unsigned char b = s[i];
        size_t len = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
        char32_t c = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
        bool ok = len > 0 && i + len <= n;
        for (size_t k = 1; ok && k < len; ++k) {
            ok = (s[i + k] & 0xC0) == 0x80;
            c = (c << 6) | (s[i + k] & 0x3F);
        }
        // Overlong forms and surrogates are not characters: keep their bytes untouched.
        ok = ok && !(len == 2 && c < 0x80) && !(len == 3 && (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF))) &&
             !(len == 4 && (c < 0x10000 || c > 0x10FFFF));
        if (!ok) {
            out += static_cast<char>(b);
            ++i;
            continue;
        }
        map(c, out);
        i += len;
    }
    return out;
}

const char* const kCaseNames[] = {"Uppercase", "Lovercase", "Original"};

}  // namespace

std::string ToUpperCase(const std::string& text, const std::string& language) {
    const bool dotted = DottedI(language);
    return MapText(text, [dotted](char32_t c, std::string& out) { Upper(c, dotted, out); });
}
std::string ToLowerCase(const std::string& text, const std::string& language) {
    const bool dotted = DottedI(language);
    return MapText(text, [dotted](char32_t c, std::string& out) { Lower(c, dotted, out); });
}

std::string ConvertCase(const std::string& text, CaseConvert conversion, const std::string& language) {
    switch (conversion) {
        case CaseConvert::Uppercase:
            return ToUpperCase(text, language);
        case CaseConvert::Lovercase:
            return ToLowerCase(text, language);
        case CaseConvert::Original:
            break;
    }
    return text;
}

Localization::Localization() : i18n(I18n::Instance()) {}

void Localization::Serialize(Engine::Archive& a) {
    a.Field("Identifier", Identifier);
    Engine::EnumField(a, "Case", Case, kCaseNames, *this);
}

void Localization::OnEnable() {
    const Engine::SystemLanguage language = I18n::ISO2ToSystemLanguage(GameManager::GetLanguage());
    if (mLaguage == language) return;
    Resolve();
    mLaguage = language;
}

void Localization::Resolve() {
    if (Identifier.empty()) return;
    const std::string text = ConvertCase(i18n.Tr(Identifier), Case, I18n::GetLocale());
    if (auto* label = GetComponent<Engine::Label>())
        label->text(text);
    else if (auto* rich = GetComponent<Engine::RichLabel>())
        rich->text(text);
}

}  // namespace Quorvane
