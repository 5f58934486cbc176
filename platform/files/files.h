#pragma once
// Files and the program's own location. Paths are native paths, not text.

#include <filesystem>
#include <string>
#include <vector>

namespace platform::files {

// Full path of the running executable (/proc/self/exe).
std::filesystem::path executablePath();

// The executable's directory as text ending in the path separator, the form
// the program appends file names to.
std::string executableDirectory();

bool fileExists(const std::filesystem::path& path);  // a plain file, not a directory

// Whether this process may write `path` (a file or a folder) now.
bool writable(const std::filesystem::path& path);

// The user's folder for settings: $XDG_CONFIG_HOME when it is an absolute
// path, else $HOME/.config; empty when neither is known.
std::filesystem::path userConfigDirectory();

// Replaces the contents of the file at `path` with `contents`, losing
// nothing on failure where the folder allows it: the new contents go to a
// temporary file beside the file, are synced and renamed over it, so a
// failed write leaves the old file whole. A symbolic link is written
// through to its target (the link stays); the file's permission bits are
// kept. Where no temporary file can be made (a folder we may not write) but
// the file itself is writable, it is rewritten in place, the room for a
// longer file taken first, so that a full disk still leaves the old contents
// whole. Missing folders
// are not created. False when nothing could be written.
bool replaceFileContents(const std::filesystem::path& path, const std::string& contents);

// Names (without directory) of the plain files in `directory` matching
// `pattern` ("*" and "?" wildcards, letter case counts), in the order the
// directory listing gives them; directories and hidden files (names
// beginning with a dot) are left out.
std::vector<std::string> listFiles(const std::filesystem::path& directory, const std::string& pattern);

// For tests: while an object lives, executablePath() answers `path`, so a
// test can give the program a folder of its own.
class ExecutablePathOverride {
public:
    explicit ExecutablePathOverride(std::filesystem::path path);
    ~ExecutablePathOverride();
    ExecutablePathOverride(const ExecutablePathOverride&) = delete;
    ExecutablePathOverride& operator=(const ExecutablePathOverride&) = delete;

private:
    std::filesystem::path previous_;
};

}  // namespace platform::files
