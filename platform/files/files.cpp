#include "platform/files/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <system_error>

namespace platform::files {
namespace {

std::filesystem::path& overridePath() {
    static std::filesystem::path path;  // empty: no override
    return path;
}

struct DirCloser {
    void operator()(DIR* d) const { closedir(d); }
};

// A file descriptor closed on every path out.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() { close(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    bool close() {
        if (fd_ < 0) return true;
        const bool ok = ::close(fd_) == 0;
        fd_ = -1;
        return ok;
    }

private:
    int fd_;
};

bool writeAll(int fd, const std::string& data) {
    for (std::size_t done = 0; done < data.size();) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Follows a chain of symbolic links to the file they name (which may not
// exist yet); gives up, keeping the path reached, after 40 links.
std::filesystem::path linkTarget(std::filesystem::path path) {
    std::error_code ec;
    for (int i = 0; i < 40 && std::filesystem::is_symlink(path, ec); ++i) {
        const std::filesystem::path next = std::filesystem::read_symlink(path, ec);
        if (ec) break;
        path = next.is_absolute() ? next : path.parent_path() / next;
    }
    return path;
}

bool replaceThroughTemporary(const std::filesystem::path& target, const std::string& contents, bool& noTemporary) {
    const std::filesystem::path temporary = target.string() + ".new-" + std::to_string(getpid());
    Descriptor fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (fd.get() < 0) {
        noTemporary = errno == EACCES || errno == EPERM;  // the folder's permissions, not a full disk
        return false;
    }
    struct stat old {};
    bool ok = true;
    if (::stat(target.c_str(), &old) == 0) ok = ::fchmod(fd.get(), old.st_mode & 07777) == 0;
    ok = ok && writeAll(fd.get(), contents) && ::fsync(fd.get()) == 0;
    ok = fd.close() && ok;
    ok = ok && std::rename(temporary.c_str(), target.c_str()) == 0;
    if (!ok) ::unlink(temporary.c_str());
    return ok;
}

bool writeAllAt(int fd, const char* data, std::size_t size, off_t offset) {
    for (std::size_t done = 0; done < size;) {
        const ssize_t n = ::pwrite(fd, data + done, size - done, offset + static_cast<off_t>(done));
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool readAllAt(int fd, std::string& out, std::size_t size) {
    out.assign(size, '\0');
    for (std::size_t done = 0; done < size;) {
        const ssize_t n = ::pread(fd, out.data() + done, size - done, static_cast<off_t>(done));
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Without a temporary file the old contents can only be overwritten, so the
// room for a longer file is taken first, beyond the old end: a full disk or
// a file size limit refuses it before a byte of the old contents changes.
bool rewriteInPlace(const std::filesystem::path& target, const std::string& contents) {
    Descriptor fd(::open(target.c_str(), O_RDWR | O_CLOEXEC));
    if (fd.get() < 0) return false;
    struct stat st {};
    std::string old;
    if (::fstat(fd.get(), &st) != 0 || !readAllAt(fd.get(), old, static_cast<std::size_t>(st.st_size))) return false;
    const std::size_t kept = std::min(old.size(), contents.size());
    if (contents.size() > old.size() &&
        (!writeAllAt(fd.get(), contents.data() + kept, contents.size() - kept, st.st_size) ||
         ::fsync(fd.get()) != 0)) {
        [[maybe_unused]] int ignored = ::ftruncate(fd.get(), st.st_size);
        return false;
    }
    if (!writeAllAt(fd.get(), contents.data(), kept, 0)) {
        // Put back what was overwritten, as far as the device lets us.
        writeAllAt(fd.get(), old.data(), old.size(), 0);
        [[maybe_unused]] int ignored = ::ftruncate(fd.get(), st.st_size);
        return false;
    }
    bool ok = ::ftruncate(fd.get(), static_cast<off_t>(contents.size())) == 0;
    ok = ok && ::fsync(fd.get()) == 0;
    return fd.close() && ok;
}

}  // namespace

std::filesystem::path executablePath() {
    if (!overridePath().empty()) return overridePath();
    std::error_code ec;
    auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : p;
}

std::string executableDirectory() {
    std::string dir = executablePath().parent_path().string();
    if (dir.empty() || dir.back() != '/') dir += '/';
    return dir;
}

bool fileExists(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

bool writable(const std::filesystem::path& path) { return ::access(path.c_str(), W_OK) == 0; }

std::filesystem::path userConfigDirectory() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && *config == '/') return config;
    const char* home = std::getenv("HOME");
    if (home && *home) return std::filesystem::path(home) / ".config";
    return {};
}

bool replaceFileContents(const std::filesystem::path& path, const std::string& contents) {
    const std::filesystem::path target = linkTarget(path);
    bool noTemporary = false;
    if (replaceThroughTemporary(target, contents, noTemporary)) return true;
    // Only when the folder refused the temporary file: anything else that
    // failed on the way must leave the old file as it was.
    return noTemporary && fileExists(target) && rewriteInPlace(target, contents);
}

std::vector<std::string> listFiles(const std::filesystem::path& directory, const std::string& pattern) {
    std::vector<std::string> names;
    // readdir keeps the file system's own order; std::filesystem gives no
    // such promise either, but dirent says exactly what it does.
    std::unique_ptr<DIR, DirCloser> dir(opendir(directory.c_str()));
    if (!dir) return names;
    while (const dirent* entry = readdir(dir.get())) {
        const std::string name = entry->d_name;
        if (name.empty() || name[0] == '.') continue;
        if (fnmatch(pattern.c_str(), name.c_str(), FNM_PERIOD) != 0) continue;
        if (!fileExists(directory / name)) continue;
        names.push_back(name);
    }
    return names;
}

ExecutablePathOverride::ExecutablePathOverride(std::filesystem::path path)
    : previous_(overridePath()) {
    overridePath() = std::move(path);
}

ExecutablePathOverride::~ExecutablePathOverride() { overridePath() = previous_; }

}  // namespace platform::files
