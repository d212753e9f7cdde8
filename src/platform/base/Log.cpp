#include "platform/base/Log.h"

#include <algorithm>
#include <cstdio>
#include <fstream>

namespace Quorvane::Engine {
namespace {
struct LogState {
    std::mutex mutex;
    std::vector<LogEntry> entries;
    std::ofstream file;
    bool console = true;
    Log::Listener listener = nullptr;
};
LogState& State() {
    static LogState* s = new LogState();  // never destroyed: logging may happen during static teardown
    return *s;
}
constexpr size_t kMaxEntries = 100000;  // the in-memory sink keeps the newest lines only
}  // namespace

const char* LogLevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Info:
            return "info";
        case LogLevel::Warning:
            return "warning";
        case LogLevel::Error:
            return "error";
    }
    return "?";
}

void Log::Info(const std::string& text) { Write(LogLevel::Info, text); }
void Log::Warning(const std::string& text) { Write(LogLevel::Warning, text); }
void Log::Error(const std::string& text) { Write(LogLevel::Error, text); }

void Log::Write(LogLevel level, const std::string& text) {
    Listener listener;
    {
        auto& s = State();
        std::lock_guard lock(s.mutex);
        if (s.entries.size() >= kMaxEntries) s.entries.erase(s.entries.begin(), s.entries.begin() + kMaxEntries / 2);
        s.entries.push_back({level, text});
        if (s.console) {
            std::FILE* out = level == LogLevel::Info ? stdout : stderr;
            std::fprintf(out, "[%s] %s\n", LogLevelName(level), text.c_str());
            std::fflush(out);
        }
        if (s.file.is_open()) {
            s.file << '[' << LogLevelName(level) << "] " << text << '\n';
            s.file.flush();
        }
        listener = s.listener;
    }
    if (listener) listener(level, text);
}

void Log::SetConsole(bool on) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    s.console = on;
}

bool Log::SetFile(const std::string& path) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    if (s.file.is_open()) s.file.close();
    s.file.open(path, std::ios::out | std::ios::trunc);
    return s.file.is_open();
}

void Log::CloseFile() {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    if (s.file.is_open()) s.file.close();
}

std::vector<LogEntry> Log::Entries() {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    return s.entries;
}

std::vector<std::string> Log::Lines() {
    std::vector<std::string> out;
    for (auto& e : Entries()) out.push_back(e.text);
    return out;
}

void Log::Clear() {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    s.entries.clear();
}

bool Log::Contains(const std::string& text) { return Count(text) > 0; }

int Log::Count(const std::string& text) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    return static_cast<int>(
        std::count_if(s.entries.begin(), s.entries.end(), [&](const LogEntry& e) { return e.text == text; }));
}

void Log::SetListener(Listener l) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    s.listener = l;
}

}  // namespace Quorvane::Engine
