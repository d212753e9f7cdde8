#pragma once
// A label that shows the translation of its key. It translates itself when it is first enabled
// and again only once the interface language has changed, so showing and hiding it costs nothing.
#include <optional>
#include <string>

#include "platform/base/Application.h"
#include "platform/scene/Component.h"

namespace Quorvane {

class I18n;

enum class CaseConvert { Uppercase = 0, Lovercase = 1, Original = 2 };

// Case forms of UTF-8 text in a language, given by its two-letter code ("TR"): ASCII, the Latin-1,
// Latin Extended-A and Extended Additional letters, Greek and Cyrillic change case; everything
// else (digits, signs) stays as it is. Turkish capitals dotted i as İ and dotless ı as I (and
// back); ß is written SS in capitals.
std::string ToUpperCase(const std::string& text, const std::string& language);
std::string ToLowerCase(const std::string& text, const std::string& language);
std::string ConvertCase(const std::string& text, CaseConvert conversion, const std::string& language);

class Localization : public Engine::Behaviour {
public:
    Localization();

    std::string Identifier;  // translation key; empty: the label is left alone
    CaseConvert Case = CaseConvert::Original;

    void Serialize(Engine::Archive& a) override;
    void OnEnable() override;

    // Translates Identifier, applies Case and writes the text to the label (or rich label) here.
    void Resolve();

private:
    std::optional<Engine::SystemLanguage> mLaguage;  // the language last translated for
    I18n& i18n;
};

}  // namespace Quorvane
