#pragma once
// Feeds Input: SDL's fingers, mouse and keys from the window's event pump, and the scripted input of
// `--input`; writes what the player does to `--record`. Advances the input state at the start
// of each frame, after the window has pumped its events.
#include <cstdint>
#include <fstream>
#include <map>
#include <string>

#include "platform/scene/Engine.h"

union SDL_Event;

namespace Quorvane::Engine {

class InputSystem : public EngineSystem {
public:
    explicit InputSystem(const EngineOptions& options);
    ~InputSystem() override;

    void BeginFrame() override;
    void Paused(bool paused) override;

    // One SDL event, as the window's pump hands it over (tests call it with made-up events).
    void HandleSdlEvent(const SDL_Event& e);

private:
    void Pointer(int kind, int64_t source, const Vector2& px);
    Vector2 MousePixels(uint32_t windowId, int x, int y) const;
    Vector2 FingerPixels(float x, float y) const;
    void Record(const std::string& line);
    void FlushMoves();

    int mHandler = 0;
    // SDL's fingers (and, on a handheld, the mouse) to the small pointer ids of Input.
    std::map<int64_t, int> mPointers;
    std::ofstream mRecord;
    struct Move {
        double time;
        Vector2 px;
    };
    std::map<int, Move> mPendingMoves;  // recorded drags, one line per pointer and frame
    bool mRecording = false;
};

}  // namespace Quorvane::Engine
