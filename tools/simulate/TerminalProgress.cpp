/*
 * Draws a progress line over itself on stderr. Update redraws only when the clamped count changes,
 * and Finish, also run by the destructor, wipes the line and switches drawing off for good.
 */
#include "simulate/TerminalProgress.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace Quorvane::Simulate {

namespace {
constexpr int kBarWidth = 30;

// Rounds to whole seconds; minutes are not split into hours, so 125.6 gives 2:06 and 3700 gives
// 61:40.
std::string Clock(double seconds) {
    const int s = static_cast<int>(seconds + 0.5);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%d:%02d", s / 60, s % 60);
    return buf;
}
}  // namespace

// A total of at least 1 keeps the bar's division valid.
TerminalProgress::TerminalProgress(int total, bool wanted) : mTotal(std::max(1, total)), mOn(wanted && isatty(2)) {}

TerminalProgress::~TerminalProgress() { Finish(); }

void TerminalProgress::Update(int done) {
    if (!mOn) return;
    done = std::clamp(done, 0, mTotal);
    if (done == mShown) return;
    mShown = done;
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - mStart).count();
    const int filled = kBarWidth * done / mTotal;
    std::string line = "\r  rounds [" + std::string(static_cast<size_t>(filled), '#') +
                       std::string(static_cast<size_t>(kBarWidth - filled), '.') + "] " + std::to_string(done) + "/" +
                       std::to_string(mTotal) + "  " + Clock(elapsed);
    // Assumes the average pace holds: 20 of 100 rounds in 10 seconds leaves about 0:40.
    if (done > 0 && done < mTotal) line += ", about " + Clock(elapsed / done * (mTotal - done)) + " to go";
    // Erases what a longer previous line left behind.
    line += "\033[K";
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
}

void TerminalProgress::Finish() {
    if (!mOn) return;
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
    mOn = false;
}

}  // namespace Quorvane::Simulate
