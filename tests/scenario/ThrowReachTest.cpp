// The throw goes where the finger says: in the round's world (the "Game" scene's camera and ground,
// a phone's 1080 x 1920 touch screen), a swipe from the charged fruit to a target's point on the
// screen knocks down a target standing in the middle of the play area, for every fruit and at every
// holder height; a swipe a quarter shorter falls short of it.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "data/Fruit.h"
#include "play/HolderManager.h"
#include "throwbench/ThrowRange.h"

using namespace Quorvane;
using Quorvane::Engine::Vector2;
using Quorvane::Engine::Vector3;

namespace {

TEST(ThrowReach, ASwipeEndingOnATargetInTheMiddleKnocksItDown) {
    ThrowRange range;
    ASSERT_TRUE(range.BuildWorld()) << "the Game scene's camera and ground";
    const Vector3 from = HolderManager::kAreaFrom, to = HolderManager::kAreaTo;
    const float middleZ = (from.z + to.z) / 2;
    for (const Fruit& fruit : Fruit::All()) {
        ASSERT_TRUE(range.Use(*fruit.Key()));
        const Vector2 start = range.FruitOnScreen();
        for (float height : {from.y, (from.y + to.y) / 2, to.y}) {
            SCOPED_TRACE(*fruit.Key() + " at holder height " + std::to_string(height));
            const Vector3 spot{0, height, middleZ};
            auto placed = range.PlaceHolder(spot, "can");
            ASSERT_TRUE(placed) << "the holder stands";
            EXPECT_TRUE(range.SwipeKnocksDown(start, placed->onScreen, placed->downed))
                << "swipe from " << start.x << ", " << start.y << " to " << placed->onScreen.x << ", "
                << placed->onScreen.y;
            range.Clear();

            placed = range.PlaceHolder(spot, "can");
            ASSERT_TRUE(placed);
            const Vector2 short_ = start + (placed->onScreen - start) * 0.75f;
            EXPECT_FALSE(range.SwipeKnocksDown(start, short_, placed->downed)) << "a shorter swipe hits as well";
            range.Clear();
        }
    }
}

}  // namespace
