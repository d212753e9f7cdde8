#pragma once
// How much of the screen's resolution the 3D scene is drawn at (the interface always gets the
// screen's own). Fixed, or in the dynamic mode lowered while frames take longer to draw than the
// budget and raised again when there is room: one small step at a time, lowering after a second of
// long frames, raising only after several seconds in which the next step up would still fit with
// room to spare. A raise that has to be taken back soon after makes the next one wait twice as
// long, so the picture does not pump between two sizes.
#include "platform/base/Application.h"

namespace Quorvane::Engine {

class RenderScale {
public:
    static constexpr float kLowest = 0.5f;  // the dynamic mode goes no lower
    static constexpr float kStep = 0.05f;
    static constexpr int kWindow = 30;     // frames averaged for each decision: a second at 30 fps
    static constexpr int kFirstWait = 3;   // windows with room before a raise
    static constexpr double kRoom = 0.85;  // a raise must leave this share of the budget unused

    // Phones draw the scene at three quarters of their resolution, desktops at full.
    static float DefaultFor(DeviceType device);

    // `highest` is where it starts and the most the dynamic mode raises it to.
    explicit RenderScale(float highest = 1, bool dynamic = false, double budgetMs = 16);

    float value() const;
    float highest() const { return mHighest; }
    bool dynamic() const { return mDynamic; }
    // A frame drawn at value() took `ms` to draw. In the dynamic mode the next frames may get
    // another value.
    void FrameDrawn(double ms);

private:
    float mHighest;
    bool mDynamic;
    double mBudget;
    int mLevel = 0;  // steps below the highest
    int mMostLevel;  // the level of kLowest
    double mSum = 0;
    int mFrames = 0;
    int mRoomy = 0;  // windows in a row with room for the next step up
    int mWait = kFirstWait;
    int mSinceRaise = -1;  // windows since the last raise; -1 when the last change was no raise
};

}  // namespace Quorvane::Engine
