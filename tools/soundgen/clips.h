#pragma once
// The clip catalogue of the Quorvane sound set. Each clip is a function of nothing but fixed
// seeds, so running the generator twice writes identical files.
#include <functional>
#include <string>
#include <vector>

#include "dsp.h"

namespace soundgen {

struct ClipDef {
    std::string name;                // file name without its ending, also the sound key
    std::string what;                // one line for the listing and docs/sounds.md
    bool loop;                       // true for the seamless background loop
    std::function<Buffer()> render;  // returns the finished clip (levels and fades applied)
};

// Peak levels of the mix (dBFS).
inline constexpr double kSfxPeakDb = -3.0;
inline constexpr double kLoopPeakDb = -10.0;

// sfx.cpp
Buffer renderThrow(int variant);  // 1..4
Buffer renderCoins();
Buffer renderMagic();
Buffer renderThunder();
Buffer renderExplosion();
// jingles.cpp
Buffer renderYeah();
Buffer renderFail();
Buffer renderSuccess();
Buffer renderPerfect();
// loop.cpp
Buffer renderSoundLoop();

std::vector<ClipDef> allClips();

}  // namespace soundgen
