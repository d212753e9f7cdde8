#pragma once
// A developer overlay: one line of text in the top-left corner, cycling every two seconds through
// the smoothed frame time with the frame rate, the screen size in pixels and the last message
// handed to Log. It exists when a scene holds it, when Log first asks for it, or when the remote
// configuration's "ShowMobileDisplay" says so at start-up.
#include <string>

#include "core/Singleton.h"

namespace Quorvane {

class MobileDisplay : public Singleton<MobileDisplay> {
public:
    // Keeps t as the message of the one overlay, making the overlay if there is none yet.
    static void Log(const std::string& t);

    void Update() override;
    void OnGUI() override;

private:
    float deltaTime = 0;  // smoothed unscaled frame time, seconds
    std::string log;      // the last message given to Log
    int mode = 0;         // 0 frame time, 1 screen size, 2 message
    float d = 0;          // unscaled seconds since the overlay started
};

}  // namespace Quorvane
