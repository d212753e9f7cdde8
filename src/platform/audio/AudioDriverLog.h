#pragma once
// What the system's sound library says while SDL looks for a device goes to the game's log as
// debug lines, not to the terminal: on a machine without a sound card ALSA alone writes a dozen
// "ALSA lib ..." lines to stderr before SDL reports, in one line of its own, that there is no
// device. The log file keeps them for whoever needs them.
namespace Quorvane::Engine {

class AudioDriverLog {
public:
    // Before SDL's audio starts; later calls change nothing.
    static void Capture();
};

}  // namespace Quorvane::Engine
