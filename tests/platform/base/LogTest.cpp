// The log's console is SDL's log output: each line with its priority, the console's level choosing
// what goes there, SDL's own lines joining the log, and every line kept whole.
#include <fstream>
#include <string>
#include <vector>

#include <SDL2/SDL_log.h>
#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "platform/base/Log.h"

using namespace Quorvane::Engine;

namespace {

struct Passed {
    int category;
    SDL_LogPriority priority;
    std::string message;
};

// Catches what reaches SDL's log output for one test, then gives the output back.
class LogTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetConsole(false);  // the log is set up, and with it its own output for SDL
        SDL_LogGetOutputFunction(&mPrevious, &mPreviousData);
        SDL_LogSetOutputFunction(&Catch, this);
        Log::Clear();
    }
    void TearDown() override {
        SDL_LogSetOutputFunction(mPrevious, mPreviousData);
        Log::SetConsole(false);
        Log::Clear();
    }
    static void SDLCALL Catch(void* self, int category, SDL_LogPriority priority, const char* message) {
        static_cast<LogTest*>(self)->passed.push_back({category, priority, message});
    }
    std::vector<Passed> passed;
    SDL_LogOutputFunction mPrevious = nullptr;
    void* mPreviousData = nullptr;
};

TEST_F(LogTest, EachLevelReachesSDLWithItsPriorityFromTheConsolesLevelUp) {
    struct Case {
        LogLevel console;
        std::vector<SDL_LogPriority> reaching;  // of one debug, info, warning and error line each
    };
    const Case cases[] = {
        {LogLevel::Info, {SDL_LOG_PRIORITY_INFO, SDL_LOG_PRIORITY_WARN, SDL_LOG_PRIORITY_ERROR}},
        {LogLevel::Warning, {SDL_LOG_PRIORITY_WARN, SDL_LOG_PRIORITY_ERROR}},  // --quiet
        {LogLevel::Error, {SDL_LOG_PRIORITY_ERROR}},
    };
    for (const Case& c : cases) {
        Log::SetConsoleLevel(c.console);
        passed.clear();
        Log::Clear();
        Log::Debug("d");
        Log::Info("i");
        Log::Warning("w");
        Log::Error("e");
        std::vector<SDL_LogPriority> got;
        for (const Passed& p : passed) {
            EXPECT_EQ(p.category, SDL_LOG_CATEGORY_APPLICATION) << p.message;
            got.push_back(p.priority);
        }
        EXPECT_EQ(got, c.reaching) << "console from " << LogLevelName(c.console);
        // The memory sink keeps every line, whatever the console shows.
        EXPECT_EQ(Log::Lines(), (std::vector<std::string>{"d", "i", "w", "e"}));
    }
    Log::SetConsole(false);
    passed.clear();
    Log::Error("e");
    EXPECT_TRUE(passed.empty());
}

// SDL's stack buffer for a message is 4 KiB; a longer line must not be cut there.
TEST_F(LogTest, ALongLineReachesSDLWhole) {
    Log::SetConsole(true);
    const std::string line(20000, 'x');
    Log::Warning(line);
    ASSERT_EQ(passed.size(), 1u);
    EXPECT_EQ(passed[0].message.size(), line.size());
}

TEST_F(LogTest, SDLsOwnLinesJoinTheLogAndItsFile) {
    SDL_LogSetOutputFunction(mPrevious, mPreviousData);  // the log's own output, as the game runs it
    const auto dir = QuorvaneTest::MakeTempDir("log");
    ASSERT_TRUE(Log::SetFile((dir / "log.txt").string()));
    Log::SetConsole(false);
    SDL_LogCritical(SDL_LOG_CATEGORY_VIDEO, "the driver gave up");
    SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION, "asked for a hint it lacks");
    Log::CloseFile();
    ASSERT_EQ(Log::Entries().size(), 2u);
    EXPECT_EQ(Log::Entries()[0].level, LogLevel::Error);
    EXPECT_EQ(Log::Entries()[0].text, "SDL: the driver gave up");
    EXPECT_EQ(Log::Entries()[1].level, LogLevel::Warning);
    EXPECT_EQ(Log::Entries()[1].text, "SDL: asked for a hint it lacks");
    std::ifstream in(dir / "log.txt");
    std::string first, second;
    std::getline(in, first);
    std::getline(in, second);
    EXPECT_EQ(first, "[error] SDL: the driver gave up");
    EXPECT_EQ(second, "[warning] SDL: asked for a hint it lacks");
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

}  // namespace
