// Remote configuration against a real HTTP server on 127.0.0.1: reports, defaults, ceilings and
// the answer kept for the next run.
#include <httplib.h>
#include <unistd.h>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "platform/base/Log.h"
#include "platform/services/RemoteConfigClient.h"
#include "services/RemoteConfig.h"

using Quorvane::RemoteConfig;
using Quorvane::Engine::ConfigOrigin;
using Quorvane::Engine::JsonNode;
using Quorvane::Engine::Log;
using Quorvane::Engine::LogLevel;

namespace {

// Default identifier for Initialize; the first test expects it as the last segment of the
// requested path.
const std::string kEnv = "c81e5a27-0f3d-4b96-a4e2-7d9b61f03a58";

// A configuration server on a free loopback port, answering with whatever the test sets.
class ConfigServer {
public:
    using Answer = std::function<void(const httplib::Request&, httplib::Response&)>;

    // Binding comes before the thread starts, so the port is known and Url() is valid as soon as
    // the constructor returns. It then waits, for at most five seconds, until the server reports
    // that it is running, so a Stop() right after construction meets a server that is already
    // listening.
    ConfigServer() {
        mServer.Get(R"(/.*)", [this](const httplib::Request& req, httplib::Response& res) {
            Answer answer;
            {
                // The answer is copied under the lock but run after the lock is released. Slow's
                // answer takes mMutex itself, and the mutex is not recursive, so calling it from
                // inside this block would deadlock. The copy also means that a later Set() does
                // not disturb a request already being answered.
                std::lock_guard lock(mMutex);
                ++mRequests;
                mLastPath = req.path;
                answer = mAnswer;
            }
            if (answer) answer(req, res);
        });
        mPort = mServer.bind_to_any_port("127.0.0.1");
        mThread = std::thread([this] { mServer.listen_after_bind(); });
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!mServer.is_running() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~ConfigServer() { Stop(); }

    // The release flag is set and the waiters are woken before the server stops, because the join
    // has to wait for handlers still running and one held by Slow would otherwise sit out its
    // whole delay. When the destructor runs after an explicit Stop(), the thread is no longer
    // joinable and the join is skipped.
    void Stop() {
        {
            std::lock_guard lock(mMutex);
            mReleased = true;
        }
        mWake.notify_all();
        mServer.stop();
        if (mThread.joinable()) mThread.join();
    }

    std::string Url() const { return "http://127.0.0.1:" + std::to_string(mPort); }
    void Set(Answer a) {
        std::lock_guard lock(mMutex);
        mAnswer = std::move(a);
    }
    // The body and status are captured by value, so the answer does not depend on the caller's
    // strings staying alive while server threads use it.
    void Json(const std::string& body, int status = 200) {
        Set([body, status](const httplib::Request&, httplib::Response& res) {
            res.status = status;
            res.set_content(body, "application/json");
        });
    }
    // Answers only after the client has given up (or the server is stopped).
    void Slow(std::chrono::seconds delay) {
        Set([this, delay](const httplib::Request&, httplib::Response& res) {
            std::unique_lock lock(mMutex);
            // The wait gives up mMutex while it sleeps, so Requests(), Set() and Stop() are not
            // blocked by a held request. The predicate covers a release that came before the wait
            // began as well as spurious wake-ups.
            mWake.wait_for(lock, delay, [this] { return mReleased; });
            res.set_content(R"({"MaxTargets": 3})", "application/json");
        });
    }
    int Requests() {
        std::lock_guard lock(mMutex);
        return mRequests;
    }
    std::string LastPath() {
        std::lock_guard lock(mMutex);
        return mLastPath;
    }

private:
    httplib::Server mServer;
    std::thread mThread;
    int mPort = 0;
    // Guards mReleased, mAnswer, mRequests and mLastPath, which the test thread and the server's
    // threads share.
    std::mutex mMutex;
    std::condition_variable mWake;
    // Set once by Stop() and not cleared again, so a ConfigServer cannot be reused after it has
    // been stopped.
    bool mReleased = false;
    Answer mAnswer;
    int mRequests = 0;
    std::string mLastPath;
};

class RemoteConfigTest : public QuorvaneTest::EngineTest {
protected:
    // Boots a fresh engine on an empty "Main" scene. The data directory stays the fixture's own,
    // so a second call within one test acts as the next run of the game and finds what the
    // previous engine stored.
    void StartWith(const std::string& url) {
        Quorvane::Engine::EngineOptions o;
        o.headless = true;
        o.resourcesDir = mRes.string();
        o.dataDir = mData.string();
        o.firstScene = "Main";
        o.seed = 1;
        o.remoteConfigUrl = url;
        Scene("Main", R"({"objects": []})");
        // Destroys the old engine first. The assignment alone would build the new one while the
        // old one still existed, and both would use the same data directory.
        engine.reset();
        engine = std::make_unique<Quorvane::Engine::EngineCore>(o);
        engine->Boot();
    }
    void Initialize(const std::string& env = kEnv) {
        // Appends one entry for each time the callback runs, so the tests can check the number of
        // reports as well as their values.
        RemoteConfig::Initialize(env, [this](bool ok) { reports.push_back(ok); });
    }
    // Runs frames until `count` reports have arrived, for at most a few seconds of wall time.
    bool WaitForReports(std::size_t count, double seconds = 8) {
        // The limit is wall time because the server answers in real time on another thread. Frames
        // have to keep running meanwhile, since a fetched answer is reported during a frame. The
        // result says whether enough reports came, so callers can assert on it.
        auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (reports.size() < count && std::chrono::steady_clock::now() < until) {
            engine->Frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return reports.size() >= count;
    }
    int Logged(const std::string& text, LogLevel level) {
        int n = 0;
        // The whole text must match; each comparison adds 0 or 1 to the count.
        for (const auto& e : Log::Entries()) n += e.text == text && e.level == level;
        return n;
    }
    bool WarningMentions(const std::string& word) {
        // Unlike Logged, this accepts the word anywhere inside a warning and ignores other levels.
        for (const auto& e : Log::Entries())
            if (e.level == LogLevel::Warning && e.text.find(word) != std::string::npos) return true;
        return false;
    }

    // Results passed to the callback, oldest first. Tests that boot several engines must clear it
    // between runs, or WaitForReports would be satisfied by an old entry.
    std::vector<bool> reports;
};

TEST_F(RemoteConfigTest, SuccessLogsAndCallsBackTrueAndServesTheValues) {
    ConfigServer server;
    server.Json(R"({"MaxTargets": 3, "DoubleHitPoints": 7, "Credits": "Made with love", "ShowMobileDisplay": true,
                   "SomeFloat": 2.5})");
    // The base address has its own path and a trailing slash; the path checked below shows that
    // the client appends "config/" without doubling the slash.
    StartWith(server.Url() + "/rc/");
    Initialize();
    EXPECT_TRUE(reports.empty());  // the answer comes in a later frame
    ASSERT_TRUE(WaitForReports(1));
    EXPECT_EQ(reports, std::vector<bool>{true});
    EXPECT_EQ(Logged("Remote Config request succeeded", LogLevel::Info), 1);
    EXPECT_EQ(server.LastPath(), "/rc/config/" + kEnv);
    EXPECT_EQ(RemoteConfig::GetMaxTargets(), 3);
    EXPECT_EQ(RemoteConfig::GetDoubleHitPoints(), 7);
    EXPECT_EQ(RemoteConfig::GetCreditsText(), "Made with love");
    EXPECT_TRUE(RemoteConfig::GetShowMobileDisplay());
    EXPECT_FLOAT_EQ(RemoteConfig::getFloat("SomeFloat", 0), 2.5f);
    EXPECT_EQ(RemoteConfig::GetTripleHitPoints(), 15);  // not in the answer
    EXPECT_EQ(RemoteConfig::Service()->origin(), ConfigOrigin::Remote);
}

TEST_F(RemoteConfigTest, FailuresLogAndCallBackFalse) {
    // The wrapper adds 13 characters before the text and 2 after it, so the body is 65536 + 15 =
    // 65551 bytes, just over the limit.
    std::string bigObject = R"({"Credits": ")" + std::string(64 * 1024, 'x') + R"("})";
    struct Case {
        const char* name;
        std::function<void(ConfigServer&)> setUp;  // nullptr: no server listening
        const char* reason;                        // in the client's warning
    };
    // The status 500 case carries a well-formed body with MaxTargets 3, so it also shows that the
    // body of a failed answer is not used. The array case is valid JSON and fails on the type of
    // its top level alone.
    const std::vector<Case> cases = {
        {"server down", nullptr, "no server answers"},
        {"status 500", [](ConfigServer& s) { s.Json(R"({"MaxTargets": 3})", 500); }, "status 500"},
        {"not JSON", [](ConfigServer& s) { s.Json("MaxTargets=3"); }, "not JSON"},
        {"not an object", [](ConfigServer& s) { s.Json(R"([{"MaxTargets": 3}])"); }, "not a JSON object"},
        {"too large", [&](ConfigServer& s) { s.Json(bigObject); }, "larger than 64 KiB"},
        {"too slow", [](ConfigServer& s) { s.Slow(std::chrono::seconds(10)); }, "no answer in time"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        reports.clear();
        // Cleared for each case, because the checks below count exact log lines and would
        // otherwise include those of the case before.
        Log::Clear();
        ConfigServer server;
        // Taken while the server is up. In the "server down" case it is then stopped, which leaves
        // an address with a real port number but nobody listening on it.
        std::string url = server.Url();
        if (c.setUp)
            c.setUp(server);
        else
            server.Stop();
        StartWith(url);
        Initialize();
        ASSERT_TRUE(WaitForReports(1, 10));
        EXPECT_EQ(reports, std::vector<bool>{false});
        EXPECT_EQ(Logged("Remote Config request failed", LogLevel::Warning), 1);
        EXPECT_EQ(Logged("Remote Config request succeeded", LogLevel::Info), 0);
        // 4 and the empty text are the built-in defaults, although several of these answers
        // contained a MaxTargets of 3 or a Credits text.
        EXPECT_EQ(RemoteConfig::GetMaxTargets(), 4);
        EXPECT_EQ(RemoteConfig::GetCreditsText(), "");
        EXPECT_TRUE(WarningMentions(c.reason));
        engine.reset();  // before the server goes
    }
}

// Accepts one connection and sends its status line and headers a byte at a time, for ever.
class TrickleServer {
public:
    // Port 0 in the zeroed address asks the system for a free port, which getsockname then reads
    // back. If any step fails, the constructor returns without starting the thread and the port
    // stays 0.
    TrickleServer() {
        mListen = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (mListen < 0 || ::bind(mListen, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
            ::listen(mListen, 4) != 0 || ::getsockname(mListen, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            return;
        mPort = ntohs(a.sin_port);
        mThread = std::thread([this] {
            int c = ::accept(mListen, nullptr, nullptr);
            if (c < 0) return;
            const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n";
            for (std::size_t i = 0; !mStop; ++i) {
                // The 49 bytes of head go out first, then the 13-byte header line repeats: byte 49
                // is 'X', byte 61 the line feed, and byte 62 is 'X' again. The empty line that
                // would end the headers is never sent.
                const char byte = i < head.size() ? head[i] : "X-Slow: yes\r\n"[(i - head.size()) % 13];
                // MSG_NOSIGNAL turns a send to a client that has hung up into an error return,
                // which ends the loop. Without it, SIGPIPE could kill the whole test process.
                if (::send(c, &byte, 1, MSG_NOSIGNAL) != 1) break;
                // One byte every 200 ms keeps the connection from ever looking silent for long, so
                // a timeout that restarts with each byte received would not cut it off.
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
            }
            ::close(c);
        });
    }
    ~TrickleServer() {
        // The flag ends the sending loop at its next check. Shutting down the listening socket
        // wakes a thread still blocked in accept, so the join finishes even if no client ever
        // connected.
        mStop = true;
        ::shutdown(mListen, SHUT_RDWR);
        ::close(mListen);
        if (mThread.joinable()) mThread.join();
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(mPort); }

private:
    int mListen = -1, mPort = 0;
    // Atomic because the destructor writes it while the sending thread reads it.
    std::atomic<bool> mStop{false};
    std::thread mThread;
};

// The whole request has one deadline: headers that never end are cut off like a silent server.
TEST_F(RemoteConfigTest, AServerThatTricklesItsHeadersIsCutOffAtTheDeadline) {
    TrickleServer server;
    const auto start = std::chrono::steady_clock::now();
    StartWith(server.Url());
    Initialize();
    // The wait is longer than the 12 seconds allowed below, so a cut-off that comes late fails on
    // the measured time and not on a missing report.
    ASSERT_TRUE(WaitForReports(1, 20));
    EXPECT_EQ(reports, std::vector<bool>{false});
    EXPECT_TRUE(WarningMentions("took too long"));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(12));
    engine.reset();
}

TEST_F(RemoteConfigTest, AnAnswerOfExactly64KiBIsAccepted) {
    std::string head = R"({"Credits": ")", tail = R"("})";
    // The filler is 65536 - 13 - 2 = 65521 characters, which brings the whole body to the limit
    // exactly. The limit counts the JSON around the text too, not just the text.
    std::string body = head + std::string(64 * 1024 - head.size() - tail.size(), 'x') + tail;
    ASSERT_EQ(body.size(), 64u * 1024u);
    ConfigServer server;
    server.Json(body);
    StartWith(server.Url());
    Initialize();
    ASSERT_TRUE(WaitForReports(1));
    EXPECT_EQ(reports, std::vector<bool>{true});
    EXPECT_EQ(RemoteConfig::GetCreditsText().size(), 64u * 1024u - head.size() - tail.size());
    engine.reset();
}

TEST_F(RemoteConfigTest, ALaterFailureAfterASuccessStillCallsBackTrue) {
    ConfigServer server;
    server.Json(R"({"MaxTargets": 3})");
    StartWith(server.Url());
    Initialize();
    ASSERT_TRUE(WaitForReports(1));
    // Changes the answer of the running server, so the same engine sees a success followed by a
    // failure.
    server.Json("{}", 500);
    // Fetches directly through the service, without a second Initialize. The callback registered
    // by the first one reports this fetch as well.
    RemoteConfig::Service()->FetchConfigs(JsonNode::Object(), JsonNode::Object());
    ASSERT_TRUE(WaitForReports(2));
    // The second entry is true even though the request failed and its warning was logged once:
    // after a success in the same run, the callback keeps reporting true.
    EXPECT_EQ(reports, (std::vector<bool>{true, true}));
    EXPECT_EQ(Logged("Remote Config request failed", LogLevel::Warning), 1);
    EXPECT_EQ(RemoteConfig::GetMaxTargets(), 3);  // the good values stay
    engine.reset();
}

// The callback runs inside Initialize, before any frame. An empty identifier is refused without
// the failure warning, unlike a missing address in the next test.
TEST_F(RemoteConfigTest, EmptyIdentifierCallsBackFalseAtOnceAndSendsNothing) {
    ConfigServer server;
    server.Json(R"({"MaxTargets": 3})");
    StartWith(server.Url());
    Initialize("");
    EXPECT_EQ(reports, std::vector<bool>{false});
    // Gives a request or a second report that was merely postponed the chance to show up before
    // the counts are checked.
    Frames(30);
    EXPECT_EQ(server.Requests(), 0);
    EXPECT_EQ(reports.size(), 1u);
    EXPECT_EQ(Logged("Remote Config request failed", LogLevel::Warning), 0);
    engine.reset();
}

// Without an address there is nothing to ask, so Initialize reports the failure before it returns,
// and here the warning is logged.
TEST_F(RemoteConfigTest, NoAddressAnswersFailedAtOnce) {
    StartWith("");
    Initialize();
    EXPECT_EQ(reports, std::vector<bool>{false});
    EXPECT_EQ(Logged("Remote Config request failed", LogLevel::Warning), 1);
}

// Initialize is not called, so these are the values the getters fall back on by themselves.
TEST_F(RemoteConfigTest, DefaultsWithoutAnAnswer) {
    StartWith("");
    EXPECT_EQ(RemoteConfig::GetMinTargets(), 2);
    EXPECT_EQ(RemoteConfig::GetMaxTargets(), 4);
    EXPECT_EQ(RemoteConfig::GetDoubleHitPoints(), 5);
    EXPECT_EQ(RemoteConfig::GetTripleHitPoints(), 15);
    EXPECT_EQ(RemoteConfig::GetQuatroHitPoints(), 50);
    EXPECT_EQ(RemoteConfig::GetPointsForPerfectPlay(), 10);
    EXPECT_EQ(RemoteConfig::GetPointsForThrowLeft(), 1);
    EXPECT_EQ(RemoteConfig::GetAverageThrowToHit(), 5);
    EXPECT_EQ(RemoteConfig::GetAppleRainApplesCount(), 5);
    EXPECT_EQ(RemoteConfig::GetExplosiveBananasCount(), 6);
    EXPECT_FALSE(RemoteConfig::GetShowMobileDisplay());
    EXPECT_EQ(RemoteConfig::GetCreditsText(), "");
    // The general getters hand back the caller's own default unchanged, even a negative one.
    EXPECT_EQ(RemoteConfig::getInt("Nothing", -9), -9);
    EXPECT_EQ(RemoteConfig::getString("Nothing", "dflt"), "dflt");
}

TEST_F(RemoteConfigTest, RemoteValuesAndTheirLimits) {
    struct Case {
        const char* answer;
        // The getters are static functions without arguments, so a row can name the one it tests
        // with a plain function pointer.
        int (*get)();
        int expected;
        const char* cutKey;  // the key a warning must name, or nullptr for no warning
    };
    // Target counts are raised to at least 1 silently but cut to at most 8 with a warning. The
    // apple and banana counts are cut at 50, so 51 becomes 50 and warns, while 50 itself passes
    // without one. The banana count has no lower limit, since -2 comes through, and
    // QuatroHitPoints takes two thousand million unchanged.
    const std::vector<Case> cases = {
        {R"({"MinTargets": 0})", RemoteConfig::GetMinTargets, 1, nullptr},
        {R"({"MinTargets": -3})", RemoteConfig::GetMinTargets, 1, nullptr},
        {R"({"MaxTargets": -3})", RemoteConfig::GetMaxTargets, 1, nullptr},
        {R"({"MaxTargets": 8})", RemoteConfig::GetMaxTargets, 8, nullptr},
        {R"({"MaxTargets": 2000000000})", RemoteConfig::GetMaxTargets, 8, "MaxTargets"},
        {R"({"MinTargets": 2000000000})", RemoteConfig::GetMinTargets, 8, "MinTargets"},
        {R"({"AppleRainApplesCount": 50})", RemoteConfig::GetAppleRainApplesCount, 50, nullptr},
        {R"({"AppleRainApplesCount": 2000000000})", RemoteConfig::GetAppleRainApplesCount, 50, "AppleRainApplesCount"},
        {R"({"ExplosiveBananasCount": 51})", RemoteConfig::GetExplosiveBananasCount, 50, "ExplosiveBananasCount"},
        {R"({"ExplosiveBananasCount": -2})", RemoteConfig::GetExplosiveBananasCount, -2, nullptr},
        {R"({"QuatroHitPoints": 2000000000})", RemoteConfig::GetQuatroHitPoints, 2000000000, nullptr},
        {R"({"AverageThrowToHit": 9})", RemoteConfig::GetAverageThrowToHit, 9, nullptr},
        // Values of the wrong type, or beyond 32 bits, read as the default.
        {R"({"MaxTargets": "7"})", RemoteConfig::GetMaxTargets, 4, nullptr},
        {R"({"PointsForThrowLeft": 2.5})", RemoteConfig::GetPointsForThrowLeft, 1, nullptr},
        {R"({"MaxTargets": 5000000000})", RemoteConfig::GetMaxTargets, 4, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        reports.clear();
        ConfigServer server;
        server.Json(c.answer);
        StartWith(server.Url());
        Initialize();
        ASSERT_TRUE(WaitForReports(1));
        // The fetch succeeds even when the value in it is unusable; type and range matter only
        // when a getter reads it.
        ASSERT_EQ(reports, std::vector<bool>{true});
        // Cleared after the fetch and before the read, so a warning found below was logged by the
        // getter itself.
        Log::Clear();
        EXPECT_EQ(c.get(), c.expected);
        if (c.cutKey) {
            EXPECT_TRUE(WarningMentions(c.cutKey));
        } else {
            EXPECT_FALSE(WarningMentions("Remote value"));
        }
        engine.reset();
    }
}

TEST_F(RemoteConfigTest, ValuesKeptByOneRunAreServedByTheNextBeforeItsFetchAnswers) {
    {
        ConfigServer server;
        server.Json(R"({"MaxTargets": 6, "Credits": "kept"})");
        StartWith(server.Url());
        Initialize();
        ASSERT_TRUE(WaitForReports(1));
        ASSERT_EQ(reports, std::vector<bool>{true});
        // Ends the first run completely. What the second run knows can then come only from the
        // data directory the two share.
        engine.reset();
    }
    reports.clear();
    ConfigServer server;
    // Holds the answer back, so the reads below happen while the new fetch is still open.
    server.Slow(std::chrono::seconds(10));
    StartWith(server.Url());
    Initialize();
    EXPECT_TRUE(reports.empty());
    // Both kept values are readable straight after Initialize, before a single frame has run.
    EXPECT_EQ(RemoteConfig::GetMaxTargets(), 6);
    EXPECT_EQ(RemoteConfig::GetCreditsText(), "kept");
    EXPECT_EQ(RemoteConfig::Service()->origin(), ConfigOrigin::Cached);
    ASSERT_TRUE(WaitForReports(1, 10));  // the slow fetch fails
    // Kept values do not count as a success of this run: the failed fetch reports false here,
    // whereas a failure after a success in the same run reports true. The values themselves stay
    // in use.
    EXPECT_EQ(reports, std::vector<bool>{false});
    EXPECT_EQ(RemoteConfig::GetMaxTargets(), 6);
    engine.reset();

    // A new answer replaces the kept one.
    reports.clear();
    server.Json(R"({"MaxTargets": 2})");
    StartWith(server.Url());
    Initialize();
    ASSERT_TRUE(WaitForReports(1));
    EXPECT_EQ(RemoteConfig::GetMaxTargets(), 2);
    // The new answer replaces the kept set as a whole and is not merged into it: it has no
    // Credits, so the default returns instead of "kept".
    EXPECT_EQ(RemoteConfig::GetCreditsText(), "");
    engine.reset();
}

}  // namespace
