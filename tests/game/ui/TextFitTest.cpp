// Every translated text of every screen, in every shipped language and in a made-up one of very long
// words, lies inside its label's rectangle on a tall and on a narrow phone screen.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "SceneFlowFixture.h"
#include "core/Config.h"
#include "platform/base/Resources.h"
#include "platform/render/UiDraw.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/SceneManager.h"
#include "platform/ui/TextGraphic.h"
#include "platform/ui/UiMesh.h"
#include "platform/ui/UiSystem.h"
#include "services/I18n.h"
#include "services/RemoteConfig.h"
#include "services/Storage.h"
#include "ui/CompletePanel.h"
#include "ui/Counter.h"
#include "ui/DemoManager.h"
#include "ui/Localization.h"
#include "ui/Messenger.h"

namespace {

namespace fs = std::filesystem;
using Quorvane::I18n;
using Quorvane::Engine::GameObject;
using Quorvane::Engine::TextGraphic;
using Quorvane::Engine::UiElement;
using Quorvane::Engine::UiSystem;

// Compound words longer than any box: what German, Dutch or Polish texts can hold, and then some.
const char* kLongWords = R"({
  "well done": "Donaudampfschifffahrtsgesellschaftskapitän!",
  "you did it": "Rindfleischetikettierungsüberwachungsaufgaben!",
  "not bad": "Nicht schlecht, Fußballweltmeisterschaftsqualifikation!",
  "perfect play": "Hottentottenpotentatentantenattentat vollbracht",
  "mission failed": "Arbeiterunfallversicherungsgesetz gescheitert",
  "double": "Zweifachtreffergeschwindigkeitsrekord!",
  "triple": "Dreifachtreffergeschwindigkeitsrekord!",
  "quatro": "Vierfachtreffergeschwindigkeitsrekord!",
  "multiple shot explain": {"zero": "Keine Bonuspunkteüberweisungsbestätigung",
    "one": "+{0} Bonuspunkteüberweisungsbestätigung", "few": "+{0} Bonuspunkteüberweisungsbestätigungen",
    "more": "+{0} Bonuspunkteüberweisungsbestätigungen"},
  "throws left": {"zero": "Keine Wurfmöglichkeitenrestbestände", "one": "Wurfmöglichkeitenrestbestand übrig",
    "few": "Wurfmöglichkeitenrestbestände übrig", "more": "Wurfmöglichkeitenrestbestände übrig"},
  "touch and swipe up": "Berühre den {0} und wische nach oben, um ihn mit Obstwurfgeschicklichkeitsübungen zu werfen",
  "throw harder": "Wirf mit Höchstgeschwindigkeitsüberschreitung!",
  "try crazy fruits": "Probiere Verrücktheitsobstsortenmischungen!",
  "touch and hold": "Berühre und halte die {0}, bis sie leuchtet, dann Aufwärtswischbewegungsausführung",
  "hold longer": "Länger festhalten, Durchhaltevermögenssteigerung!",
  "explosive banana": "Explosionsbananenüberraschungsmoment!",
  "try to kik down": "Wirf das Zielscheibengestellaufbauwerk um!",
  "game title": "Quorvane",
  "play": "Obstwurfspielbeginn",
  "credits": "Mitwirkendenverzeichnis",
  "back": "Zurückkehrmöglichkeit",
  "next": "Nächstesrundenabenteuer",
  "support us": "Unterstützungsmöglichkeiten",
  "leaderboard": "Bestenlistenranglistenübersicht",
  "sound": "Geräuschkulissenlautstärke",
  "new rank": "Neuer Ranglistenaufstiegsplatz!",
  "your rank": "Deine Ranglistenplatzierungsstufe",
  "restart": "Neustartwiederholungsversuch",
  "quit": "Spielbeendigungsbestätigung",
  "score": "Punktestandsberechnung",
  "total score": "Gesamtpunktestandsberechnung",
  "loading": "Ladevorgangsfortschrittsanzeige…",
  "tutorial": "Obstwurfanleitungsübungsrunde"
})";
// Serves both as a file name and as a language code: SetUp writes the long-worded texts to
// Translations/XL, and the same string goes into the list of languages handed to I18n.
const char* kFixtureCode = "XL";

// Texts the screens' code writes, by the label it writes them to.
struct Written {
    // A function rather than a pointer, so the label is looked up afresh in each language, and the
    // lookup can first prepare the screen, such as switching a hidden object on.
    std::function<TextGraphic*()> label;
    // Written one after another into the same label, with the whole screen measured after each, so
    // the last key's text stays there while later entries are tried.
    std::vector<std::string> keys;
    std::string argument = {};  // the fruit a hint names
};

// Boots one scene at a time against a private copy of the resources and measures its texts in each
// language. A test calls BootScene, which configures the services and loads the scene, and then
// CheckAllLanguages, which switches language and calls ExpectEveryTextInside for each state of the
// screen.
class TextFit : public QuorvaneTest::GameRun {
protected:
    void SetUp() override {
        GameRun::SetUp();
        // The game's resources, with the shipped translations and the long-worded one beside them.
        const fs::path real = QUORVANE_SOURCE_RESOURCES;
        // A folder of its own lets the made-up language sit beside the shipped ones without
        // writing into the source tree.
        mRoot = QuorvaneTest::MakeTempDir("fit-res");
        // All but the translations is linked instead of copied. Translations must be a real
        // folder, because a file written through a link to it would land in the source resources.
        for (const auto& entry : fs::directory_iterator(real))
            if (entry.path().filename() != "Translations")
                fs::create_directory_symlink(entry.path(), mRoot / entry.path().filename());
        fs::create_directory(mRoot / "Translations");
        for (const auto& entry : fs::directory_iterator(real / "Translations")) {
            fs::copy_file(entry.path(), mRoot / "Translations" / entry.path().filename());
            mShipped.push_back(entry.path().stem().string());  // the code, whether or not the file has an ending
        }
        // A directory iterator gives its entries in no fixed order; sorting makes the languages
        // run, and fail, in the same order each time.
        std::sort(mShipped.begin(), mShipped.end());
        QuorvaneTest::WriteFile(mRoot / "Translations" / kFixtureCode, kLongWords);
        mLanguages = mShipped;
        // Added to mLanguages alone, so mShipped still tells whether real translations were found.
        mLanguages.push_back(kFixtureCode);
    }
    void TearDown() override {
        GameRun::TearDown();
        std::error_code ec;
        // Removing the tree deletes the links themselves, not the folders they point to. The error
        // code overload keeps a failed removal from throwing out of the teardown.
        fs::remove_all(mRoot, ec);
    }

    // The scene alone, on a screen of this size, once its entrance has played out.
    void BootScene(const std::string& scene, int width, int height) {
        // The old engine goes before the new one is made. Assigning over it further down would
        // construct the second engine while the first was still alive.
        engine.reset();
        // With the hook cleared, the services are set up by the calls after Boot and not by a hook
        // from an earlier run.
        EngineCore::SetInitHook(nullptr);
        Quorvane::Engine::EngineOptions o = QuorvaneTest::HeadlessGameOptions(mData, "Empty", 7);
        o.resourcesDir = mRoot.string();
        o.width = width;
        o.height = height;
        engine = std::make_unique<EngineCore>(o);
        engine->Boot();
        // The language, remote settings and stored state come before LoadScene, so that what the
        // scene's components read as they wake is already in place. English is just the starting
        // point; CheckAllLanguages configures each language in turn.
        I18n::Configure(std::string("Translations"), std::string("EN"), false, mLanguages);
        Quorvane::RemoteConfig::Initialize(Quorvane::Config::RemoteConfigEnvironmentID, nullptr);
        Quorvane::Storage::Instance().Reset();
        // Follows the reset, which comes first so that it cannot undo this setting.
        Quorvane::Storage::Instance().SetTrainingShown(true);
        SceneManager::LoadScene(scene);
        // The ASSERT macros return from the function they stand in, which is why this helper
        // returns void.
        ASSERT_TRUE(ReachScene(scene));
        Run(scene == "Loader" ? 0.1 : 2);  // the loader moves on by itself
        // Checked again after the wait, since a scene that has moved on would have its successor's
        // texts measured under the wrong name.
        ASSERT_TRUE(InScene(scene));
    }

    // Every text on screen now, laid out in its rectangle: its measured box lies inside.
    void ExpectEveryTextInside(const std::string& where) {
        std::vector<Quorvane::Engine::UiBatch> batches;
        // Populate needs a mesh to write its quads to. These batches are never drawn; the test
        // wants the text raster that the layout leaves behind.
        Quorvane::Engine::UiMesh scratch(batches);
        int seen = 0;
        UiSystem::ForEachElement([&](const UiElement& e) {
            for (TextGraphic* t : e.object->GetComponents<TextGraphic>()) {
                // An empty label has nothing to overflow and is not counted, so it cannot satisfy
                // the check on seen below.
                if (t->text().empty()) continue;
                scratch.transform(e.toScreen);
                t->Populate(scratch, e.rect, 1, e.pixelsPerUnit);
                const auto& r = t->raster();
                // The raster is measured in pixels and the rectangle in canvas units, so the size
                // is divided by the scale. At 1.5 pixels per unit, a text 300 pixels wide takes
                // 200 units, and the slack of half a pixel is a third of a unit.
                const float w = static_cast<float>(r.contentWidth()) / e.pixelsPerUnit;
                const float h = static_cast<float>(r.contentHeight()) / e.pixelsPerUnit;
                const float slack = 0.5f / e.pixelsPerUnit;  // the rectangle rounded to whole pixels
                EXPECT_LE(w, e.rect.width + slack) << where << ": \"" << t->text() << "\" in " << e.object->name();
                EXPECT_LE(h, e.rect.height + slack) << where << ": \"" << t->text() << "\" in " << e.object->name();
                ++seen;
            }
        });
        // Without this, a screen that shows no text at all would pass.
        EXPECT_GT(seen, 0) << where;
    }

    // Every language on the screen now: translated labels translate again, the code's texts are
    // written through the code's own calls where it has them, and each state is measured.
    void CheckAllLanguages(const std::string& scene, const std::vector<Written>& written,
                           const std::function<void(const std::string& where)>& extra = {}) {
        for (const std::string& code : mLanguages) {
            // Must come before the labels resolve, because Resolve looks its text up in the
            // language configured at that moment.
            I18n::Configure("Translations", code, false, mLanguages);
            for (Quorvane::Localization* l : Quorvane::Engine::FindObjectsOfType<Quorvane::Localization>())
                l->Resolve();
            const std::string where = scene + " in " + code;
            // The first measurement takes the screen as the scene and its Localization components
            // leave it, before any of the listed texts is written.
            ExpectEveryTextInside(where);
            for (const Written& w : written) {
                TextGraphic* label = w.label();
                // A missing label ends the check of this screen here, with the language named,
                // instead of a null pointer being written through below.
                ASSERT_NE(label, nullptr) << where;
                for (const std::string& key : w.keys) {
                    // The argument is passed even when it is empty, so texts with and without a
                    // {0} go through the same call.
                    label->text(I18n::Instance().Tr(key, {w.argument}));
                    // Measures the whole screen and not just the changed label, so a neighbour
                    // that the new text affects is caught too.
                    ExpectEveryTextInside(where + ", " + key);
                }
            }
            // Runs while this language is still configured, so the texts the callback fetches are
            // in it. A default-made function is empty and is skipped.
            if (extra) extra(where);
        }
    }

    fs::path mRoot;
    std::vector<std::string> mShipped, mLanguages;
};

// An empty reference gives null and not a crash; CheckAllLanguages then reports it as a failure.
TextGraphic* LabelUnder(const Quorvane::Engine::Ref<GameObject>& go) {
    return go ? go->GetComponentInChildren<TextGraphic>(true) : nullptr;
}

// Portrait phones: the design's 9:16 and a taller 9:20, whose canvas is narrower.
const std::pair<int, int> kScreens[] = {{1080, 1920}, {1080, 2400}};

TEST_F(TextFit, ScreensWithoutAGameRound) {
    // With no shipped files the made-up language would still be in the list, and the test could
    // pass without having read one real translation.
    ASSERT_FALSE(mShipped.empty());
    for (auto [w, h] : kScreens)
        for (const char* scene : {"Loader", "Intro", "Credits"}) {
            SCOPED_TRACE(std::string(scene) + " " + std::to_string(w) + "x" + std::to_string(h));
            BootScene(scene, w, h);
            CheckAllLanguages(scene, {});
        }
}

TEST_F(TextFit, TheTutorialsTitleAndCards) {
    for (auto [w, h] : kScreens) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        BootScene("Demo", w, h);
        auto* demo = Quorvane::Engine::FindObjectOfType<Quorvane::DemoManager>();
        ASSERT_NE(demo, nullptr);
        // The second card is switched on here so that both hints are measured on the same screen,
        // each beside the other.
        demo->SecondAnimation->SetActive(true);  // both cards at once
        // Entries with two parts leave the argument empty. For the cards the third part fills the
        // {0} of the hint, so the XL text reads "Berühre den apple und ...".
        CheckAllLanguages(
            "Demo",
            {{[demo] { return LabelUnder(demo->Title); },
              {"throw harder", "try crazy fruits", "explosive banana", "try to kik down", "hold longer", "well done"}},
             {[demo] { return LabelUnder(demo->FirstAnimation); }, {"touch and swipe up"}, "apple"},
             {[demo] { return LabelUnder(demo->SecondAnimation); }, {"touch and hold"}, "banana"}});
    }
}

TEST_F(TextFit, TheRoundsCounterMessageAndPanel) {
    for (auto [w, h] : kScreens) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        BootScene("Game", w, h);
        Quorvane::CompletePanel::Show();
        // Gives the panel two seconds to come in before the new rank is added and anything is
        // measured.
        Run(2);
        Quorvane::CompletePanel::ShowNewRank();
        auto* panel = Quorvane::CompletePanel::Instance();
        ASSERT_NE(panel, nullptr);
        auto* messenger = Quorvane::Messenger::Instance();
        ASSERT_NE(messenger, nullptr);
        CheckAllLanguages(
            "Game",
            {{[panel] { return LabelUnder(panel->Title); }, {"well done", "you did it", "not bad", "mission failed"}},
             {[panel] {
                  // Done inside the lookup, so the subtitle is active in each language before its
                  // text is written and measured.
                  panel->Subtitle->SetActive(true);
                  return LabelUnder(panel->Subtitle);
              },
              {"perfect play"}},
             {[messenger] { return LabelUnder(messenger->Title); }, {"double", "triple", "quatro"}}},
            [&](const std::string& where) {
                // The counter's caption and the message's points, through the calls the round makes.
                for (int left : {1, 2, 3, 5, 11, 21, 22, 25}) {
                    // The counts reach different plural forms: in a language such as Russian, 1
                    // and 21 share one, 2, 3 and 22 another, and 5, 11 and 25 a third.
                    Quorvane::Counter::SetShotsLeft(left);
                    ExpectEveryTextInside(where + ", " + std::to_string(left) + " throws left");
                }
                for (int points : {1, 2, 5, 40, 1000}) {
                    // Title and points are shown together, as both must fit at once. The number
                    // picks the plural form and also widens the text, with 1000 as the widest.
                    Quorvane::Messenger::Show(I18n::Instance().Tr("quatro"),
                                              I18n::Instance().Tr("multiple shot explain", {points}));
                    ExpectEveryTextInside(where + ", " + std::to_string(points) + " points");
                }
            });
    }
}

}  // namespace
