// Game services and analytics: sign-in statuses, score reports, the leaderboard overlay and the
// analytics lines of a completed round, over the local clients.
#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "EngineFixture.h"
#include "data/Rank.h"
#include "platform/base/Log.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"
#include "platform/services/AnalyticsClient.h"
#include "platform/services/GameServicesClient.h"
#include "platform/services/LeaderboardOverlay.h"
#include "platform/ui/Gui.h"
#include "platform/ui/Image.h"
#include "platform/ui/TextGraphic.h"
#include "services/Analytics.h"
#include "services/GooglePlayGamesManager.h"
#include "services/Storage.h"

using nlohmann::json;
using Quorvane::Analytics;
using Quorvane::GooglePlayGamesManager;
using Quorvane::Rank;
using Quorvane::Storage;
using Quorvane::Engine::AnalyticsClient;
using Quorvane::Engine::Color;
using Quorvane::Engine::EngineCore;
using Quorvane::Engine::EngineOptions;
using Quorvane::Engine::GameServicesClient;
using Quorvane::Engine::Gui;
using Quorvane::Engine::Image;
using Quorvane::Engine::LeaderboardEntry;
using Quorvane::Engine::LeaderboardOverlay;
using Quorvane::Engine::Log;
using Quorvane::Engine::LogEntry;
using Quorvane::Engine::LogLevel;
using Quorvane::Engine::SignInInteractivity;
using Quorvane::Engine::TextGraphic;
using Quorvane::Engine::Transform;

namespace {

// Runs sign-in, score reports, the leaderboard overlay and the analytics events against local
// clients that keep their state in files under the test's data folder. Requests are answered on a
// later frame, so a case makes a call, steps frames and then reads flags, scores, log lines or the
// analytics file. Signing in comes first, since a score reported without it goes nowhere.
// Resetting the engine begins a new session on the same device: the files remain, so events from
// earlier sessions are still there unless the folder is removed.
const std::string kBoard = "CgkIboardTest01AQ";

class GameServicesTest : public QuorvaneTest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Two ranks with the border at 110 points: the round cases start at 100, still Rookie, or
        // at 120, already Pro.
        Resource("Database/ranks.json", R"({
            "rookie": {"name": "Rookie", "points": 0},
            "pro": {"name": "Pro", "points": 110}
        })");
    }

    // Starts an engine whose sign-in answers status, and signs in.
    void SignIn(int status = 0) {
        // Reuses a running engine. A case that needs a fresh session resets the engine first.
        if (!engine) Start();
        // Set once the engine is up, because a starting engine brings a sign-in status of its own
        // in its options.
        GameServicesClient::SetSignInStatus(status);
        GooglePlayGamesManager::Initialize();
        // The answer arrives on a later frame; after this, callers can read the outcome at once.
        Frames(2);
    }

    // Signs in, reports the local player's score to a board of `file`, opens the board's overlay.
    LeaderboardOverlay* OpenBoard(const std::string& file, int score) {
        // Written before the report, so the other players are already on the board when the local
        // score joins them.
        QuorvaneTest::WriteFile(mData / GameServicesClient::FileName, file);
        SignIn(0);
        GooglePlayGamesManager::ReportScore(kBoard, score);
        // Lets the report finish, so the overlay opens on a board that holds the local score.
        Frames(1);
        GooglePlayGamesManager::ShowLeaderboard(kBoard);
        return GameServicesClient::Overlay();
    }

    // The analytics file's lines, parsed.
    std::vector<json> AnalyticsLines() const {
        std::vector<json> lines;
        std::ifstream in(mData / AnalyticsClient::FileName);
        // One JSON value per line. A missing file gives an empty list, which the failed sign-in
        // cases rely on, and a malformed line throws and fails the test.
        for (std::string line; std::getline(in, line);) lines.push_back(json::parse(line));
        return lines;
    }
    static std::vector<std::string> GameLines() {
        // The game's own lines, without the client's debug output.
        std::vector<std::string> out;
        for (const auto& l : Log::Lines())
            if (l.rfind("[GameServices]", 0) != 0) out.push_back(l);
        return out;
    }
    static json PostScore(int score) {
        return {{"type", "event"},
                {"name", AnalyticsClient::EventPostScore},
                {"parameters", {{AnalyticsClient::ParameterScore, score}}}};
    }
    static json Login() {
        // An explicit empty object, because a default json value is null and would not equal the
        // empty parameters in the file.
        return {{"type", "event"}, {"name", AnalyticsClient::EventLogin}, {"parameters", json::object()}};
    }
    static json RankProperty(const std::string& name) {
        return {{"type", "user_property"}, {"name", "rank"}, {"value", name}};
    }
    // A line without its time stamp, which every line has.
    static json Untimed(json line) {
        // The contains check comes first, so a line without a time fails the expectation and is
        // not indexed for it.
        EXPECT_TRUE(line.contains("time") && line["time"].is_string());
        line.erase("time");
        return line;
    }
    std::vector<json> UntimedLines() const {
        std::vector<json> out;
        for (auto& l : AnalyticsLines()) out.push_back(Untimed(l));
        return out;
    }
};

TEST_F(GameServicesTest, SignInStatusesAreLoggedAsTheTableSays) {
    struct Case {
        int status;
        const char* text;
    };
    // Statuses 1 to 8 have a text. Others, including negative ones, are still logged as failures,
    // with nothing after the colon.
    const std::vector<Case> cases = {
        {1, "Ui SignIn Required"},
        {2, "Developer Error"},
        {3, "Network Error"},
        {4, "Internal Error"},
        {5, "Canceled"},
        {6, "Already In Progress"},
        {7, "Failed"},
        {8, "Not Authenticated"},
        {9, ""},
        {-1, ""},
        {100, ""},
    };
    for (const auto& c : cases) {
        // Without the reset SignIn would reuse the engine of the previous case, and its log lines
        // and flags would blur this one.
        engine.reset();
        Log::Clear();
        SignIn(c.status);
        std::vector<std::string> expected{std::string("Google Play Games authentication failed. Status: ") + c.text};
        EXPECT_EQ(GameLines(), expected) << c.status;
        EXPECT_EQ(Log::Entries().back().level, LogLevel::Warning);
        EXPECT_FALSE(GooglePlayGamesManager::IsConnectedToGooglePlay) << c.status;
        EXPECT_FALSE(GooglePlayGamesManager::IsAuthenticated()) << c.status;
        EXPECT_TRUE(AnalyticsLines().empty()) << "no login event for status " << c.status;
    }

    engine.reset();
    Log::Clear();
    SignIn(0);
    EXPECT_EQ(GameLines(), std::vector<std::string>{"Google Play Games authenticated"});
    EXPECT_TRUE(GooglePlayGamesManager::IsConnectedToGooglePlay);
    // The data folder is shared with the failed cases above, so exactly one login event also shows
    // that none of them wrote one.
    EXPECT_EQ(UntimedLines(), std::vector<json>{Login()});
}

TEST_F(GameServicesTest, SignInAnswersOnALaterFrame) {
    Start();
    GooglePlayGamesManager::Initialize();
    // Initialize only sends the request. Code that reads the connected flag straight after it sees
    // false even when the sign-in is about to succeed.
    EXPECT_TRUE(GameLines().empty());
    EXPECT_FALSE(GooglePlayGamesManager::IsConnectedToGooglePlay);
    Frames(1);
    EXPECT_TRUE(GooglePlayGamesManager::IsConnectedToGooglePlay);
}

TEST_F(GameServicesTest, StatusComesFromTheEngineOptions) {
    // Built by hand because the status has to be in the options before the engine boots.
    EngineOptions o;
    o.resourcesDir = mRes.string();
    o.dataDir = mData.string();
    o.firstScene = "Main";
    o.signInStatus = 3;
    Scene("Main", R"({"objects": []})");
    engine = std::make_unique<EngineCore>(o);
    engine->Boot();
    GooglePlayGamesManager::Initialize();
    Frames(1);
    EXPECT_TRUE(Log::Contains("Google Play Games authentication failed. Status: Network Error"));
}

TEST_F(GameServicesTest, ANewEngineStartsSignedOut) {
    SignIn(0);
    ASSERT_TRUE(GooglePlayGamesManager::IsConnectedToGooglePlay);
    engine.reset();
    Start();
    // The flag is static and would outlive the engine; starting a new one has to clear it, or the
    // game would report scores while signed out.
    EXPECT_FALSE(GooglePlayGamesManager::IsConnectedToGooglePlay);
    EXPECT_FALSE(GameServicesClient::IsAuthenticated());
}

TEST_F(GameServicesTest, SilentSignInNeedsAnEarlierSignIn) {
    Start();
    GameServicesClient::Activate();
    std::vector<int> answers;
    GameServicesClient::Authenticate(SignInInteractivity::NoPrompt, [&](int s) { answers.push_back(s); });
    Frames(1);
    GameServicesClient::Authenticate(SignInInteractivity::CanPromptOnce, [&](int s) { answers.push_back(s); });
    Frames(1);
    engine.reset();
    Start();  // the same device: the data folder remembers the player
    GameServicesClient::Activate();
    GameServicesClient::Authenticate(SignInInteractivity::NoPrompt, [&](int s) { answers.push_back(s); });
    Frames(1);
    // The silent attempt on a new device gets 1, the one that may prompt gets 0, and after the
    // restart the silent one gets 0 as well, because the earlier sign-in was remembered.
    EXPECT_EQ(answers, (std::vector<int>{1, 0, 0}));
}

TEST_F(GameServicesTest, ScoresAreReportedOnlyWhenSignedIn) {
    SignIn(5);
    Log::Clear();
    GooglePlayGamesManager::ReportScore(kBoard, 100);
    Frames(2);
    // Without a sign-in the report is dropped quietly: no failure is logged and the board stays
    // empty.
    EXPECT_TRUE(GameLines().empty());
    EXPECT_TRUE(GameServicesClient::Scores(kBoard).empty());

    engine.reset();
    SignIn(0);
    Log::Clear();
    GooglePlayGamesManager::ReportScore(kBoard, 100);
    Frames(1);
    EXPECT_EQ(GameLines(),
              std::vector<std::string>{"Google Play Games report score succeeded. Leaderboard: " + kBoard});
    ASSERT_EQ(GameServicesClient::Scores(kBoard).size(), 1u);
    EXPECT_EQ(GameServicesClient::Scores(kBoard)[0].score, 100);

    // The best score per player stands.
    GooglePlayGamesManager::ReportScore(kBoard, 80);
    Frames(1);
    // 80 is below the stored 100, so the successful report changes nothing; the 120 that follows
    // replaces it.
    EXPECT_EQ(GameServicesClient::Scores(kBoard)[0].score, 100);
    GooglePlayGamesManager::ReportScore(kBoard, 120);
    Frames(1);
    EXPECT_EQ(GameServicesClient::Scores(kBoard)[0].score, 120);

    // A report the client refuses is logged as failed.
    Log::Clear();
    GooglePlayGamesManager::ReportScore("", 5);
    Frames(1);
    EXPECT_EQ(GameLines(), std::vector<std::string>{"Google Play Games report score failed. Leaderboard: "});
    EXPECT_EQ(Log::Entries().back().level, LogLevel::Warning);
}

// One round: the stored total before it, the points it adds, the analytics lines expected after
// the login event, in order, and whether the report should say that the rank changed.
struct RoundCase {
    const char* name;
    int before, points;
    std::vector<json> analytics;
    bool rankChanged;
};

TEST_F(GameServicesTest, CompletedRoundReportsTheStoredTotal) {
    // In the first row 100 + 20 = 120 passes the 110 of Pro, so a rank property follows the score
    // event. In the second 120 + 5 = 125 stays in Pro and only the score is sent.
    const std::vector<RoundCase> cases = {
        {"into a new rank", 100, 20, {PostScore(120), RankProperty("Pro")}, true},
        {"same rank", 120, 5, {PostScore(125)}, false},
    };
    for (const auto& c : cases) {
        engine.reset();
        // Removed while no engine is running. Otherwise the first case's analytics lines and its
        // best score of 120 would carry over into the second.
        std::filesystem::remove_all(mData);
        SignIn(0);
        Storage::Instance().SetScore(c.before);
        // Has to be read before the points are added: the report compares this key with the rank
        // at the new total, and reading it later would hide the change.
        const std::string rankAtStart = Rank::My().Key().value_or("");
        Storage::Instance().AddScore(c.points);
        Log::Clear();

        EXPECT_EQ(Analytics::ReportCompletedRound(kBoard, rankAtStart), c.rankChanged) << c.name;
        Frames(1);

        std::vector<json> expected{Login()};
        expected.insert(expected.end(), c.analytics.begin(), c.analytics.end());
        EXPECT_EQ(UntimedLines(), expected) << c.name;
        ASSERT_EQ(GameServicesClient::Scores(kBoard).size(), 1u) << c.name;
        // The board gets the running total, 120 in the first case, not the 20 points of the round.
        EXPECT_EQ(GameServicesClient::Scores(kBoard)[0].score, c.before + c.points) << c.name;
        EXPECT_TRUE(Log::Contains("Google Play Games report score succeeded. Leaderboard: " + kBoard)) << c.name;
    }
}

TEST_F(GameServicesTest, EmptyLeaderboardIdStillLogsThePostScoreEvent) {
    SignIn(0);
    Storage::Instance().SetScore(40);
    Log::Clear();
    // An empty id skips the leaderboard but not the analytics. The result is false because the
    // rank passed in is still the current one.
    EXPECT_FALSE(Analytics::ReportCompletedRound("", Rank::My().Key().value_or("")));
    Frames(2);
    EXPECT_TRUE(Log::Lines().empty()) << "no report was made";
    EXPECT_EQ(UntimedLines(), (std::vector<json>{Login(), PostScore(40)}));
    EXPECT_EQ(GameServicesClient::Overlay(), nullptr);
}

TEST_F(GameServicesTest, LeaderboardOverlayListsEntriesAndClosesOnATap) {
    auto* overlay =
        OpenBoard(R"({"leaderboards": {")" + kBoard + R"(": {"ann": {"name": "Ann", "score": 300}}}})", 120);
    ASSERT_NE(overlay, nullptr);
    const std::vector<std::string> lines{"Leaderboard", "1. Ann \u2014 300", "2. You \u2014 120", "Close"};
    EXPECT_EQ(overlay->Lines(), lines);
    // The text lines can be read as soon as the overlay opens; the drawn objects are looked at
    // after a frame.
    Frames(1);
    // Drawn as interface objects: the title, each row's rank, name and score, the button; the
    // local player's row in gold, the others not.
    ASSERT_NE(overlay->view(), nullptr);
    std::vector<std::string> drawn;
    for (auto* t : overlay->view()->GetComponentsInChildren<TextGraphic>()) drawn.push_back(t->text());
    EXPECT_EQ(drawn, (std::vector<std::string>{"Leaderboard", "1.", "Ann", "300", "2.", "You", "120", "Close"}));
    // Marks the test failed for a missing row or image and returns a clear colour, so the
    // comparison that follows does not touch a null pointer.
    auto rowColour = [&](const char* row) {
        Transform* t = overlay->view()->transform().Find(std::string("Panel/") + row);
        Image* image = t ? t->gameObject().GetComponent<Image>() : nullptr;
        EXPECT_NE(image, nullptr) << row;
        return image ? image->color() : Color(0, 0, 0, 0);
    };
    // Row names count from 1 in display order; with 120 against Ann's 300 the player is second.
    EXPECT_EQ(rowColour("Row 2"), Color(1.f, 200 / 255.f, 61 / 255.f, 1.f)) << "the player's row";
    EXPECT_LT(rowColour("Row 1").a, 0.5f);
    EXPECT_TRUE(Gui::Labels().empty()) << "nothing of it is drawn by the immediate-mode overlay";

    // The release of the press that opened it is not a tap on it.
    EXPECT_FALSE(overlay->Tap(false, true));
    // A tap is a press followed by a release. The press only arms the overlay, and the release
    // after it closes it and returns true.
    EXPECT_FALSE(overlay->Tap(true, false));
    EXPECT_TRUE(overlay->Tap(false, true));
    EXPECT_EQ(GameServicesClient::Overlay(), nullptr);
    Frames(1);
    EXPECT_TRUE(Gui::Labels().empty());
}

// Rows line up with the best scores; a player ranked below them keeps a row of their own, last,
// with their rank; long names are cut by characters, not bytes.
TEST_F(GameServicesTest, TheLeaderboardShowsTheBestRowsAndThePlayersOwn) {
    struct Case {
        const char* what;
        int others;      // players better than the local one
        int worse;       // players below it
        size_t rows;     // rows shown
        size_t lastRow;  // the entry in the last row
    };
    // Entries are counted from 0 and at most eight rows are shown. With 8 better players the
    // player is entry 8, one past the rows, so entries 0 to 6 are followed by entry 8. With 20
    // better, the last row holds entry 20.
    const Case cases[] = {
        {"the player among the best", 2, 3, 6, 5},
        {"eight in all", 7, 0, 8, 7},
        {"the player just past the rows", 8, 2, 8, 8},
        {"the player far below", 20, 1, 8, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        json board = json::object();
        for (int i = 0; i < c.others + c.worse; ++i) {
            // Better players score from 1000 downwards and worse ones 10 or less, on either side
            // of the player's 500 and without ties, so the player's entry index equals the number
            // of better players.
            const int score = i < c.others ? 1000 - i : 10 - i;
            board["p" + std::to_string(i)] = {{"name", "Player " + std::to_string(i)}, {"score", score}};
        }
        auto* overlay = OpenBoard(json{{"leaderboards", {{kBoard, board}}}}.dump(), 500);
        ASSERT_NE(overlay, nullptr);
        const auto rows = overlay->Rows();
        ASSERT_EQ(rows.size(), c.rows);
        EXPECT_EQ(rows.back(), c.lastRow);
        const auto you = std::find(rows.begin(), rows.end(), static_cast<size_t>(c.others));
        EXPECT_NE(you, rows.end()) << "the player's own row is always there";
        EXPECT_EQ(overlay->Lines()[1 + static_cast<size_t>(you - rows.begin())],
                  std::to_string(c.others + 1) + ". You \u2014 500");
        overlay->Close();
        Frames(1);
    }
    // Up to 14 characters stay whole; beyond that the first 14 are kept and an ellipsis is added.
    // The accented name is cut after 14 characters although these take 17 bytes, and the last
    // name, 4 characters in 12 bytes, stays whole.
    const std::pair<std::string, std::string> names[] = {
        {"Ann", "Ann"},
        {"Fourteen chars", "Fourteen chars"},
        {"Fifteen letters", "Fifteen letter\u2026"},
        {"\u00c9l\u00e9onore-Ang\u00e9lique", "\u00c9l\u00e9onore-Ang\u00e9l\u2026"},
        {"\u5c71\u7530\u592a\u90ce", "\u5c71\u7530\u592a\u90ce"},
    };
    for (const auto& [name, shown] : names) EXPECT_EQ(LeaderboardOverlay::Shorten(name), shown) << name;
}

TEST_F(GameServicesTest, UnreadableScoresFileIsKeptAside) {
    QuorvaneTest::WriteFile(mData / GameServicesClient::FileName, "{ not json");
    SignIn(0);
    GooglePlayGamesManager::ReportScore(kBoard, 7);
    Frames(1);
    // A damaged file must not block play: the report succeeds on a fresh board.
    EXPECT_TRUE(Log::Contains("Google Play Games report score succeeded. Leaderboard: " + kBoard));
    std::ifstream aside(mData / (std::string(GameServicesClient::FileName) + ".unreadable"));
    // Copies the bytes exactly, spaces included. The extra parentheses keep the line from being
    // parsed as a function declaration.
    std::string kept((std::istreambuf_iterator<char>(aside)), std::istreambuf_iterator<char>());
    EXPECT_EQ(kept, "{ not json");
    ASSERT_EQ(GameServicesClient::Scores(kBoard).size(), 1u);
    EXPECT_EQ(GameServicesClient::Scores(kBoard)[0].score, 7);
}

}  // namespace
