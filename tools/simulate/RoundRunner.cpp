/*
 * Plays one round of the game in a headless engine and gathers what came of it into a result. Run
 * prepares a data folder, clears the log and input, and boots the engine with StartUp as its init
 * hook; it then steps frames, letting the bot act, until the round is judged or time is up. The
 * scene, the panel, the log and the storage are read while the engine still stands, since they
 * supply the result. Log, input and hook are shared through static calls, so rounds in one process
 * must follow one another. The JSON pair carries results between processes.
 */
#include "simulate/RoundRunner.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "core/Config.h"
#include "platform/anim/Animator.h"
#include "platform/base/Log.h"
#include "platform/base/Time.h"
#include "platform/input/Input.h"
#include "platform/input/ScriptedInput.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/services/RemoteConfigClient.h"
#include "platform/ui/TextGraphic.h"
#include "play/HolderManager.h"
#include "play/PlayManager.h"
#include "play/ScoreManager.h"
#include "services/GooglePlayGamesManager.h"
#include "services/I18n.h"
#include "services/RemoteConfig.h"
#include "services/SoundManager.h"
#include "services/Storage.h"
#include "simulate/AimingBot.h"
#include "ui/CompletePanel.h"
#include "ui/Messenger.h"

namespace Quorvane::Simulate {

namespace fs = std::filesystem;
using Engine::Log;

namespace {

// Also turns limits in seconds into frame counts: the 3 s wait for the stars becomes 90 frames.
constexpr int kFrameRate = 30;
// The round-complete panel puts its stars up one after another; this is ample for all five.
constexpr double kStarsWaitSeconds = 3;

// Gives empty text for a missing object or one without a label, so callers can compare titles
// without checking first.
std::string LabelText(const Engine::Ref<Engine::GameObject>& go) {
    if (!go) return "";
    auto* label = go->GetComponent<Engine::TextGraphic>();
    return label ? label->text() : "";
}

// The multi-hit pop-ups of the round, counted from the messenger's title: each one the game shows
// is read once and then wiped, so the next one is seen even when it says the same.
class BonusWatch {
public:
    // Has to run after each engine frame, the frames of the stars' wait included, or a pop-up
    // could be replaced before it is counted.
    void AfterFrame(RoundResult& r) {
        Messenger* m = Messenger::Instance();
        if (!m || !m->Title) return;
        auto* label = m->Title->GetComponent<Engine::TextGraphic>();
        if (!label || label->text().empty()) return;
        const std::string title = label->text();
        const I18n& i18n = I18n::Instance();
        // The title is matched against the translations in the current locale, so it needs no
        // fixed English words. A title that matches none adds to no counter but is wiped like the
        // others.
        if (title == i18n.Tr("double"))
            ++r.doubles;
        else if (title == i18n.Tr("triple"))
            ++r.triples;
        else if (title == i18n.Tr("quatro"))
            ++r.quatros;
        label->text("");
    }
};

// The stars the round controller worked out, from its log line; none for a perfect round, which
// logs no calculation.
std::optional<int> LoggedStars() {
    // The line break in front keeps the search to a line that starts with "Stars: ". An entry that
    // begins with the head and ends in "\nStars: 4" gives 4.
    static const std::string kHead = "Stars calculation:", kStars = "\nStars: ";
    std::optional<int> stars;
    for (const Engine::LogEntry& e : Log::Entries()) {
        // Searching backwards from position 0 can match only at the very start, so this is a
        // starts-with test.
        if (e.text.rfind(kHead, 0) != 0) continue;
        const auto at = e.text.rfind(kStars);
        if (at == std::string::npos) continue;
        try {
            // A later entry replaces an earlier one. When no number follows, stoi throws and the
            // value found before stays.
            stars = std::stoi(e.text.substr(at + kStars.size()));
        } catch (const std::exception&) {}
    }
    return stars;
}

// Stars lit on the panel, once it has put all of them up; -1 until then.
int LitStars() {
    CompletePanel* panel = CompletePanel::Instance();
    if (!panel || !panel->StarsPanel) return -1;
    int all = 0, lit = 0;
    for (auto* child : panel->StarsPanel->transform().children()) {
        auto* animator = child->gameObject().GetComponent<Engine::Animator>();
        if (!animator) continue;
        ++all;
        lit += animator->GetBool("light") ? 1 : 0;
    }
    // Too few animated stars means the panel is still filling, and -1 makes Run step another
    // frame. A return of 0 is a real answer: the stars are up and none is lit.
    return all >= CompletePanel::kStars ? lit : -1;
}

// Asks the game's own getters after the boot, so the result records the values in effect rather
// than the text that was handed in.
nlohmann::json RemoteAsRead() {
    return {
        {"PointsForThrowLeft", RemoteConfig::GetPointsForThrowLeft()},
        {"MinTargets", RemoteConfig::GetMinTargets()},
        {"MaxTargets", RemoteConfig::GetMaxTargets()},
        {"AverageThrowToHit", RemoteConfig::GetAverageThrowToHit()},
        {"DoubleHitPoints", RemoteConfig::GetDoubleHitPoints()},
        {"TripleHitPoints", RemoteConfig::GetTripleHitPoints()},
        {"QuatroHitPoints", RemoteConfig::GetQuatroHitPoints()},
        {"PointsForPerfectPlay", RemoteConfig::GetPointsForPerfectPlay()},
        {"AppleRainApplesCount", RemoteConfig::GetAppleRainApplesCount()},
        {"ExplosiveBananasCount", RemoteConfig::GetExplosiveBananasCount()},
    };
}

// What the game's start-up makes that a round needs, without its detour through the loader.
void StartUp(const RoundSetup& setup, const RoundTask& task) {
    Storage& storage = Storage::Instance();
    storage.SetTrainingShown(true);
    storage.SetScore(task.storedTotal);
    Log::Info(storage.Info());
    SoundManager::Mute(storage.Mute());
    GooglePlayGamesManager::Initialize();
    I18n::SetPath(Config::TranslationsDir);
    I18n::SetLocale("EN");

    // The values are served as the configuration's kept answer from an earlier run: the client
    // reads them when the environment is set and serves them until a fetch answers, which with no
    // service address it never does.
    Engine::RemoteConfigClient naming{std::string()};
    // This client serves just to name the cache file that belongs to the environment.
    naming.SetEnvironmentID(Config::RemoteConfigEnvironmentID);
    {
        // The inner block closes the stream, which flushes the text to the file before Initialize
        // below comes to read it.
        std::ofstream out(naming.CacheFile(), std::ios::binary | std::ios::trunc);
        out << setup.remoteText;
        if (!out) Log::Error("Simulator: cannot write the remote values to " + naming.CacheFile());
    }
    RemoteConfig::Initialize(Config::RemoteConfigEnvironmentID, nullptr);
    Engine::Time::targetFrameRate(kFrameRate);
}

}  // namespace

// FromJson compares against these same words, so a changed name has to change there too. The last
// return covers a value outside the enumeration.
const char* RoundResult::OutcomeName(Outcome o) {
    switch (o) {
        case Outcome::Completed:
            return "completed";
        case Outcome::Failed:
            return "failed";
        case Outcome::Unfinished:
            return "unfinished";
        case Outcome::Broken:
            return "broken";
    }
    return "broken";
}

// The remote values are not included; the worker adds them to its line under "remote", where
// FromJson looks for them.
nlohmann::json RoundResult::ToJson() const {
    nlohmann::json j = {
        {"round", index},
        {"outcome", OutcomeName(outcome)},
        {"rank", rank},
        {"fruit", fruit},
        {"targets", targets},
        {"throwsLimit", throwsLimit},
        {"throws", throws},
        {"crazyThrows", crazyThrows},
        {"knocked", knocked},
        {"targetPoints", targetPoints},
        {"stars", stars},
        {"starsShown", starsShown},
        {"perfect", perfect},
        {"points", points},
        {"stored", stored},
        {"roundsCounted", roundsCounted},
        {"bonuses", {{"double", doubles}, {"triple", triples}, {"quatro", quatros}}},
        {"seconds", seconds},
    };
    // Left out when zero, as the problem is when empty; FromJson fills in the same values for
    // missing keys.
    if (lostGestures) j["lostGestures"] = lostGestures;
    if (!problem.empty()) j["problem"] = problem;
    return j;
}

// Needs the round and the outcome; other missing fields take defaults. A value of the wrong type
// throws and gives false with r perhaps half filled, so the caller must not use r then.
bool RoundResult::FromJson(const nlohmann::json& j, RoundResult& r) {
    if (!j.is_object() || !j.contains("round") || !j.contains("outcome")) return false;
    try {
        r.index = j.at("round").get<int>();
        const std::string o = j.at("outcome").get<std::string>();
        // An unknown word counts as broken instead of failing the whole read.
        r.outcome = o == "completed"    ? Outcome::Completed
                    : o == "failed"     ? Outcome::Failed
                    : o == "unfinished" ? Outcome::Unfinished
                                        : Outcome::Broken;
        r.rank = j.value("rank", "");
        r.fruit = j.value("fruit", "");
        r.targets = j.value("targets", 0);
        r.throwsLimit = j.value("throwsLimit", 0);
        r.throws = j.value("throws", 0);
        r.crazyThrows = j.value("crazyThrows", 0);
        r.lostGestures = j.value("lostGestures", 0);
        r.knocked = j.value("knocked", 0);
        r.targetPoints = j.value("targetPoints", 0);
        r.stars = j.value("stars", 0);
        r.starsShown = j.value("starsShown", 0);
        r.perfect = j.value("perfect", false);
        r.points = j.value("points", 0);
        r.stored = j.value("stored", 0);
        r.roundsCounted = j.value("roundsCounted", 0);
        if (auto b = j.find("bonuses"); b != j.end() && b->is_object()) {
            r.doubles = b->value("double", 0);
            r.triples = b->value("triple", 0);
            r.quatros = b->value("quatro", 0);
        }
        r.seconds = j.value("seconds", 0.0);
        r.problem = j.value("problem", "");
        r.remote = j.value("remote", nlohmann::json());
    } catch (const nlohmann::json::exception&) {
        return false;
    }
    return true;
}

RoundResult RoundRunner::Run(const RoundSetup& setup, const RoundTask& task) {
    RoundResult r;
    r.index = task.index;

    // The process id keeps workers that share the work folder apart: round 7 in process 4121 gets
    // "round-7-4121".
    const fs::path data =
        fs::path(setup.workDir) / ("round-" + std::to_string(task.index) + "-" + std::to_string(getpid()));
    std::error_code ec;
    fs::remove_all(data, ec);
    // This call sets ec anew, so the check below judges the creation and not the removal before
    // it.
    fs::create_directories(data, ec);
    if (ec) {
        r.problem = "cannot make the data folder " + data.string() + ": " + ec.message();
        return r;
    }

    Log::SetConsole(false);
    // LoggedStars reads the entries from the start, so lines kept from an earlier round in this
    // process would pass for this one's stars.
    Log::Clear();
    if (!setup.roundLogsDir.empty()) {
        char name[32];
        // File names count from 1: index 0 writes round-00001.log.
        std::snprintf(name, sizeof name, "round-%05d.log", task.index + 1);
        Log::SetFile((fs::path(setup.roundLogsDir) / name).string());
    }
    Engine::ScriptedInput::Clear();
    Engine::Input::Clear();

    Engine::EngineOptions o;
    o.headless = true;
    o.simulatedClock = true;
    o.resourcesDir = setup.resourcesDir;
    o.dataDir = data.string();
    o.firstScene = "Game";
    o.seed = task.engineSeed;
    o.width = 1080;
    o.height = 1920;
    o.device = setup.device;
    // Must be set before Boot. It holds references to Run's arguments, so it is taken out again
    // before Run returns.
    Engine::EngineCore::SetInitHook([&setup, &task] { StartUp(setup, task); });

    {
        // The block ends the engine before the log file is closed and the data folder removed. The
        // bot and the watch, declared later, go before the engine does.
        auto engine = std::make_unique<Engine::EngineCore>(o);
        engine->Boot();
        r.remote = RemoteAsRead();
        // Taken after the boot, when StartUp has put in the stored total, so the differences below
        // cover this round alone.
        const int roundsBefore = Storage::Instance().RoundsComplete();
        const int storedBefore = Storage::Instance().Score();

        AimingBot bot({setup.aimNoise, setup.crazyRate}, task.botSeed);
        BonusWatch bonuses;
        // A holder's target points, noted while the holder stands: it is removed after its fall.
        std::vector<int> rates;
        auto noteRates = [&rates](const PlayManager& round) {
            const auto& holders = round.Holders();
            // Resizing keeps the rates already noted, so a holder that is gone retains its last
            // one; new places start at 0.
            rates.resize(holders.size(), 0);
            for (size_t i = 0; i < holders.size(); ++i)
                if (holders[i].holder) rates[i] = holders[i].holder->GetTargetRate();
        };
        PlayManager* round = nullptr;
        const int maxFrames = static_cast<int>(kMaxRoundSeconds * kFrameRate);
        int frame = 0;
        for (; frame < maxFrames; ++frame) {
            engine->Frame();
            // Looked up afresh after each frame, so no pointer from before the frame is used.
            round = Engine::FindObjectOfType<PlayManager>();
            if (!round) {
                // The controller may be missing through frame 30; from frame 31 on its absence
                // ends the round with a problem.
                if (frame > kFrameRate) {
                    r.problem = "the \"Game\" scene has no round controller";
                    break;
                }
                continue;
            }
            // Pop-ups and rates are taken before the test for the end, so the last frame counts
            // too, and the bot makes no move in a round already judged.
            bonuses.AfterFrame(r);
            noteRates(*round);
            if (round->IsOver()) break;
            bot.Step(*round);
        }
        // Read before the wait for the stars, which therefore adds nothing to the round's length.
        r.seconds = engine->time();
        if (round) {
            r.rank = round->currentRank().Key().value_or("");
            r.fruit = round->fruit().Key().value_or("");
            r.targets = round->TargetsNum();
            r.throwsLimit = round->ThrowsLimit();
            r.throws = round->ThrowsDone();
            const auto& holders = round->Holders();
            for (size_t i = 0; i < holders.size(); ++i)
                if (holders[i].downed) {
                    ++r.knocked;
                    // Uses the rate noted earlier, because the holder itself may be gone by now.
                    r.targetPoints += i < rates.size() ? rates[i] : 0;
                }
        }
        r.crazyThrows = bot.crazyThrows();
        r.lostGestures = bot.lostGestures();

        if (round && round->IsOver()) {
            CompletePanel* panel = CompletePanel::Instance();
            const std::string title = panel ? LabelText(panel->Title) : "";
            // The title alone tells a failed round. With no panel the title is empty, so the code
            // goes on to wait for stars and reports the problem if none come.
            if (title == I18n::Instance().Tr("mission failed")) {
                r.outcome = RoundResult::Outcome::Failed;
            } else {
                // The panel's stars come up one by one after the judgement.
                int stars = LitStars();
                // Up to 90 more frames, and none if the stars are already up.
                for (int f = 0; stars < 0 && f < kStarsWaitSeconds * kFrameRate; ++f) {
                    engine->Frame();
                    bonuses.AfterFrame(r);
                    stars = LitStars();
                }
                if (stars < 0) {
                    r.problem = "the round-complete panel put up no stars";
                } else {
                    r.outcome = RoundResult::Outcome::Completed;
                    r.starsShown = stars;
                    // The controller's logged figure comes first; without such a line, as in a
                    // perfect round, the lit stars stand in. Keeping both lets a difference
                    // between them show.
                    r.stars = LoggedStars().value_or(stars);
                    panel = CompletePanel::Instance();
                    r.perfect = panel && panel->Subtitle && panel->Subtitle->activeSelf() &&
                                LabelText(panel->Subtitle) == I18n::Instance().Tr("perfect play");
                }
            }
            r.points = ScoreManager::GetScore();
            // The gain, not the total: 500 before and 730 after give 230.
            r.stored = Storage::Instance().Score() - storedBefore;
            r.roundsCounted = Storage::Instance().RoundsComplete() - roundsBefore;
        } else if (round && r.problem.empty()) {
            r.outcome = RoundResult::Outcome::Unfinished;
            r.problem = "not judged after " + std::to_string(static_cast<int>(kMaxRoundSeconds)) + " s of play";
        }
        // Gives a broken result a reason when no step above has set one.
        if (r.outcome == RoundResult::Outcome::Broken && r.problem.empty()) r.problem = "the round did not start";
    }
    Engine::EngineCore::SetInitHook(nullptr);
    Log::CloseFile();
    // Comes after the engine is gone and the log closed; an error here does not change the result.
    fs::remove_all(data, ec);
    return r;
}

}  // namespace Quorvane::Simulate
