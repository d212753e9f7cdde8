/*
 * Reads, replaces, appends to and sets aside whole files through POSIX calls, reporting failures
 * as text instead of throwing them. Read bounds the size both before and during reading. Write
 * goes through a temporary file in a fixed order: write, flush, close, rename, then flush the
 * folder. Append adds to the file in place. Changes that succeed end with Persist, which starts
 * whatever the platform needs to make them last.
 */
#include "platform/base/DataFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <system_error>

namespace Quorvane::Engine {

namespace fs = std::filesystem;

namespace {

// Has to be called before any other system call, since a later close or unlink may change errno.
std::string ErrnoText() { return std::strerror(errno); }

// Writes all of `bytes`, through interruptions.
bool WriteAll(int fd, std::string_view bytes) {
    std::size_t done = 0;
    // write may take fewer bytes than asked, so the loop goes on from where it stopped. Empty
    // input succeeds without a call.
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool MakeFolder(const fs::path& folder, std::string& reason) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (!ec) return true;
    reason = "cannot create the folder " + folder.string() + ": " + ec.message();
    return false;
}

// Makes a rename lasting; a failure here loses nothing, so it is not reported.
void FlushFolder(const fs::path& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

DataFiles::ReadResult DataFiles::Read(const fs::path& file, std::size_t maxBytes) {
    ReadResult r;
    // Clears whatever was read so far, so an Unreadable result never carries part of a file.
    auto fail = [&](const std::string& why) {
        r.status = Status::Unreadable;
        r.error = file.string() + " " + why;
        r.bytes.clear();
        return r;
    };
    // Non-blocking, so a FIFO put in the file's place is refused rather than waited on.
    int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        // The status still has its default, Missing, so an absent file is told apart from one that
        // cannot be read.
        if (errno == ENOENT) return r;  // Missing
        return fail("cannot be opened: " + ErrnoText());
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        // The text is taken before close, which could overwrite errno.
        std::string why = ErrnoText();
        ::close(fd);
        return fail("cannot be examined: " + why);
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return fail(S_ISDIR(st.st_mode) ? "is a folder, not a file" : "is not a regular file");
    }
    if (static_cast<std::uintmax_t>(st.st_size) > maxBytes) {
        ::close(fd);
        return fail("is larger than " + std::to_string(maxBytes) + " bytes");
    }
    // Sized by the file, one byte over to see it end; grown only if it grows while being read.
    r.bytes.resize(static_cast<std::size_t>(st.st_size) + 1);
    std::size_t done = 0;
    for (;;) {
        // A 100-byte file gets a 101-byte buffer: the first read normally fills 100, the next
        // returns 0 and the loop ends without growing. If the file grew and filled all 101, the
        // buffer doubles to 202, capped at maxBytes + 1. Reaching that cap proves the file too
        // large, so reading stops.
        if (done == r.bytes.size()) {
            if (done > maxBytes) break;
            r.bytes.resize(std::min(maxBytes + 1, done * 2));
        }
        ssize_t n = ::read(fd, r.bytes.data() + done, r.bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            std::string why = ErrnoText();
            ::close(fd);
            return fail("cannot be read: " + why);
        }
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (done > maxBytes) return fail("is larger than " + std::to_string(maxBytes) + " bytes");
    // Drops the spare bytes at the end, leaving exactly what was read.
    r.bytes.resize(done);
    r.status = Status::Read;
    return r;
}

// The temporary is in the same folder as the file, because rename cannot move across file systems:
// "save.dat" goes through "save.dat.new".
fs::path DataFiles::TempFile(const fs::path& file) {
    fs::path temp = file;
    temp += ".new";
    return temp;
}

bool DataFiles::Write(const fs::path& file, std::string_view bytes, std::string& reason,
                      const BeforeReplace& beforeReplace) {
    if (!MakeFolder(file.parent_path(), reason)) return false;
    const fs::path temp = TempFile(file);
    // A leftover of an earlier run, or a link planted there, goes first: the new file is made
    // afresh and never through a link.
    if (::unlink(temp.c_str()) != 0 && errno != ENOENT) {
        reason = "cannot remove the old " + temp.string() + ": " + ErrnoText();
        return false;
    }
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        reason = "cannot create " + temp.string() + ": " + ErrnoText();
        return false;
    }
    auto failWith = [&](const std::string& why) {
        reason = why;
        ::close(fd);
        ::unlink(temp.c_str());
        return false;
    };
    // The message is built before failWith runs, so it has the errno of the failed write and not
    // that of the clean-up.
    if (!WriteAll(fd, bytes)) return failWith("cannot write " + temp.string() + ": " + ErrnoText());
    // The contents must reach the disk before the rename, or a power cut could leave the new name
    // on an incomplete file.
    if (::fsync(fd) != 0) return failWith("cannot flush " + temp.string() + ": " + ErrnoText());
    // Not through failWith, which would close the descriptor a second time.
    if (::close(fd) != 0) {
        reason = "cannot close " + temp.string() + ": " + ErrnoText();
        ::unlink(temp.c_str());
        return false;
    }
    // The old file and the finished temporary both stay; the next Write removes the temporary.
    if (beforeReplace && !beforeReplace(temp)) return true;  // stands for a kill at this moment
    if (::rename(temp.c_str(), file.c_str()) != 0) {
        reason = "cannot replace " + file.string() + " with " + temp.string() + ": " + ErrnoText();
        ::unlink(temp.c_str());
        return false;
    }
    FlushFolder(file.parent_path());
    Persist();
    return true;
}

bool DataFiles::Append(const fs::path& file, std::string_view bytes, std::string& reason) {
    if (!MakeFolder(file.parent_path(), reason)) return false;
    struct stat st {};
    if (::stat(file.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        reason = file.string() + (S_ISDIR(st.st_mode) ? " is a folder, not a file" : " is not a regular file");
        return false;
    }
    // Non-blocking: a FIFO that turns up now, without a reader, is refused instead of holding the game.
    int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
    if (fd < 0) {
        reason = "cannot open " + file.string() + ": " + ErrnoText();
        return false;
    }
    // Checked again on the open descriptor, as the path may have come to name something else since
    // stat.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        reason = file.string() + " is not a regular file";
        return false;
    }
    const bool written = WriteAll(fd, bytes);
    const std::string why = written ? "" : ErrnoText();
    // close stands first so that it runs even after a failed write. If close alone failed, why is
    // empty and the message gives no cause.
    if (::close(fd) != 0 || !written) {
        reason = "cannot write " + file.string() + (why.empty() ? "" : ": " + why);
        return false;
    }
    Persist();
    return true;
}

fs::path DataFiles::KeepAside(const fs::path& file) {
    std::error_code ec;
    fs::path aside = file;
    aside += ".unreadable";
    // symlink_status does not follow links, so a dangling link also counts as a taken name.
    // "save.dat" tries "save.dat.unreadable", then "save.dat.unreadable-2", and so on up to
    // "-9999".
    for (int n = 2; fs::exists(fs::symlink_status(aside, ec)) && n < 10000; ++n) {
        aside = file;
        aside += ".unreadable-" + std::to_string(n);
    }
    // The loop may also have ended by running out of numbers; renaming then would overwrite a file
    // kept earlier.
    if (fs::exists(fs::symlink_status(aside, ec))) return {};
    fs::rename(file, aside, ec);
    if (ec) return {};
    Persist();
    return aside;
}

}  // namespace Quorvane::Engine
