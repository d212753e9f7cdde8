#pragma once
// A one-line progress bar on stderr while the rounds are played, drawn only when stderr is a
// terminal (a log file or a pipe gets nothing), and wiped when the run is over.
#include <chrono>

namespace Quorvane::Simulate {

class TerminalProgress {
public:
    TerminalProgress(int total, bool wanted);
    ~TerminalProgress();
    TerminalProgress(const TerminalProgress&) = delete;
    TerminalProgress& operator=(const TerminalProgress&) = delete;

    void Update(int done);
    void Finish();

private:
    int mTotal;
    bool mOn;
    int mShown = -1;
    std::chrono::steady_clock::time_point mStart = std::chrono::steady_clock::now();
};

}  // namespace Quorvane::Simulate
