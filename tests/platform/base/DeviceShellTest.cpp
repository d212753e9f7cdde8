// What the device answers through SDL on a desktop: the language, the folder for the player's
// progress and opening the supporters' page, each as the game has always had them on Linux.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "ScopedEnv.h"
#include "platform/base/Application.h"
#include "platform/base/DeviceShell.h"

using namespace Quorvane::Engine;
namespace fs = std::filesystem;

namespace {

constexpr std::nullopt_t kUnset = std::nullopt;

struct LocaleCase {
    const char* name;
    std::optional<std::string> lcAll, lcMessages, lang, language;
    SystemLanguage expected;
};
void PrintTo(const LocaleCase& c, std::ostream* os) { *os << c.name; }

class PreferredLocale : public ::testing::TestWithParam<LocaleCase> {};

TEST_P(PreferredLocale, GivesTheLanguageTheEnvironmentAsks) {
    const LocaleCase& c = GetParam();
    QuorvaneTest::ScopedEnv env;
    env.Set("LC_ALL", c.lcAll);
    env.Set("LC_MESSAGES", c.lcMessages);
    env.Set("LANG", c.lang);
    env.Set("LANGUAGE", c.language);
    const std::string locale = DeviceShell::PreferredLocale();
    EXPECT_EQ(Application::LanguageFromLocale(locale), c.expected) << "\"" << locale << "\"";
}

INSTANTIATE_TEST_SUITE_P(
    Environments, PreferredLocale,
    ::testing::Values(
        LocaleCase{"Lang", kUnset, kUnset, "de_DE.UTF-8", kUnset, SystemLanguage::German},
        LocaleCase{"LcAllOverLang", "fr_FR.UTF-8", kUnset, "de_DE.UTF-8", kUnset, SystemLanguage::French},
        LocaleCase{"LcMessagesOverLang", kUnset, "es_ES.UTF-8", "de_DE.UTF-8", kUnset, SystemLanguage::Spanish},
        LocaleCase{"CLocaleWins", "C", kUnset, "de_DE.UTF-8", kUnset, SystemLanguage::Unknown},
        LocaleCase{"LanguageListAlone", kUnset, kUnset, kUnset, "pt_BR:en", SystemLanguage::Portuguese},
        LocaleCase{"TaiwanIsTraditional", kUnset, kUnset, "zh_TW.UTF-8", kUnset, SystemLanguage::ChineseTraditional},
        LocaleCase{"ChinaIsSimplified", kUnset, kUnset, "zh_CN.UTF-8", kUnset, SystemLanguage::ChineseSimplified},
        LocaleCase{"EmptyIsUnset", "", "", "it_IT.UTF-8", kUnset, SystemLanguage::Italian},
        LocaleCase{"Nothing", kUnset, kUnset, kUnset, kUnset, SystemLanguage::Unknown}),
    [](const auto& info) { return std::string(info.param.name); });

class DataFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        mDir = QuorvaneTest::MakeTempDir("data-folder");
        mBefore = Application::persistentDataPath();
    }
    void TearDown() override {
        Application::persistentDataPath(mBefore);
        std::error_code ec;
        fs::remove_all(mDir, ec);
    }
    // The folder the game takes when no --data-dir is given.
    std::string Default() {
        Application::persistentDataPath("");
        return Application::persistentDataPath();
    }
    fs::path mDir;
    std::string mBefore;
    QuorvaneTest::ScopedEnv env;
};

// A player's progress from before stays where it is: the same folder, found again.
TEST_F(DataFolderTest, IsTheXdgFolderTheGameAlwaysUsed) {
    env.Set("XDG_DATA_HOME", (mDir / "xdg").string());
    env.Set("HOME", (mDir / "home").string());
    QuorvaneTest::WriteFile(mDir / "xdg/quorvane/store.dat", "progress");
    EXPECT_EQ(Default(), (mDir / "xdg/quorvane").string());
    EXPECT_TRUE(fs::exists(mDir / "xdg/quorvane/store.dat"));

    env.Set("XDG_DATA_HOME", kUnset);
    EXPECT_EQ(Default(), (mDir / "home/.local/share/quorvane").string());
    EXPECT_TRUE(fs::is_directory(mDir / "home/.local/share/quorvane")) << "made, ready for the first save";

    env.Set("XDG_DATA_HOME", "");  // empty is unset, not the root folder
    EXPECT_EQ(Default(), (mDir / "home/.local/share/quorvane").string());

    env.Set("HOME", kUnset);
    env.Set("XDG_DATA_HOME", kUnset);
    EXPECT_EQ(Default(), "./quorvane-data");
}

// The opener is a stand-in xdg-open early on PATH that writes its arguments, one a line, into a
// pipe the test reads.
class OpenWebAddressTest : public ::testing::Test {
protected:
    void SetUp() override {
        mDir = QuorvaneTest::MakeTempDir("open-url");
        mPipe = mDir / "opened";
        ASSERT_EQ(::mkfifo(mPipe.c_str(), 0600), 0);
        QuorvaneTest::WriteFile(mDir / "xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + mPipe.string() + "'\n");
        fs::permissions(mDir / "xdg-open", fs::perms::owner_all);
        env.Set("PATH", mDir.string() + ":" + std::getenv("PATH"));
        // Open for reading first, so the opener's write finds a reader and the test a writer.
        mReader = ::open(mPipe.c_str(), O_RDONLY | O_NONBLOCK);
        ASSERT_GE(mReader, 0);
    }
    void TearDown() override {
        if (mReader >= 0) ::close(mReader);
        std::error_code ec;
        fs::remove_all(mDir, ec);
    }
    // What the opener was given, once it has closed the pipe; a guard of 60 s against one that never runs.
    std::string Opened() {
        std::string got;
        char buffer[4096];
        for (;;) {
            pollfd p{mReader, POLLIN, 0};
            if (::poll(&p, 1, 60000) <= 0) return got + "<no opener>";
            const ssize_t n = ::read(mReader, buffer, sizeof buffer);
            if (n > 0) got.append(buffer, static_cast<size_t>(n));
            if (n == 0 || (p.revents & POLLHUP)) return got;
        }
    }
    fs::path mDir, mPipe;
    int mReader = -1;
    QuorvaneTest::ScopedEnv env;
};

TEST_F(OpenWebAddressTest, TheAddressReachesTheOpenerAsOneArgument) {
    const std::string url = "https://quorvane.org/support?from=game&a=b c;$(id)";
    std::string reason;
    ASSERT_TRUE(DeviceShell::OpenWebAddress(url, reason)) << reason;
    EXPECT_EQ(Opened(), url + "\n");
}

// Only web addresses go to the opener; the first of these that got through would be read here
// in place of the address that follows them.
TEST_F(OpenWebAddressTest, TheApplicationOpensWebAddressesAndNothingElse) {
    struct Host : ApplicationHost {
        bool headless() const override { return false; }
        void RequestQuit() override {}
        void Post(std::function<void()>) override {}
    } host;
    Application::SetHost(&host);
    Application::openURLEnabled(true);
    Log::SetConsole(false);
    for (const char* refused : {"file:///etc/passwd", "javascript:alert(1)", "ftp://quorvane.org/", "", "xdg-open"}) {
        Log::Clear();
        EXPECT_FALSE(Application::OpenURL(refused)) << refused;
        EXPECT_EQ(Application::lastOpenedURL(), refused);
        ASSERT_EQ(Log::Entries().size(), 1u) << refused;
        EXPECT_EQ(Log::Entries()[0].level, LogLevel::Warning);
    }
    EXPECT_TRUE(Application::OpenURL("http://quorvane.org/support"));
    EXPECT_EQ(Opened(), "http://quorvane.org/support\n");
    Application::SetHost(nullptr);
}

}  // namespace
