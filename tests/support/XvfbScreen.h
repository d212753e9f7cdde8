#pragma once
// A virtual X screen of a given size for the length of a test, so that a real window can open on
// a display of known size. Xvfb picks a free display number and writes it to a pipe once it
// takes connections, so nothing waits on the clock. It is told not to reset when its last client
// leaves: a window opened again at that moment, on a busy machine, would find no display.
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace QuorvaneTest {

class XvfbScreen {
public:
    XvfbScreen(int width, int height) {
        int fds[2];
        if (::pipe(fds) != 0) return;
        const std::string fd = std::to_string(fds[1]),
                          screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
        std::vector<std::string> args = {"Xvfb", "-displayfd", fd,    "-screen", "0",
                                         screen, "-nolisten",  "tcp", "-noreset"};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        // Its own messages would only clutter the test's output.
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", 0, 0);
        const bool started = posix_spawnp(&mPid, "Xvfb", &actions, nullptr, argv.data(), environ) == 0;
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        if (!started) {
            mPid = 0;
            ::close(fds[0]);
            return;
        }
        // The number, then a newline, once the server is ready; nothing when it failed and left.
        std::string number;
        char c;
        while (::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        ::close(fds[0]);
        if (!number.empty()) mDisplay = ":" + number;
    }
    ~XvfbScreen() {
        if (mPid <= 0) return;
        ::kill(mPid, SIGTERM);
        int status = 0;
        ::waitpid(mPid, &status, 0);
    }
    XvfbScreen(const XvfbScreen&) = delete;
    XvfbScreen& operator=(const XvfbScreen&) = delete;

    // ":N" while the server runs; none when it could not be started (Xvfb is not installed).
    const std::optional<std::string>& display() const { return mDisplay; }

private:
    pid_t mPid = 0;
    std::optional<std::string> mDisplay;
};

}  // namespace QuorvaneTest
