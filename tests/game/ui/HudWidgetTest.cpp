// The in-game widgets: throws-left counter, score texts, pop-up message, sound switch, translated
// labels, and the layout helpers. Scenes are written into a temporary resource folder with
// translations whose plural forms all differ and carry letters beyond ASCII.
#include <climits>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "platform/anim/Animator.h"
#include "platform/base/Log.h"
#include "platform/base/Resources.h"
#include "platform/scene/Engine.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/RichLabel.h"
#include "platform/ui/Toggle.h"
#include "play/ScoreManager.h"
#include "services/I18n.h"
#include "services/SoundManager.h"
#include "services/Storage.h"
#include "ui/Counter.h"
#include "ui/Helper.h"
#include "ui/Localization.h"
#include "ui/Messenger.h"
#include "ui/ToggleSwitch.h"

using namespace Quorvane;
using Engine::Color;
using Engine::GameObject;
using Engine::Log;
using Engine::Vector2;

namespace {

// The four forms of "throws left" all differ, so a test can tell from the text alone which plural
// form was picked. {0} is replaced by the number: 5 read as Russian takes "more" and gives "5
// throws móre". The accented letters check that changing case works beyond ASCII.
const char* kTranslations = R"({
  "throws left": {"zero": "no throws {0}", "one": "{0} throw léft", "few": "{0} throws féw", "more": "{0} throws móre"},
  "greeting": "Hello Wörld, Ça va?"
})";

// The widgets of a round, as the game scene builds them, under one canvas. `tag` marks the texts
// so two copies of the scene can be told apart.
std::string WidgetScene(const std::string& tag) {
    // The JSON is cut at each text so that `tag` can be put in. It goes in unescaped, so it must
    // hold no quote or backslash. Values such as "#value" point to the object with that id, here a
    // child of the component's own object. With tag "A" the counter starts out reading "value A".
    return R"({"objects": [
      {"name": "Canvas", "layer": 5, "components": [{"type": "Canvas"}], "children": [
        {"name": "Counter", "layer": 5, "components": [
            {"type": "CanvasGroup"}, {"type": "Counter", "Value": "#value", "Label": "#caption"}],
         "children": [
            {"name": "Value", "id": "value", "layer": 5, "components": [{"type": "Label", "text": "value )" +
           tag + R"("}]},
            {"name": "Caption", "id": "caption", "layer": 5, "components": [{"type": "Label", "text": "caption )" +
           tag + R"("}]}]},
        {"name": "Messenger", "layer": 5, "components": [
            {"type": "CanvasGroup"}, {"type": "Animator", "controller": "Animations/messenger"},
            {"type": "Messenger", "Title": "#title", "Description": "#description"}],
         "children": [
            {"name": "Title", "id": "title", "layer": 5, "components": [{"type": "Label", "text": "title )" +
           tag + R"("}]},
            {"name": "Description", "id": "description", "layer": 5, "components": [{"type": "Label"}]}]},
        {"name": "Sound Switch", "layer": 5, "components": [
            {"type": "RectTransform", "sizeDelta": [160, 88]},
            {"type": "Toggle", "isOn": true},
            {"type": "ToggleSwitch", "uiHandleRectTransform": "#knob", "backgroundActiveColor": [0, 1, 0, 1],
             "handleActiveColor": [1, 0, 0, 1]}],
         "children": [
            {"name": "Track", "layer": 5, "components": [{"type": "Image", "color": [0.5, 0.5, 0.5, 1]}], "children": [
                {"name": "Knob", "id": "knob", "layer": 5, "components": [
                    {"type": "RectTransform", "anchoredPosition": [36, 4], "sizeDelta": [74, 74]},
                    {"type": "Image", "color": [0.9, 0.9, 0.9, 1]}]}]}]}
      ]}
    ]})";
}

// Reads the text for comparison and never fails on its own: a null reference or an object without
// a text component gives "<no label>", so the mismatch is printed by the caller's check. The
// fallback is static because the function returns a reference, which must outlive the call.
const std::string& TextOf(const Engine::Ref<GameObject>& go) {
    static const std::string none = "<no label>";
    // Asking for the common text type finds a Label and a RichLabel alike; the translated label
    // test relies on this for its "Rich" object.
    auto* label = go ? go->GetComponent<Engine::TextGraphic>() : nullptr;
    return label ? label->text() : none;
}

class HudWidgetTest : public QuorvaneTest::EngineTest {
protected:
    // Prepares the temporary resources before any test loads a scene. The files are written first,
    // then the root is moved to that folder, and only then is the language configured. Tests that
    // need another language call I18n::Configure again.
    void SetUp() override {
        EngineTest::SetUp();
        // Read as Russian, whose rule gives the caption's three forms at 1, 2 and 5.
        Resource("Translations/RU", kTranslations);
        // The pop-up uses the game's own animation, read from the source resources by its full
        // path and copied over, so the Messenger test runs with the real states and timing.
        auto messenger =
            Engine::Resources::ReadFile(std::filesystem::path(QUORVANE_SOURCE_RESOURCES) / "Animations/messenger.json");
        // A fatal failure here also makes GoogleTest skip the test body, and it keeps the
        // dereference below from touching an empty result.
        ASSERT_TRUE(messenger);
        Resource("Animations/messenger.json", *messenger);
        Engine::Resources::SetRoot(mRes);
        I18n::Configure("Translations", "RU", false, std::vector<std::string>{"RU"});
    }

    // Looks the counter up anew at each call, so it follows a scene change and no test holds a
    // pointer to a counter that is gone. Call it only while a scene with a Counter is loaded.
    Counter& TheCounter() {
        Counter* c = Counter::Instance();
        EXPECT_NE(c, nullptr);
        return *c;
    }
    // Visibility is read from the alpha of the canvas group, 1 for shown and 0 for hidden, since
    // hiding leaves the object active.
    float CounterAlpha() { return TheCounter().Canvas()->alpha(); }
};

// --- Counter ---------------------------------------------------------------------------------

TEST_F(HudWidgetTest, ThrowsLeftShowsTheNumberAndThePluralCaptionInCapitals) {
    Scene("Main", WidgetScene("A"));
    Start();
    struct Case {
        int left;
        const char* value;
        const char* caption;
    };
    // One number for each Russian form: 1 takes "one", 2 takes "few" and 5 takes "more". The value
    // label holds the bare number, while the caption holds the whole translated phrase in
    // capitals, so é has to become É.
    for (const Case& c : {Case{1, "1", "1 THROW LÉFT"}, Case{2, "2", "2 THROWS FÉW"}, Case{5, "5", "5 THROWS MÓRE"}}) {
        Counter::SetShotsLeft(0);  // hidden first, so showing is seen
        // If the counter were still visible from the case before, the alpha check below would pass
        // without SetShotsLeft having shown anything.
        ASSERT_EQ(CounterAlpha(), 0.f);
        Counter::SetShotsLeft(c.left);
        EXPECT_EQ(TextOf(TheCounter().Value), c.value) << c.left;
        EXPECT_EQ(TextOf(TheCounter().Label), c.caption) << c.left;
        EXPECT_EQ(CounterAlpha(), 1.f) << c.left;
    }
}

// With the game's own English the number and its caption read as a sentence: 21 throws left.
TEST_F(HudWidgetTest, TheGamesEnglishCaptionCountsOneForOneAlone) {
    // This test reads the translation file the game ships, not the made-up one, so a change to the
    // wording or plural forms there can fail it.
    auto english = Engine::Resources::ReadFile(std::filesystem::path(QUORVANE_SOURCE_RESOURCES) / "Translations/EN");
    ASSERT_TRUE(english);
    Resource("Translations/EN", *english);
    // Replaces the Russian chosen in SetUp; it has to come after the English file has been
    // written.
    I18n::Configure("Translations", "EN", true, std::vector<std::string>{"EN"});
    Scene("Main", WidgetScene("A"));
    Start();
    // The numbers are those where a wrong plural rule shows. Under the Russian rule 21 and 101
    // would take the form for one, and 22 the form for few; in English they are all plain plurals.
    // 11 ends in 1 too, and is plural in both.
    const std::pair<int, const char*> cases[] = {
        {1, "1 THROW LEFT"},    {2, "2 THROWS LEFT"},   {11, "11 THROWS LEFT"},
        {21, "21 THROWS LEFT"}, {22, "22 THROWS LEFT"}, {101, "101 THROWS LEFT"},
    };
    for (auto [left, reads] : cases) {
        Counter::SetShotsLeft(left);
        // The two labels are joined with a space as a player reads them. For 21 the value gives
        // "21" and the caption "THROWS LEFT", so a caption that repeated the number would fail
        // here.
        EXPECT_EQ(TextOf(TheCounter().Value) + " " + TextOf(TheCounter().Label), reads) << left;
    }
    // A missing key is shown as the key itself, and this one in capitals reads just like the
    // English plural. The log tells a real translation from that look-alike.
    EXPECT_FALSE(Log::Contains("Missing translation for: throws left"));
}

TEST_F(HudWidgetTest, ZeroOrFewerThrowsHideTheCounterAndKeepItsTexts) {
    Scene("Main", WidgetScene("A"));
    Start();
    // Leaves known texts behind, "3" and the "few" caption, which the calls below must not
    // overwrite.
    Counter::SetShotsLeft(3);
    // The three values cover the boundary, the first number below it and the lowest int. The
    // counter is already hidden from the second round on, yet each call still logs the hiding
    // once.
    for (int left : {0, -1, INT_MIN}) {
        // Cleared in each round so the count below belongs to this one call.
        Log::Clear();
        Counter::SetShotsLeft(left);
        EXPECT_EQ(CounterAlpha(), 0.f) << left;
        EXPECT_EQ(Log::Count("Hide counter"), 1) << left;
        EXPECT_EQ(TextOf(TheCounter().Value), "3") << left;
        EXPECT_EQ(TextOf(TheCounter().Label), "3 THROWS FÉW") << left;
        EXPECT_TRUE(TheCounter().gameObject().activeSelf()) << "made transparent, never deactivated";
    }
    // Show and Hide switch the visibility without being given a number.
    Counter::Show();
    EXPECT_EQ(CounterAlpha(), 1.f);
    Counter::Hide();
    EXPECT_EQ(CounterAlpha(), 0.f);
}

// --- Static faces ----------------------------------------------------------------------------

TEST_F(HudWidgetTest, StaticCallsFindTheWidgetsOfTheNextSceneAndDoNothingWithoutThem) {
    Scene("Main", WidgetScene("A"));
    Scene("Second", WidgetScene("B"));
    Scene("Bare", R"({"objects": [{"name": "Nothing"}]})");
    Start();
    // Puts both static faces to use in the first scene, so an instance kept from it would be
    // noticed after the change of scene.
    Counter::SetShotsLeft(4);
    Messenger::Show("first", "one");
    ASSERT_EQ(TextOf(TheCounter().Value), "4");

    engine->LoadScene("Second");
    // The frames let the scene change finish before the widgets are looked up.
    Frames(2);
    Counter::SetShotsLeft(2);
    Messenger::Show("second", "two");
    // The switch in this scene is on, so the new colour is visible at once; while off it would
    // only be remembered.
    ToggleSwitch::SetHandleActiveColor({0, 0, 1, 1});
    // Found by name in the scene and not through Counter::Instance, so the check does not depend
    // on the lookup it is testing.
    auto value = Engine::Ref<GameObject>(GameObject::Find("Value"));
    EXPECT_EQ(TextOf(value), "2") << "the counter of the new scene";
    EXPECT_EQ(TextOf(Engine::Ref<GameObject>(GameObject::Find("Title"))), "second");
    auto* knob = GameObject::Find("Knob")->GetComponent<Engine::Image>();
    EXPECT_EQ(knob->color(), Color(0, 0, 1, 1));

    engine->LoadScene("Bare");
    Frames(2);
    Log::Clear();
    // With a counter present this call would log "Hide counter", so the count of 0 below shows
    // that it stopped before that point. Messenger differs: without a widget it logs the title of
    // the message it could not show.
    Counter::SetShotsLeft(0);
    Counter::Hide();
    EXPECT_EQ(Counter::Instance(), nullptr);
    EXPECT_EQ(Log::Count("Hide counter"), 0) << "no counter: nothing happens";
    Messenger::Show("lost", "message");
    EXPECT_TRUE(Log::Contains("No messenger in the scene; the message \"lost\" was not shown"));
}

// --- Score texts -----------------------------------------------------------------------------

TEST_F(HudWidgetTest, ScoreTextsFollowTheRoundAndTheStoredTotalEachFrame) {
    // Two counters of the same type, told apart by IsTotal: without it the text follows the round
    // points in ScoreManager, with it the stored total in Storage.
    Scene("Main", R"({"objects": [{"name": "Canvas", "layer": 5, "components": [{"type": "Canvas"}], "children": [
        {"name": "Round", "layer": 5, "components": [{"type": "Label", "text": "x"}, {"type": "ScoreCounter"}]},
        {"name": "Total", "layer": 5, "components": [{"type": "Label", "text": "x"}, {"type": "ScoreCounter", "IsTotal": true}]}]}]})");
    Start();
    ScoreManager::ResetScore();
    ScoreManager::AddScore(7);
    ScoreManager::AddScore(5);
    Storage::Instance().AddScore(340);
    // The labels take the new numbers during a frame, so without this one both would still read
    // "x".
    Frames(1);
    // The lambda returns a copy of the text, because its plain return type drops the reference
    // TextOf gives.
    auto text = [](const char* name) { return TextOf(Engine::Ref<GameObject>(GameObject::Find(name))); };
    // 7 + 5 gives 12. The total stays at 340, so points of the round do not reach the stored total
    // by themselves.
    EXPECT_EQ(text("Round"), "12");
    EXPECT_EQ(text("Total"), "340");
    // Points can also be taken away: 12 - 2 leaves 10, while the total goes on by itself from 340
    // to 345.
    ScoreManager::AddScore(-2);
    Storage::Instance().AddScore(5);
    Frames(1);
    EXPECT_EQ(text("Round"), "10");
    EXPECT_EQ(text("Total"), "345");
}

TEST_F(HudWidgetTest, RoundPointsStartFromNothingInANewEngineAndHoldAtTheIntLimits) {
    Start();
    ScoreManager::AddScore(9);
    ASSERT_EQ(ScoreManager::GetScore(), 9);
    // The first engine is destroyed before the next one starts, so the 9 points could only survive
    // in static state.
    engine.reset();
    Start();
    EXPECT_EQ(static_cast<int>(ScoreManager::score), 0) << "a new run of the game has no round points yet";
    ScoreManager::AddScore(INT_MAX);
    // One more point at INT_MAX must leave the score there; plain int addition would overflow,
    // which is undefined in C++.
    ScoreManager::AddScore(1);
    EXPECT_EQ(ScoreManager::GetScore(), INT_MAX);
    // Without the reset, INT_MAX + INT_MIN would give -1 and the lower limit would never be
    // reached.
    ScoreManager::ResetScore();
    ScoreManager::AddScore(INT_MIN);
    ScoreManager::AddScore(-1);
    EXPECT_EQ(ScoreManager::GetScore(), INT_MIN);
}

// --- Messenger -------------------------------------------------------------------------------

TEST_F(HudWidgetTest, AMessageSetsBothTextsAndPlaysThePopUp) {
    Scene("Main", WidgetScene("A"));
    Start();
    Frames(1);
    Messenger* m = Messenger::Instance();
    ASSERT_NE(m, nullptr);
    // Makes sure the pop-up starts hidden, so that "show" below can only come from the message.
    ASSERT_TRUE(m->Animator()->IsInState("hidden"));
    Messenger::Show("Double hit!", "+5 bonus points");
    // No frame has run since Show, so both texts are set within the call itself. The animation
    // state is checked only after the next frame.
    EXPECT_EQ(TextOf(m->Title), "Double hit!");
    EXPECT_EQ(TextOf(m->Description), "+5 bonus points");
    Frames(1);
    EXPECT_TRUE(m->Animator()->IsInState("show"));
    // Nothing is called during these seconds; the controller has to lead back to "hidden" on its
    // own within that time.
    Seconds(3);
    EXPECT_TRUE(m->Animator()->IsInState("hidden")) << "the pop-up goes away by itself";
}

// --- Sound switch ----------------------------------------------------------------------------

TEST_F(HudWidgetTest, TheSwitchTakesTheMuteStateWhenItIsCreated) {
    struct Case {
        bool muted;
        bool on;
        Vector2 knob;
        Color track, handle;
    };
    const Color grey{0.5f, 0.5f, 0.5f, 1}, light{0.9f, 0.9f, 0.9f, 1};
    // Sound on means switch on: the knob stays where the scene puts it, and both images take their
    // active colours. Muted means off: the position is negated on both axes, (36, 4) to (-36, -4),
    // and the images keep the scene's own colours, which `grey` and `light` repeat.
    for (const Case& c :
         {Case{false, true, {36, 4}, {0, 1, 0, 1}, {1, 0, 0, 1}}, Case{true, false, {-36, -4}, grey, light}}) {
        // The engine starts on an empty scene because the mute state has to be set before the
        // switch exists. Loading "Switch" afterwards creates it with that state already in place.
        Scene("Main", R"({"objects": []})");
        Scene("Switch", WidgetScene("A"));
        Start();
        SoundManager::Mute(c.muted);
        engine->LoadScene("Switch");
        Frames(1);
        ToggleSwitch* s = ToggleSwitch::Instance();
        ASSERT_NE(s, nullptr);
        // The scene gives isOn as true, so in the muted case this passes only if the switch has
        // turned the toggle off itself.
        EXPECT_EQ(s->GetComponent<Engine::Toggle>()->isOn(), c.on) << "muted " << c.muted;
        EXPECT_EQ(s->uiHandleRectTransform->anchoredPosition, c.knob) << "muted " << c.muted;
        EXPECT_EQ(GameObject::Find("Track")->GetComponent<Engine::Image>()->color(), c.track) << "muted " << c.muted;
        EXPECT_EQ(GameObject::Find("Knob")->GetComponent<Engine::Image>()->color(), c.handle) << "muted " << c.muted;
        // Turning the toggle off during creation must not be taken for a click by the player, so
        // the sound state is compared with what was set before.
        EXPECT_EQ(SoundManager::IsMuted(), c.muted) << "creating the switch changes nothing stored";
        EXPECT_EQ(Storage::Instance().Mute(), c.muted);
        // Each case gets a new engine, so no switch or scene is carried into the next one.
        engine.reset();
    }
}

TEST_F(HudWidgetTest, AKnobColourGivenWhileOffShowsOnceSwitchedOnAndEveryChangeIsStored) {
    Scene("Main", R"({"objects": []})");
    Scene("Switch", WidgetScene("A"));
    Start();
    // Muted before the switch is created, so the switch starts off.
    SoundManager::Mute(true);
    engine->LoadScene("Switch");
    Frames(1);
    // These pointers stay good to the end of the test, since no further scene is loaded.
    auto* knob = GameObject::Find("Knob")->GetComponent<Engine::Image>();
    auto* track = GameObject::Find("Track")->GetComponent<Engine::Image>();
    auto* toggle = ToggleSwitch::Instance()->GetComponent<Engine::Toggle>();
    ASSERT_FALSE(toggle->isOn());

    // Changes the colour kept for the on state. The knob goes on showing its off colour, and the
    // sound stays muted.
    ToggleSwitch::SetHandleActiveColor({0.2f, 0.4f, 1, 1});
    EXPECT_EQ(knob->color(), Color(0.9f, 0.9f, 0.9f, 1)) << "stored, not shown while off";
    EXPECT_TRUE(SoundManager::IsMuted());

    // Setting the toggle runs the whole change at once, with no frame in between: knob colour,
    // track colour, knob position, sound and stored value. The knob takes the colour given while
    // it was off, not the red from the scene.
    toggle->isOn(true);
    EXPECT_EQ(knob->color(), Color(0.2f, 0.4f, 1, 1));
    EXPECT_EQ(track->color(), Color(0, 1, 0, 1));
    EXPECT_EQ(ToggleSwitch::Instance()->uiHandleRectTransform->anchoredPosition, Vector2(36, 4));
    EXPECT_FALSE(SoundManager::IsMuted());
    EXPECT_FALSE(Storage::Instance().Mute());

    // Going back restores the knob's off colour from the scene and mirrors its position again, and
    // the mute is stored once more.
    toggle->isOn(false);
    EXPECT_EQ(ToggleSwitch::Instance()->uiHandleRectTransform->anchoredPosition, Vector2(-36, -4));
    EXPECT_EQ(knob->color(), Color(0.9f, 0.9f, 0.9f, 1));
    EXPECT_TRUE(SoundManager::IsMuted());
    EXPECT_TRUE(Storage::Instance().Mute());
}

// --- Translated labels -----------------------------------------------------------------------

TEST_F(HudWidgetTest, ALabelShowsItsTranslationInTheCaseAskedFor) {
    // Covers the ways a scene can give the case: by name, where "Lovercase" is the spelling that
    // gives small letters, by number, where 0 gives capitals, or not at all, which leaves the text
    // as translated. "Blank" has no Identifier and so must keep its own text.
    Scene("Main", R"({"objects": [{"name": "Canvas", "layer": 5, "components": [{"type": "Canvas"}], "children": [
        {"name": "Upper", "layer": 5, "components": [{"type": "Label"}, {"type": "Localization", "Identifier": "greeting", "Case": "Uppercase"}]},
        {"name": "Lower", "layer": 5, "components": [{"type": "Label"}, {"type": "Localization", "Identifier": "greeting", "Case": "Lovercase"}]},
        {"name": "Original", "layer": 5, "components": [{"type": "Label"}, {"type": "Localization", "Identifier": "greeting"}]},
        {"name": "Rich", "layer": 5, "components": [{"type": "RichLabel"}, {"type": "Localization", "Identifier": "greeting", "Case": 0}]},
        {"name": "Missing", "layer": 5, "components": [{"type": "Label"}, {"type": "Localization", "Identifier": "no such key", "Case": "Uppercase"}]},
        {"name": "Blank", "layer": 5, "components": [{"type": "Label", "text": "kept"}, {"type": "Localization"}]}]}]})");
    Start();
    auto text = [](const char* name) { return TextOf(Engine::Ref<GameObject>(GameObject::Find(name))); };
    EXPECT_EQ(text("Upper"), "HELLO WÖRLD, ÇA VA?");
    EXPECT_EQ(text("Lower"), "hello wörld, ça va?");
    EXPECT_EQ(text("Original"), "Hello Wörld, Ça va?");
    EXPECT_EQ(text("Rich"), "HELLO WÖRLD, ÇA VA?") << "a rich label takes the text when there is no plain one";
    // The fallback goes through the case conversion too, so the key appears in capitals.
    EXPECT_EQ(text("Missing"), "NO SUCH KEY") << "a missing key shows the key";
    EXPECT_EQ(text("Blank"), "kept") << "no key: the label is left alone";
}

TEST_F(HudWidgetTest, ShowingALabelAgainDoesNotTranslateItAgain) {
    Scene("Main", R"({"objects": [{"name": "Canvas", "layer": 5, "components": [{"type": "Canvas"}], "children": [
        {"name": "Caption", "layer": 5, "components": [{"type": "Label"}, {"type": "Localization", "Identifier": "greeting"}]}]}]})");
    Start();
    GameObject* go = GameObject::Find("Caption");
    auto* label = go->GetComponent<Engine::Label>();
    ASSERT_EQ(label->text(), "Hello Wörld, Ça va?");
    // The edit serves as a marker: a second translation would overwrite it.
    label->text("edited");
    // Switching the object off and on makes the label appear again, the moment at which a repeated
    // translation could happen.
    go->SetActive(false);
    go->SetActive(true);
    Frames(1);
    EXPECT_EQ(label->text(), "edited") << "same language: no second translation";
    // An explicit Resolve translates even though the language is the same, and so replaces the
    // edited text.
    go->GetComponent<Localization>()->Resolve();
    EXPECT_EQ(label->text(), "Hello Wörld, Ça va?");
}

// Needs no engine or fixture, because the language is passed to each call and not taken from I18n.
TEST(CaseConvertTest, EachLanguageCapitalisesItsOwnLetters) {
    struct Case {
        const char* language;
        const char* text;
        const char* upper;
        const char* lower;
    };
    // Each row gives a text with its upper and lower form, both made from the original text. The
    // length can change: ß becomes SS, while a capital ẞ stays as it is and lowers to ß. Small ς
    // becomes Σ but is left alone when lowering. The strings with \xff are split because a
    // following b would be read as part of the hex escape.
    const Case cases[] = {
        // Turkish: dotted i and dotless ı are two letters, each with its own capital.
        {"TR", "istanbul ılık", "İSTANBUL ILIK", "istanbul ılık"},
        {"TR", "İzmir Iğdır", "İZMİR IĞDIR", "izmir ığdır"},
        {"TR", "Şişe çiğ göz ütü", "ŞİŞE ÇİĞ GÖZ ÜTÜ", "şişe çiğ göz ütü"},
        // Elsewhere i and I pair, and both Turkish letters still have a form.
        {"EN", "istanbul ılık", "ISTANBUL ILIK", "istanbul ılık"},
        {"DE", "İzmir Iğdır", "İZMIR IĞDIR", "izmir iğdır"},
        // German: ß has no capital of its own in the usual spelling; SS stands for it.
        {"DE", "Straße größer Fuß", "STRASSE GRÖSSER FUSS", "straße größer fuß"},
        {"DE", "ẞ Ärger Öl Übung", "ẞ ÄRGER ÖL ÜBUNG", "ß ärger öl übung"},
        {"PL", "Zażółć gęślą jaźń", "ZAŻÓŁĆ GĘŚLĄ JAŹŃ", "zażółć gęślą jaźń"},
        {"RU", "Съешь же ещё этих булок, Ёж", "СЪЕШЬ ЖЕ ЕЩЁ ЭТИХ БУЛОК, ЁЖ", "съешь же ещё этих булок, ёж"},
        {"UK", "Ґанок, їжак, єнот і шлях", "ҐАНОК, ЇЖАК, ЄНОТ І ШЛЯХ", "ґанок, їжак, єнот і шлях"},
        {"FR", "Œuvre à côté, ça crée l'ÿ", "ŒUVRE À CÔTÉ, ÇA CRÉE L'Ÿ", "œuvre à côté, ça crée l'ÿ"},
        {"ES", "¡Año, niño! ¿Qué?", "¡AÑO, NIÑO! ¿QUÉ?", "¡año, niño! ¿qué?"},
        {"PT", "Ação, coração, avô", "AÇÃO, CORAÇÃO, AVÔ", "ação, coração, avô"},
        {"NL", "IJsje, één café", "IJSJE, ÉÉN CAFÉ", "ijsje, één café"},
        {"IT", "Perché è così", "PERCHÉ È COSÌ", "perché è così"},
        {"EN", "Ψυχή ς", "ΨΥΧΉ Σ", "ψυχή ς"},
        // Signs stay; bytes that are not UTF-8 are kept as they are.
        {"EN", "3 × ÷ 4", "3 × ÷ 4", "3 × ÷ 4"},
        {"EN",
         "a\xff"
         "b",
         "A\xff"
         "B",
         "a\xff"
         "b"},
        {"TR", "Z\xc3", "Z\xc3", "z\xc3"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ToUpperCase(c.text, c.language), c.upper) << c.language << " " << c.text;
        EXPECT_EQ(ToLowerCase(c.text, c.language), c.lower) << c.language << " " << c.text;
        EXPECT_EQ(ConvertCase(c.text, CaseConvert::Uppercase, c.language), c.upper);
        // Original must hand the text back byte for byte, including the bytes that are not UTF-8.
        EXPECT_EQ(ConvertCase(c.text, CaseConvert::Original, c.language), c.text);
    }
}

// Labels and the counter's caption take the case of the language they show.
TEST_F(HudWidgetTest, UpperCaseFollowsTheCurrentLanguage) {
    // Both plural forms carry the same text, so the result does not depend on which one 3 selects.
    // The phrases mix i and ı, the letters whose capitals differ between Turkish and other
    // languages.
    Resource(
        "Translations/TR",
        R"({"greeting": "Tebrikler, şimdi iyi!", "throws left": {"one": "{0} atış kaldı, iyi şanslar", "more": "{0} atış kaldı, iyi şanslar"}})");
    Scene("Main", WidgetScene("A"));
    Start();
    // The language changes while the counter already exists, so the next SetShotsLeft has to use
    // the current language and not one remembered at creation.
    I18n::Configure("Translations", "TR", true, std::vector<std::string>{"EN", "TR"});
    Counter::SetShotsLeft(3);
    // Under the Turkish rule "kaldı" gives KALDI and "iyi" gives İYİ; the general rule would give
    // IYI.
    EXPECT_EQ(TextOf(TheCounter().Label), "3 ATIŞ KALDI, İYİ ŞANSLAR");
    GameObject* label = GameObject::Create("Upper");
    label->AddComponent<Engine::Label>();
    auto* l = label->AddComponent<Localization>();
    l->Identifier = "greeting";
    l->Case = CaseConvert::Uppercase;
    // The component was added before it had an Identifier, so the label is filled by this explicit
    // call once key and case are set.
    l->Resolve();
    EXPECT_EQ(label->GetComponent<Engine::Label>()->text(), "TEBRİKLER, ŞİMDİ İYİ!");
}

// --- Helper ----------------------------------------------------------------------------------

TEST_F(HudWidgetTest, BringOnTopAndToBottomMoveOneSiblingAndKeepTheOthersInOrder) {
    struct Case {
        const char* name;
        void (*op)(GameObject*);
        const char* moved;
        std::vector<std::string> order;
    };
    // Children start as A, X, B. On top means last in the list and bottom means first, so X moves
    // to the end or to the front. The last two rows move a child that is already in place and must
    // change nothing.
    const Case cases[] = {
        {"on top", Helper::BringOnTop, "X", {"A", "B", "X"}},
        {"to bottom", Helper::BringToBottom, "X", {"X", "A", "B"}},
        {"last on top", Helper::BringOnTop, "B", {"A", "X", "B"}},
        {"first to bottom", Helper::BringToBottom, "A", {"A", "X", "B"}},
    };
    Start();
    for (const Case& c : cases) {
        GameObject* parent = GameObject::Create("Parent");
        // The order of parenting decides the order of siblings, so this loop is what sets up A, X,
        // B.
        for (const char* n : {"A", "X", "B"}) GameObject::Create(n)->transform().SetParent(&parent->transform(), false);
        c.op(&parent->transform().Find(c.moved)->gameObject());
        std::vector<std::string> got;
        for (auto* t : parent->transform().children()) got.push_back(t->gameObject().name());
        EXPECT_EQ(got, c.order) << c.name;
        // A move changes the order, so each case builds its own parent. The frame after Destroy
        // lets the old objects go before the same names are used again.
        Engine::Destroy(*parent);
        Frames(1);
    }
}

TEST(HelperTest, PlainDistanceIgnoresHeight) {
    struct Case {
        Engine::Vector3 a, b;
        float distance;
    };
    // Only x and z count. In the first case they differ by 3 and 4, which gives 5, although the
    // heights are 8 apart. In the second only the height differs, so the distance is 0. In the
    // third x runs from -1 to 1, which gives 2.
    for (const Case& c :
         {Case{{1, 5, 2}, {4, -3, 6}, 5}, Case{{2, 0, 2}, {2, 9, 2}, 0}, Case{{-1, 1, 0}, {1, 1, 0}, 2}})
        EXPECT_FLOAT_EQ(Helper::PlainDistance(c.a, c.b), c.distance);
}

}  // namespace
