#pragma once
// Starts the game's executable (QUORVANE_BINARY) in a child process, as a player's shell would,
// and keeps its exit status and what it printed.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>

namespace QuorvaneTest {

struct RunnerResult {
    int status = -1;  // the exit status; -1 when it did not exit by itself
    std::string out, err;
};

// Runs `quorvane ARGS` with `env` in front (assignments and -u NAME, as env(1) takes them), in
// `dir`, where its two streams are written; the caller passes --data-dir, so no run uses the
// home folder.
inline RunnerResult RunQuorvane(const std::filesystem::path& dir, const std::string& env, const std::string& args) {
    const std::string out = (dir / "stdout.txt").string(), err = (dir / "stderr.txt").string();
    const std::string cmd = "cd '" + dir.string() + "' && env " + env + " '" + std::string(QUORVANE_BINARY) + "' " +
                            args + " >'" + out + "' 2>'" + err + "'";
    const int status = std::system(cmd.c_str());
    auto read = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    };
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read(out), read(err)};
}

}  // namespace QuorvaneTest
