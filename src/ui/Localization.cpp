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

// Letters whose two cases sit side by side, upper case first at an even (or odd) code point.
bool InPairBlock(char32_t c, bool& upperIsEven) {
    if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177) || (c >= 0x460 && c <= 0x481) ||
        (c >= 0x48A && c <= 0x4BF)) {
        upperIsEven = true;
        return c != 0x130 && c != 0x131;
    }
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) {
        upperIsEven = false;
        return true;
    }
    return false;
}

char32_t Upper(char32_t c) {
    if (c >= 'a' && c <= 'z') return c - 0x20;
    if (c < 0x80) return c;
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 0x20;
    if (c == 0xFF) return 0x178;
    if (c == 0x131 || c == 0x17F) return c == 0x131 ? U'I' : U'S';
    if (bool even; InPairBlock(c, even)) return ((c % 2 == 0) == even) ? c : c - 1;
    if ((c >= 0x3B1 && c <= 0x3C1) || (c >= 0x3C3 && c <= 0x3CB)) return c - 0x20;
    if (c == 0x3C2) return 0x3A3;
    if (c == 0x3AC) return 0x386;
    if (c >= 0x3AD && c <= 0x3AF) return c - 0x25;
    if (c == 0x3CC) return 0x38C;
    if (c == 0x3CD || c == 0x3CE) return c - 0x3F;
    if (c >= 0x430 && c <= 0x44F) return c - 0x20;
    if (c >= 0x450 && c <= 0x45F) return c - 0x50;
    return c;
}

char32_t Lower(char32_t c) {
    if (c >= 'A' && c <= 'Z') return c + 0x20;
    if (c < 0x80) return c;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;
    if (c == 0x178) return 0xFF;
    if (c == 0x130) return U'i';
    if (bool even; InPairBlock(c, even)) return ((c % 2 == 0) == even) ? c + 1 : c;
    if ((c >= 0x391 && c <= 0x3A1) || (c >= 0x3A3 && c <= 0x3AB)) return c + 0x20;
    if (c == 0x386) return 0x3AC;
    if (c >= 0x388 && c <= 0x38A) return c + 0x25;
    if (c == 0x38C) return 0x3CC;
    if (c == 0x38E || c == 0x38F) return c + 0x3F;
    if (c >= 0x410 && c <= 0x42F) return c + 0x20;
    if (c >= 0x400 && c <= 0x40F) return c + 0x50;
    return c;
}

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
        Append(out, map(c));
        i += len;
    }
    return out;
}

const char* const kCaseNames[] = {"Uppercase", "Lovercase", "Original"};

}  // namespace

std::string ToUpperCase(const std::string& text) { return MapText(text, Upper); }
std::string ToLowerCase(const std::string& text) { return MapText(text, Lower); }

std::string ConvertCase(const std::string& text, CaseConvert conversion) {
    switch (conversion) {
        case CaseConvert::Uppercase:
            return ToUpperCase(text);
        case CaseConvert::Lovercase:
            return ToLowerCase(text);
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
    const std::string text = ConvertCase(i18n.Tr(Identifier), Case);
    if (auto* label = GetComponent<Engine::Label>())
        label->text(text);
    else if (auto* rich = GetComponent<Engine::RichLabel>())
        rich->text(text);
}

}  // namespace Quorvane
