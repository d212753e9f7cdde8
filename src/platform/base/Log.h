#pragma once
// The game's log: debug, info, warning and error lines to the console, an optional file and an
// in-memory sink that tests read. The console is SDL's log output, so a phone's system log gets
// the lines too; on a desktop and in a browser they keep the form "[info] text", info on stdout
// and the rest on stderr. Debug lines (what libraries mutter, such as ALSA probing for a sound
// card) go to the file and the memory sink only, unless the console is set to show them.
#include <mutex>
#include <string>
#include <vector>

namespace Quorvane::Engine {

enum class LogLevel { Debug, Info, Warning, Error };

struct LogEntry {
    LogLevel level;
    std::string text;
};

class Log {
public:
    static void Debug(const std::string& text);
    static void Info(const std::string& text);
    static void Warning(const std::string& text);
    static void Error(const std::string& text);
    static void Write(LogLevel level, const std::string& text);

    // Where lines go besides the in-memory sink. The console shows lines from Info up when on.
    static void SetConsole(bool on);
    // The console shows lines of this level and above (--quiet: from Warning, so errors always show).
    static void SetConsoleLevel(LogLevel lowest);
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
