#include "simulate/RoundPool.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <sys/wait.h>

namespace Quorvane::Simulate {

namespace {

struct Worker {
    pid_t pid = -1;
    int fd = -1;
    size_t task = 0;
    std::string answer;
};

bool WriteAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// The worker's side: play the round, write its result, leave without running the parent's exit
// handlers or the engine's teardown (the process goes, and everything with it).
[[noreturn]] void PlayInWorker(const RoundSetup& setup, const RoundTask& task, int fd) {
    RoundResult r;
    r.index = task.index;
    try {
        r = RoundRunner::Run(setup, task);
    } catch (const std::exception& e) {
        r.outcome = RoundResult::Outcome::Broken;
        r.problem = std::string("the round stopped on an exception: ") + e.what();
    } catch (...) {
        r.outcome = RoundResult::Outcome::Broken;
        r.problem = "the round stopped on an unknown exception";
    }
    nlohmann::json j = r.ToJson();
    j["remote"] = r.remote;
    const bool written = WriteAll(fd, j.dump());
    ::close(fd);
    ::_exit(written ? 0 : 3);
}

RoundResult Collect(const RoundTask& task, const std::string& answer, int status) {
    RoundResult r;
    const auto j = nlohmann::json::parse(answer, nullptr, false);
    if (!j.is_discarded() && RoundResult::FromJson(j, r) && r.index == task.index) return r;
    r = RoundResult();
    r.index = task.index;
    r.outcome = RoundResult::Outcome::Broken;
    if (WIFSIGNALED(status))
        r.problem = std::string("the round's process died of signal ") + std::to_string(WTERMSIG(status)) + " (" +
                    strsignal(WTERMSIG(status)) + ")";
    else if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
        r.problem = "the round's process ended with status " + std::to_string(WEXITSTATUS(status));
    else
        r.problem = "the round's process gave no result";
    return r;
}

}  // namespace

std::vector<RoundResult> RoundPool::Run(const RoundSetup& setup, const std::vector<RoundTask>& tasks, int jobs,
                                        const Finished& finished) {
    std::vector<RoundResult> results(tasks.size());
    std::vector<Worker> running;
    size_t next = 0;
    if (jobs < 1) jobs = 1;

    while (next < tasks.size() || !running.empty()) {
        while (static_cast<int>(running.size()) < jobs && next < tasks.size()) {
            int pipeFds[2];
            if (::pipe(pipeFds) != 0) {
                results[next].index = tasks[next].index;
                results[next].problem = std::string("cannot make a pipe: ") + std::strerror(errno);
                if (finished) finished(results[next]);
                ++next;
                continue;
            }
            std::fflush(stdout);
            std::fflush(stderr);
            const pid_t pid = ::fork();
            if (pid == 0) {
                ::close(pipeFds[0]);
                for (const Worker& w : running) ::close(w.fd);
                PlayInWorker(setup, tasks[next], pipeFds[1]);
            }
            ::close(pipeFds[1]);
            if (pid < 0) {
                ::close(pipeFds[0]);
                results[next].index = tasks[next].index;
                results[next].problem = std::string("cannot start a worker process: ") + std::strerror(errno);
                if (finished) finished(results[next]);
                ++next;
                continue;
            }
            running.push_back({pid, pipeFds[0], next, {}});
            ++next;
        }
        if (running.empty()) continue;

        std::vector<pollfd> fds;
        for (const Worker& w : running) fds.push_back({w.fd, POLLIN, 0});
        if (::poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR) continue;
            std::perror("quorvane simulate: poll");
            break;
        }
        for (size_t i = fds.size(); i-- > 0;) {
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            Worker& w = running[i];
            char buffer[8192];
            const ssize_t n = ::read(w.fd, buffer, sizeof buffer);
            if (n > 0) {
                w.answer.append(buffer, static_cast<size_t>(n));
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            // End of the answer: the worker has written everything and is leaving.
            ::close(w.fd);
            int status = 0;
            while (::waitpid(w.pid, &status, 0) < 0 && errno == EINTR) {}
            results[w.task] = Collect(tasks[w.task], w.answer, status);
            if (finished) finished(results[w.task]);
            running.erase(running.begin() + static_cast<long>(i));
        }
    }
    return results;
}

}  // namespace Quorvane::Simulate
