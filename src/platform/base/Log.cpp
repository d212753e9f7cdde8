#include "platform/base/Log.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <optional>

#include <SDL2/SDL_log.h>

namespace Quorvane::Engine {
namespace {

// Phones keep SDL's own output, which is their system log; elsewhere the console is a terminal or
// a browser's, and the lines keep the game's form there.
#if defined(__ANDROID__) || defined(__IPHONEOS__)
constexpr bool kOwnConsoleForm = false;
#else
constexpr bool kOwnConsoleForm = true;
#endif

struct LogState {
    std::mutex mutex;
    std::vector<LogEntry> entries;
    std::ofstream file;
    std::optional<LogLevel> console = LogLevel::Info;  // the lowest level shown; none: off
    Log::Listener listener = nullptr;
};
void SDLCALL ConsoleOutput(void*, int category, SDL_LogPriority priority, const char* message);
LogState& State() {
    static LogState* s = [] {
        if (kOwnConsoleForm) SDL_LogSetOutputFunction(&ConsoleOutput, nullptr);
        return new LogState();  // never destroyed: logging may happen during static teardown
    }();
    return *s;
}
constexpr size_t kMaxEntries = 100000;  // the in-memory sink keeps the newest lines only

// Set while a line of ours is on its way through SDL, so the output function can tell it from
// SDL's own.
thread_local bool tOwnLine = false;

SDL_LogPriority PriorityOf(LogLevel level) {
    switch (level) {
        case LogLevel::Debug:
            return SDL_LOG_PRIORITY_DEBUG;
        case LogLevel::Info:
            return SDL_LOG_PRIORITY_INFO;
        case LogLevel::Warning:
            return SDL_LOG_PRIORITY_WARN;
        case LogLevel::Error:
            return SDL_LOG_PRIORITY_ERROR;
    }
    return SDL_LOG_PRIORITY_INFO;
}
LogLevel LevelOf(SDL_LogPriority priority) {
    if (priority <= SDL_LOG_PRIORITY_DEBUG) return LogLevel::Debug;
    if (priority == SDL_LOG_PRIORITY_INFO) return LogLevel::Info;
    if (priority == SDL_LOG_PRIORITY_WARN) return LogLevel::Warning;
    return LogLevel::Error;
}

void Print(LogLevel level, const char* text) {
    std::FILE* out = level <= LogLevel::Info ? stdout : stderr;
    std::fprintf(out, "[%s] %s\n", LogLevelName(level), text);
    std::fflush(out);
}

// Keeps a line in the memory sink and the file; whether the console is to show it.
bool Record(LogLevel level, const std::string& text, Log::Listener& listener) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    if (s.entries.size() >= kMaxEntries) s.entries.erase(s.entries.begin(), s.entries.begin() + kMaxEntries / 2);
    s.entries.push_back({level, text});
    if (s.file.is_open()) {
        s.file << '[' << LogLevelName(level) << "] " << text << '\n';
        s.file.flush();
    }
    listener = s.listener;
    return s.console && level >= *s.console;
}

// SDL's log output on a desktop and in a browser. SDL's own lines (an assertion, a driver's
// complaint) join the log as well, so the file has them too.
void SDLCALL ConsoleOutput(void*, int, SDL_LogPriority priority, const char* message) {
    if (tOwnLine) {
        Print(LevelOf(priority), message);
        return;
    }
    const LogLevel level = LevelOf(priority);
    const std::string text = std::string("SDL: ") + message;
    Log::Listener listener;
    if (Record(level, text, listener)) Print(level, text.c_str());
    if (listener) listener(level, text);
}

}  // namespace

const char* LogLevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Debug:
            return "debug";
        case LogLevel::Info:
            return "info";
        case LogLevel::Warning:
            return "warning";
        case LogLevel::Error:
            return "error";
    }
    return "?";
}

void Log::Debug(const std::string& text) { Write(LogLevel::Debug, text); }
void Log::Info(const std::string& text) { Write(LogLevel::Info, text); }
void Log::Warning(const std::string& text) { Write(LogLevel::Warning, text); }
void Log::Error(const std::string& text) { Write(LogLevel::Error, text); }

void Log::Write(LogLevel level, const std::string& text) {
    Listener listener;
    // Out of the log's lock: SDL's output holds a lock of its own, and SDL's own lines come the
    // other way round, through that lock into the log's.
    if (Record(level, text, listener)) {
        tOwnLine = true;
        SDL_LogMessage(SDL_LOG_CATEGORY_APPLICATION, PriorityOf(level), "%s", text.c_str());
        tOwnLine = false;
    }
    if (listener) listener(level, text);
}

void Log::SetConsole(bool on) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    s.console = on ? std::optional(LogLevel::Info) : std::nullopt;
}

void Log::SetConsoleLevel(LogLevel lowest) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    s.console = lowest;
    // SDL passes the game's lines from info up unless told otherwise.
    if (lowest == LogLevel::Debug) SDL_LogSetPriority(SDL_LOG_CATEGORY_APPLICATION, SDL_LOG_PRIORITY_DEBUG);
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
