#include "simulate/RoundPool.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <sys/wait.h>

#include "platform/base/Resources.h"

namespace Quorvane::Simulate {

namespace {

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

// The next line from the pipe, without its end; false at the end of the pipe.
bool ReadLine(int fd, std::string& pending, std::string& line) {
    for (;;) {
        const auto end = pending.find('\n');
        if (end != std::string::npos) {
            line = pending.substr(0, end);
            pending.erase(0, end + 1);
            return true;
        }
        char buffer[4096];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        pending.append(buffer, static_cast<size_t>(n));
    }
}

std::string TaskLine(const RoundTask& t) {
    return nlohmann::json{
               {"round", t.index}, {"engineSeed", t.engineSeed}, {"botSeed", t.botSeed}, {"storedTotal", t.storedTotal}}
               .dump() +
           "\n";
}

bool ReadTask(const std::string& line, RoundTask& t) {
    const auto j = nlohmann::json::parse(line, nullptr, false);
    if (!j.is_object()) return false;
    try {
        t.index = j.at("round").get<int>();
        t.engineSeed = j.at("engineSeed").get<std::uint64_t>();
        t.botSeed = j.at("botSeed").get<std::uint64_t>();
        t.storedTotal = j.at("storedTotal").get<int>();
    } catch (const nlohmann::json::exception&) {
        return false;
    }
    return true;
}

RoundResult Play(const RoundSetup& setup, const RoundTask& task) {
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
    return r;
}

// The worker's side: a round for every task line, a result line for every round, until the parent
// closes the pipe. It leaves without running the parent's exit handlers or the engine's teardown
// (the process goes, and everything with it), and it leaves after a broken round too: what such a
// round left behind might reach the next one.
[[noreturn]] void WorkerMain(const RoundSetup& setup, int in, int out) {
    Engine::Resources::KeepLoaded(true);
    std::string pending, line;
    while (ReadLine(in, pending, line)) {
        RoundTask task;
        RoundResult r;
        if (ReadTask(line, task)) {
            r = Play(setup, task);
        } else {
            r.problem = "the worker was given no task it could read";
        }
        nlohmann::json j = r.ToJson();
        j["remote"] = r.remote;
        if (!WriteAll(out, j.dump() + "\n")) ::_exit(3);
        if (r.outcome == RoundResult::Outcome::Broken) ::_exit(0);
    }
    ::_exit(0);
}

RoundResult Collect(const RoundTask& task, const std::string& answer, std::optional<int> status) {
    RoundResult r;
    const auto j = nlohmann::json::parse(answer, nullptr, false);
    if (!j.is_discarded() && RoundResult::FromJson(j, r) && r.index == task.index) return r;
    r = RoundResult();
    r.index = task.index;
    r.outcome = RoundResult::Outcome::Broken;
    if (status && WIFSIGNALED(*status))
        r.problem = std::string("the round's process died of signal ") + std::to_string(WTERMSIG(*status)) + " (" +
                    strsignal(WTERMSIG(*status)) + ")";
    else if (status && WIFEXITED(*status) && WEXITSTATUS(*status) != 0)
        r.problem = "the round's process ended with status " + std::to_string(WEXITSTATUS(*status));
    else
        r.problem = "the round's process gave no result";
    return r;
}

struct Worker {
    pid_t pid = -1;
    int tasks = -1;    // to the worker, a line a round
    int results = -1;  // from it, a line a round
    std::string pending;
    std::optional<size_t> task;  // the one it plays, in the batch being run
};

}  // namespace

struct RoundPool::Workers {
    RoundSetup setup;
    int jobs = 1;
    int started = 0;
    std::vector<Worker> live;
    struct sigaction pipeBefore {};

    // A new worker, forked from here; the problem when there can be none.
    std::optional<std::string> Start() {
        int toWorker[2], fromWorker[2];
        if (::pipe(toWorker) != 0) return std::string("cannot make a pipe: ") + std::strerror(errno);
        if (::pipe(fromWorker) != 0) {
            const std::string why = std::string("cannot make a pipe: ") + std::strerror(errno);
            ::close(toWorker[0]);
            ::close(toWorker[1]);
            return why;
        }
        std::fflush(stdout);
        std::fflush(stderr);
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(toWorker[1]);
            ::close(fromWorker[0]);
            // The other workers' pipes, so that each sees its own end when the parent closes it.
            for (const Worker& w : live) {
                ::close(w.tasks);
                ::close(w.results);
            }
            WorkerMain(setup, toWorker[0], fromWorker[1]);
        }
        ::close(toWorker[0]);
        ::close(fromWorker[1]);
        if (pid < 0) {
            const std::string why = std::string("cannot start a worker process: ") + std::strerror(errno);
            ::close(toWorker[1]);
            ::close(fromWorker[0]);
            return why;
        }
        ++started;
        live.push_back({pid, toWorker[1], fromWorker[0], {}, std::nullopt});
        return std::nullopt;
    }

    // Closes the worker's pipes and waits for it to go; its exit status.
    static int Retire(Worker& w) {
        ::close(w.tasks);
        ::close(w.results);
        int status = 0;
        while (::waitpid(w.pid, &status, 0) < 0 && errno == EINTR) {}
        return status;
    }
};

RoundPool::RoundPool(const RoundSetup& setup, int jobs) : mWorkers(std::make_unique<Workers>()) {
    mWorkers->setup = setup;
    mWorkers->jobs = jobs < 1 ? 1 : jobs;
    // A worker that has gone shows as a failed write to its pipe, not as the end of this process.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &mWorkers->pipeBefore);
}

RoundPool::~RoundPool() {
    for (Worker& w : mWorkers->live) Workers::Retire(w);
    sigaction(SIGPIPE, &mWorkers->pipeBefore, nullptr);
}

int RoundPool::WorkersStarted() const { return mWorkers->started; }

std::vector<RoundResult> RoundPool::Run(const std::vector<RoundTask>& tasks, const Finished& finished) {
    Workers& p = *mWorkers;
    std::vector<RoundResult> results(tasks.size());
    size_t next = 0, busy = 0;
    auto done = [&](size_t task, RoundResult r) {
        results[task] = std::move(r);
        if (finished) finished(results[task]);
    };
    // A worker that has left (or is leaving): its round, if any, ends with what it said.
    auto retire = [&](size_t i, bool answered) {
        Worker w = std::move(p.live[i]);
        p.live.erase(p.live.begin() + static_cast<long>(i));
        const int status = Workers::Retire(w);
        if (w.task && !answered) {
            --busy;
            done(*w.task, Collect(tasks[*w.task], w.pending, status));
        }
    };

    while (next < tasks.size() || busy > 0) {
        // Every idle worker gets the next round; more workers while there are rounds and room.
        for (size_t i = 0; i < p.live.size() && next < tasks.size(); ++i) {
            Worker& w = p.live[i];
            if (w.task) continue;
            if (!WriteAll(w.tasks, TaskLine(tasks[next]))) {
                retire(i--, true);
                continue;
            }
            w.task = next++;
            ++busy;
        }
        if (next < tasks.size() && static_cast<int>(p.live.size()) < p.jobs) {
            if (auto problem = p.Start()) {
                if (!p.live.empty()) {
                    p.jobs = static_cast<int>(p.live.size());  // the rounds go to those there are
                } else {
                    RoundResult r;
                    r.index = tasks[next].index;
                    r.problem = *problem;
                    done(next++, r);
                }
            }
            continue;
        }
        if (busy == 0) continue;

        std::vector<pollfd> fds;
        for (const Worker& w : p.live) fds.push_back({w.results, POLLIN, 0});
        if (::poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR) continue;
            std::perror("quorvane simulate: poll");
            break;
        }
        for (size_t i = fds.size(); i-- > 0;) {
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            Worker& w = p.live[i];
            char buffer[8192];
            const ssize_t n = ::read(w.results, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                retire(i, false);  // gone without an answer: it died
                continue;
            }
            w.pending.append(buffer, static_cast<size_t>(n));
            const auto end = w.pending.find('\n');
            if (end == std::string::npos || !w.task) continue;
            const size_t task = *w.task;
            RoundResult r = Collect(tasks[task], w.pending.substr(0, end), std::nullopt);
            w.pending.erase(0, end + 1);
            w.task.reset();
            --busy;
            const bool leaving = r.outcome == RoundResult::Outcome::Broken;
            done(task, std::move(r));
            if (leaving) retire(i, true);
        }
    }
    return results;
}

}  // namespace Quorvane::Simulate
