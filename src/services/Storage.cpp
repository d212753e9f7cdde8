#include "services/Storage.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "core/Config.h"
#include "core/EngineLife.h"
#include "data/Rank.h"
#include "platform/base/Application.h"
#include "platform/base/Log.h"
#include "platform/json/JsonBinary.h"

namespace Quorvane {

namespace fs = std::filesystem;
using Engine::JsonBinary;
using Engine::JsonNode;
using Engine::Log;

std::unique_ptr<Storage> Storage::_instance;
std::uint64_t Storage::sLife = 0;

namespace {
const char* kRounds = "rounds";
const char* kScore = "score";
const char* kMute = "mute";
const char* kDemo = "demo";

std::string ErrnoText() { return std::strerror(errno); }

// Writes bytes to path and flushes them to the disk. False with the reason on any failure.
bool WriteDurably(const fs::path& path, const std::vector<std::uint8_t>& bytes, std::string& reason) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        reason = "cannot create " + path.string() + ": " + ErrnoText();
        return false;
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            reason = "cannot write " + path.string() + ": " + ErrnoText();
            ::close(fd);
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    if (::fsync(fd) != 0) {
        reason = "cannot flush " + path.string() + ": " + ErrnoText();
        ::close(fd);
        return false;
    }
    if (::close(fd) != 0) {
        reason = "cannot close " + path.string() + ": " + ErrnoText();
        return false;
    }
    return true;
}

// Makes the rename itself durable; a failure here loses nothing, so it is not reported.
void FlushFolder(const fs::path& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

const char* TrueFalse(bool b) { return b ? "True" : "False"; }
}  // namespace

Storage& Storage::Instance() {
    if (!_instance || sLife != EngineLife::Current()) {
        sLife = EngineLife::Current();
        _instance.reset(new Storage());
    }
    return *_instance;
}

Storage::Storage() { Load(); }

std::string Storage::FileName() const {
    return Engine::Application::persistentDataPath() + "/" + Config::StorageFileName;
}

void Storage::Load() {
    const fs::path file = FileName();
    std::error_code ec;
    if (!fs::exists(file, ec)) return;  // first run: an empty store

    std::string reason;
    std::ifstream in(file, std::ios::binary);
    std::string bytes;
    if (in) bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (!in && !in.eof()) {
        reason = "Error deserializing JSON. The file cannot be read: " + ErrnoText();
    } else {
        auto decoded = JsonBinary::Decode(std::string_view(bytes));
        if (!decoded)
            reason = decoded.message;
        else if (!decoded.node.IsObject())
            reason = "Error deserializing JSON. The root node is not an object";
        else
            _data = std::move(decoded.node);
    }
    if (reason.empty()) return;

    Log::Error(reason);
    in.close();
    if (KeepAside(file)) return;
    mSaveAllowed = false;
    Log::Error("The progress file " + file.string() +
               " could not be moved aside; progress is not saved in this run so that it is not overwritten");
}

bool Storage::KeepAside(const fs::path& file) {
    std::error_code ec;
    fs::path aside = file.string() + ".unreadable";
    for (int n = 2; fs::exists(aside, ec) && n < 10000; ++n) aside = file.string() + ".unreadable-" + std::to_string(n);
    if (fs::exists(aside, ec)) return false;
    fs::rename(file, aside, ec);
    if (ec) return false;
    Log::Error("The progress file " + file.string() + " could not be read; it is kept as " + aside.string() +
               " and the game starts with an empty store");
    return true;
}

void Storage::Save() {
    const fs::path file = FileName();
    if (!mSaveAllowed) {
        Log::Error("Progress not saved: " + file.string() + " holds an unreadable store that could not be moved aside");
        return;
    }
    const fs::path temp = TempFileName();
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    if (ec) {
        Log::Error("Progress not saved: cannot create the folder " + file.parent_path().string() + ": " + ec.message());
        return;
    }
    std::string reason;
    if (!WriteDurably(temp, JsonBinary::Encode(_data), reason)) {
        fs::remove(temp, ec);
        Log::Error("Progress not saved to " + file.string() + ": " + reason + "; the previous file is kept");
        return;
    }
    if (beforeReplace && !beforeReplace(temp)) return;
    fs::rename(temp, file, ec);
    if (ec) {
        Log::Error("Progress not saved to " + file.string() + ": cannot replace it with " + temp.string() + ": " +
                   ec.message() + "; the previous file is kept");
        fs::remove(temp, ec);
        return;
    }
    FlushFolder(file.parent_path());
}

void Storage::Reset() {
    _data = JsonNode::Object();
    Save();
}

std::string Storage::Info() const {
    std::string s = "STORAGE *****************************\n";
    s += "\nStored in file: " + FileName() + "\n";
    s += "\nRounds complete: " + std::to_string(RoundsComplete()) + "\n";
    s += "\nScore: " + std::to_string(Score()) + "\n";
    s += std::string("\nMute: ") + TrueFalse(Mute()) + "\n";
    s += "\nRank: " + Rank::My().Name() + "\n";
    s += std::string("\nTraning animation shown: ") + TrueFalse(TrainingShown()) + "\n";
    return s;
}

void Storage::SetInt(const char* key, int value) { _data.Set(key, JsonNode(value)); }
void Storage::SetBool(const char* key, bool value) { _data.Set(key, JsonNode(value)); }

int Storage::RoundsComplete() const {
    const auto& v = _data[kRounds];
    return v == nullptr ? 0 : v.AsInt();
}
void Storage::RoundsComplete(int value) {
    if (value >= 0) SetInt(kRounds, value);
}
void Storage::ResetRoundsComplete() {
    RoundsComplete(0);
    Save();
}
void Storage::IncreaseRoundsComplete() {
    long long next = static_cast<long long>(RoundsComplete()) + 1;
    RoundsComplete(static_cast<int>(std::min<long long>(next, INT_MAX)));
    Save();
}

int Storage::Score() const {
    const auto& v = _data[kScore];
    return v == nullptr ? 0 : v.AsInt();
}
void Storage::Score(int value) {
    if (value >= 0) SetInt(kScore, value);
}
void Storage::AddScore(int s) {
    long long sum = static_cast<long long>(s) + Score();
    Score(static_cast<int>(std::clamp<long long>(sum, INT_MIN, INT_MAX)));
    Save();
}
void Storage::SetScore(int s) {
    Score(s);
    Save();
}
void Storage::ResetScores() {
    Score(0);
    Save();
}

bool Storage::Mute() const {
    const auto& v = _data[kMute];
    return v == nullptr ? false : v.AsBool();
}
void Storage::Mute(bool value) { SetBool(kMute, value); }

bool Storage::TrainingShown() const {
    const auto& v = _data[kDemo];
    return v == nullptr ? false : v.AsBool();
}
void Storage::TrainingShown(bool value) { SetBool(kDemo, value); }
void Storage::SetTrainingShown(bool s) {
    TrainingShown(s);
    Save();
}
void Storage::ResetTrainingShown() {
    TrainingShown(false);
    Save();
}

}  // namespace Quorvane
