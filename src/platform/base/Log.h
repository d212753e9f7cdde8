#pragma once
// The game's log: info, warning and error lines to the console, an optional file and an
// in-memory sink that tests read.
#include <mutex>
#include <string>
#include <vector>

namespace Quorvane::Engine {

enum class LogLevel { Info, Warning, Error };

struct LogEntry {
    LogLevel level;
    std::string text;
};

class Log {
public:
    static void Info(const std::string& text);
    static void Warning(const std::string& text);
    static void Error(const std::string& text);
    static void Write(LogLevel level, const std::string& text);

    // Where lines go besides the in-memory sink.
    static void SetConsole(bool on);
    static bool SetFile(const std::string& path);  // false when the file cannot be opened
    static void CloseFile();

    // In-memory sink, read by tests and the debug overlay.
    static std::vector<LogEntry> Entries();
    static std::vector<std::string> Lines();  // texts only, in order
    static void Clear();
    static bool Contains(const std::string& text);
    static int Count(const std::string& text);

    // Listener called for every line on the thread that logged it (the debug overlay's last message).
    using Listener = void (*)(LogLevel, const std::string&);
    static void SetListener(Listener l);
};

const char* LogLevelName(LogLevel level);

}  // namespace Quorvane::Engine
