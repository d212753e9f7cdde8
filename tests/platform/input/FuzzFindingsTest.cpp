// Inputs the fuzz targets (tests/fuzz/) found to break a reader, kept as regression tests.
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "platform/base/Log.h"
#include "platform/input/ScriptedInput.h"

using namespace Quorvane::Engine;

namespace {

class ScriptFindings : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetConsole(false);
        Log::Clear();
    }
};

// A vertical tab or a form feed survived the trimming but split into no words, and the reader
// then took the first word of none.
TEST_F(ScriptFindings, LinesOfOnlyVerticalTabsOrFormFeedsAreBlank) {
    int errors = -1;
    auto steps = ScriptedInput::Parse("\v\n0.5 press 1 2\n\f \n \v\f\t\n1 release 1 2\n", "ws.txt", &errors);
    EXPECT_EQ(errors, 0);
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[0].line, 2);
    EXPECT_EQ(steps[1].line, 5);
    EXPECT_TRUE(Log::Entries().empty());
}

// Numbers that fit a double but not a float became infinite pixels or an endless hold.
TEST_F(ScriptFindings, CoordinatesAndDurationsBeyondRangeAreReportedAndSkipped) {
    int errors = -1;
    auto steps = ScriptedInput::Parse(
        "0.6 move 6e94 420\n"
        "1 press 1 2e6%\n"
        "1 hold 5 5 1e300\n"
        "1 swipe 0 0 -3e39 1 0.5\n"
        "2 press 999999 -50%\n",
        "big.txt", &errors);
    EXPECT_EQ(errors, 4);
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps[0].line, 5);
    const Vector2 p = steps[0].from.Resolve({1080, 1920});
    EXPECT_FLOAT_EQ(p.x, 999999.f);
    EXPECT_FLOAT_EQ(p.y, -960.f);
    EXPECT_TRUE(
        Log::Contains("big.txt:1: \"6e94\" is not a coordinate (pixels, or a percentage like 50%); line skipped"));
    EXPECT_TRUE(
        Log::Contains("big.txt:2: \"2e6%\" is not a coordinate (pixels, or a percentage like 50%); line skipped"));
    EXPECT_TRUE(
        Log::Contains("big.txt:3: the duration \"1e300\" is not a number of seconds of zero or more; line skipped"));
    EXPECT_TRUE(
        Log::Contains("big.txt:4: \"-3e39\" is not a coordinate (pixels, or a percentage like 50%); line skipped"));
}

}  // namespace
