#pragma once
// A round of the "Game" scene over the game's own resources, headless, and what the round tests
// look at: the holders, the complete panel, the sounds played, the store, the analytics lines.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "SceneFlowFixture.h"
#include "core/Config.h"
#include "data/Randomiser.h"
#include "platform/anim/Animator.h"
#include "platform/base/Log.h"
#include "platform/input/ScriptedInput.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/services/AnalyticsClient.h"
#include "platform/ui/TextGraphic.h"
#include "play/HolderManager.h"
#include "play/PlayManager.h"
#include "play/TargetManager.h"
#include "play/Thrower.h"
#include "services/I18n.h"
#include "services/RemoteConfig.h"
#include "services/SoundManager.h"
#include "services/Storage.h"
#include "ui/CompletePanel.h"
#include "ui/Messenger.h"

namespace QuorvaneTest {

class RoundTest : public GameRun {
protected:
    using PlayManager = Quorvane::PlayManager;
    using HolderManager = Quorvane::HolderManager;

    // The remote values the round reads, served as the service's kept answer from the last run.
    void RemoteValues(const nlohmann::json& values) {
        WriteFile(mData / ("remote-config-" + Quorvane::Config::RemoteConfigEnvironmentID + ".json"), values.dump());
    }

    // An engine on an empty scene, without the game's start-up: the test loads "Game" itself.
    void BootBare(std::uint64_t seed) {
        engine.reset();
        EngineCore::SetInitHook(nullptr);
        Quorvane::Engine::EngineOptions o = QuorvaneTest::HeadlessGameOptions(mData, "Empty", seed);
        o.width = 1080;
        o.height = 1920;
        engine = std::make_unique<EngineCore>(o);
        engine->Boot();
        Quorvane::Randomiser::Seed(seed);
        Quorvane::I18n::Configure(std::string("Translations"), std::string("EN"), std::nullopt,
                                  std::vector<std::string>{"EN"});
        Quorvane::RemoteConfig::Initialize(Quorvane::Config::RemoteConfigEnvironmentID, nullptr);
        // Each boot starts from a fresh store (the remote values kept in the folder stay).
        Quorvane::Storage::Instance().Reset();
        Quorvane::Storage::Instance().SetTrainingShown(true);
        std::error_code ec;
        std::filesystem::remove(mData / Quorvane::Engine::AnalyticsClient::FileName, ec);
        Quorvane::Engine::Log::Clear();
    }

    // Loads "Game" and runs until its holders have risen and carry their targets.
    PlayManager* StartRound() {
        SceneManager::LoadScene("Game");
        return AwaitRound();
    }
    PlayManager* AwaitRound(double seconds = 10) {
        const bool ready = RunUntil(
            [] {
                auto* round = Round();
                if (!round || round->TargetsNum() == 0) return false;
                for (const auto& h : round->Holders())
                    if (!h.holder || !h.holder->targetManager) return false;
                return true;
            },
            seconds);
        EXPECT_TRUE(ready) << "no round came up";
        return ready ? Round() : nullptr;
    }
    static PlayManager* Round() { return Quorvane::Engine::FindObjectOfType<PlayManager>(); }

    // The report of a target that has left its holder, as the target itself makes it.
    static void KnockDown(const HolderManager::Entry& entry) {
        ASSERT_TRUE(entry.holder && entry.holder->targetManager);
        Quorvane::TargetManager& target = *entry.holder->targetManager;
        target.downed = true;
        target.onDown();
    }
    // One throw announced by the round's thrower (its fruit is not launched).
    static void AnnounceThrow() { Round()->thrower()->onThrow().Invoke(); }

    static std::string Text(const Quorvane::Engine::Ref<Quorvane::Engine::GameObject>& go) {
        if (!go) return "";
        auto* label = go->GetComponent<Quorvane::Engine::TextGraphic>();
        return label ? label->text() : "";
    }
    // The sum of the standing holders' target rates: the points the round can still give.
    static int Rates(const PlayManager& round) {
        int sum = 0;
        for (const auto& h : round.Holders()) sum += h.holder ? h.holder->GetTargetRate() : 0;
        return sum;
    }
    static std::string MessageTitle() {
        auto* m = Quorvane::Messenger::Instance();
        return m ? Text(m->Title) : "";
    }
    static std::string MessageText() {
        auto* m = Quorvane::Messenger::Instance();
        return m ? Text(m->Description) : "";
    }
    static std::string PanelTitle() {
        auto* panel = Quorvane::CompletePanel::Instance();
        return panel ? Text(panel->Title) : "";
    }
    // The subtitle when it is shown, else none.
    static std::optional<std::string> PanelSubtitle() {
        auto* panel = Quorvane::CompletePanel::Instance();
        if (!panel || !panel->Subtitle || !panel->Subtitle->activeSelf()) return std::nullopt;
        return Text(panel->Subtitle);
    }
    static bool NewRankShown() {
        auto* panel = Quorvane::CompletePanel::Instance();
        return panel && panel->NewRankPanel && panel->NewRankPanel->activeSelf();
    }
    // Stars the panel has put up so far, and how many of them are lit.
    static std::pair<int, int> Stars() {
        auto* panel = Quorvane::CompletePanel::Instance();
        if (!panel || !panel->StarsPanel) return {0, 0};
        int all = 0, lit = 0;
        for (auto* child : panel->StarsPanel->transform().children()) {
            auto* animator = child->gameObject().GetComponent<Quorvane::Engine::Animator>();
            if (!animator) continue;
            ++all;
            lit += animator->GetBool("light");
        }
        return {all, lit};
    }
    static bool Played(const std::string& sound) {
        auto* manager = Quorvane::SoundManager::Instance();
        return manager && manager->Players.count(sound) > 0;
    }

    // The analytics lines written so far.
    std::vector<nlohmann::json> AnalyticsLines() const {
        std::vector<nlohmann::json> out;
        std::ifstream in(mData / Quorvane::Engine::AnalyticsClient::FileName);
        for (std::string line; std::getline(in, line);)
            if (!line.empty()) out.push_back(nlohmann::json::parse(line, nullptr, false));
        return out;
    }
    std::vector<nlohmann::json> AnalyticsEvents(const std::string& name) const {
        std::vector<nlohmann::json> out;
        for (auto& j : AnalyticsLines())
            if (j.value("name", "") == name) out.push_back(j);
        return out;
    }

    static int Count(const std::string& text) { return Quorvane::Engine::Log::Count(text); }

    // The whole way into a round, as a player goes: start-up, the loader, the intro, its Play
    // button. `storedScore` is the total the player has when the game starts.
    PlayManager* PlayFromIntro(std::uint64_t seed, int storedScore = 0) {
        BootBare(seed);
        Quorvane::Storage::Instance().SetScore(storedScore);
        Boot("Loader");
        Quorvane::Randomiser::Seed(seed);
        if (!ReachScene("Intro")) return nullptr;
        Click("Play Button");
        if (!ReachScene("Game", 10)) return nullptr;
        return AwaitRound();
    }

    // Where a target's middle is, from what is drawn of it.
    static Quorvane::Engine::Vector3 Middle(Quorvane::Engine::GameObject& go) {
        auto parts = go.GetComponentsInChildren<Quorvane::Engine::MeshRenderer>();
        if (parts.empty()) return go.transform().position();
        Quorvane::Engine::Bounds b = parts.front()->bounds();
        for (auto* r : parts) {
            b.Encapsulate(r->bounds().min());
            b.Encapsulate(r->bounds().max());
        }
        return b.center;
    }

    // A swipe, starting `delay` seconds from now, that sends the charged fruit onto `point`: the
    // heading from the swipe's lean, the launch speed from its height, for the fruit's weight class
    // and mass (a thrown fruit flies without drag).
    std::string AimLine(const Quorvane::Engine::Vector3& point, double delay = 0.1) {
        Quorvane::Thrower* thrower = Round()->thrower();
        const Quorvane::Engine::Vector3 from = thrower->Charged->transform().position();
        const float mass = thrower->Charged->GetComponent<Quorvane::Engine::Rigidbody>()->mass();
        const std::string weight = Round()->fruit().Mass();
        const float pitch = glm::radians(weight == "heavy" ? 50.f : weight == "light" ? 30.f : 40.f);
        const float dx = point.x - from.x, dz = point.z - from.z, rise = point.y - from.y;
        const float distance = std::sqrt(dx * dx + dz * dz);
        const float g = -Quorvane::Engine::Physics::gravity().y;
        const float v0 = std::sqrt(g * distance * distance /
                                   (2 * std::cos(pitch) * std::cos(pitch) * (distance * std::tan(pitch) - rise)));
        const float strength = (v0 * mass - thrower->minSpeed) / (thrower->maxSpeed - thrower->minSpeed);
        const float height = strength * 1920.f;
        const float lean = height * dx / dz;  // tan of the heading
        return Swipe(540, 200, 540 + lean, 200 + height, delay);
    }
    // A throw that lands well short of every holder.
    std::string MissLine(double delay = 0.1) { return Swipe(540, 200, 600, 330, delay); }
    std::string Swipe(float x0, float y0, float x1, float y1, double delay) {
        char line[160];
        std::snprintf(line, sizeof line, "%.4f swipe %.1f %.1f %.1f %.1f 0.2", engine->unscaledTime() + delay, x0, y0,
                      x1, y1);
        return line;
    }

    // Plays one throw from a swipe line once a fruit is charged; true when the round counted it.
    bool Throw(const std::function<std::string()>& line) {
        PlayManager* round = Round();
        if (!RunUntil([&] { return round->thrower()->IsCharged(); }, 3)) return false;
        const int before = round->ThrowsDone();
        if (!Quorvane::Engine::ScriptedInput::Load(line(), "round test")) return false;
        return RunUntil([&] { return round->ThrowsDone() > before; }, 2);
    }
    bool ThrowAt(const HolderManager::Entry& holder) {
        if (!holder.holder || !holder.holder->targetManager) return false;
        Quorvane::Engine::GameObject& target = holder.holder->targetManager->gameObject();
        return Throw([&] { return AimLine(Middle(target)); });
    }
    bool Miss() {
        return Throw([&] { return MissLine(); });
    }
};

}  // namespace QuorvaneTest
