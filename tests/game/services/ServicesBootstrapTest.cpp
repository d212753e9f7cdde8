// The cloud-services start-up routine of a scene.
#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "platform/base/Log.h"
#include "platform/services/CloudServices.h"

using Quorvane::Engine::CloudServices;
using Quorvane::Engine::Log;
using Quorvane::Engine::LogLevel;

namespace {

class ServicesBootstrapTest : public QuorvaneTest::EngineTest {
protected:
    // Counts warnings whatever their text, so an unexpected one from elsewhere in the engine fails
    // these tests too.
    int Warnings() {
        int n = 0;
        for (const auto& e : Log::Entries()) n += e.level == LogLevel::Warning;
        return n;
    }
};

// The message must be missing after the first frame and present after five more, which shows that
// initialisation neither finishes within the starting frame nor blocks it.
TEST_F(ServicesBootstrapTest, InitialisesTheCoreWithoutHoldingUpTheFrame) {
    Scene(
        "Main",
        R"({"objects": [{"name": "services", "components": [{"type": "ServicesBootstrap", "environment": "staging"}]}]})");
    Start();
    Frames(1);  // started; the core answers in a later frame
    EXPECT_FALSE(Log::Contains("Cloud services initialised (environment \"staging\")"));
    Frames(5);
    EXPECT_TRUE(Log::Contains("Cloud services initialised (environment \"staging\")"));
    EXPECT_EQ(CloudServices::state(), CloudServices::State::Initialized);
    EXPECT_EQ(CloudServices::environmentName(), "staging");
    EXPECT_EQ(Warnings(), 0);
}

// An empty environment name makes the initialisation fail. Exactly one warning over six frames
// shows that the component does not try again each frame, and the logged text must carry the
// reason.
TEST_F(ServicesBootstrapTest, AFailureIsAWarningAndNothingMore) {
    Scene("Main",
          R"({"objects": [{"name": "services", "components": [{"type": "ServicesBootstrap", "environment": ""}]}]})");
    Start();
    Frames(6);
    EXPECT_EQ(Warnings(), 1);
    EXPECT_TRUE(
        Log::Contains("An error occurred during the cloud services' initialisation: the environment name is empty"));
    EXPECT_FALSE(Log::Contains("Cloud services initialised (environment \"\")"));
}

}  // namespace
