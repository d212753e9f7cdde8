#include "platform/render/RenderScale.h"

#include <algorithm>
#include <cmath>

namespace Quorvane::Engine {

namespace {
constexpr int kLongestWait = 64;  // windows: about a minute at 30 fps
}

float RenderScale::DefaultFor(DeviceType device) { return device == DeviceType::Handheld ? 0.75f : 1.f; }

RenderScale::RenderScale(float highest, bool dynamic, double budgetMs)
    : mHighest(std::clamp(highest, kLowest, 1.f)), mDynamic(dynamic), mBudget(budgetMs) {
    mMostLevel = static_cast<int>(std::ceil((mHighest - kLowest) / kStep - 1e-4f));
}

float RenderScale::value() const { return std::max(kLowest, mHighest - static_cast<float>(mLevel) * kStep); }

void RenderScale::FrameDrawn(double ms) {
    if (!mDynamic) return;
    mSum += ms;
    if (++mFrames < kWindow) return;
    const double mean = mSum / mFrames;
    mSum = 0;
    mFrames = 0;
    if (mSinceRaise >= 0) ++mSinceRaise;

    if (mean > mBudget) {
        mRoomy = 0;
        if (mLevel >= mMostLevel) return;
        // Taken back within a few seconds of going up: that step up did not fit after all.
        if (mSinceRaise >= 0 && mSinceRaise <= kFirstWait) mWait = std::min(kLongestWait, mWait * 2);
        ++mLevel;
        mSinceRaise = -1;
        return;
    }
    if (mLevel == 0) return;
    // The cost of the next step up, if it all grew with the pixels: an overestimate, since the
    // vertices and the interface cost the same at any scale.
    const double now = value(), next = std::min(mHighest, value() + kStep);
    const double expected = mean * (next * next) / (now * now);
    if (expected >= mBudget * kRoom) {
        mRoomy = 0;
        return;
    }
    if (++mRoomy < mWait) return;
    mRoomy = 0;
    --mLevel;
    mSinceRaise = 0;
}

}  // namespace Quorvane::Engine
