#pragma once
// What a report shows of a failure: its concrete class name and its message,
// in the program's 8-bit text (Windows-1252).
//
// Our own Exception classes give className() and message(), already 8-bit.
// Any other std::exception gives its demangled type name and what(): the
// standard library's messages carry system texts and file paths, which are
// UTF-8 here, so they are converted (characters Windows-1252 lacks, and bytes
// that are not UTF-8, become 0xBF). Anything else has no description.

#include <exception>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

struct ExceptionDescription {
    std::string className;
    std::string message;
};

std::optional<ExceptionDescription> describeException(std::exception_ptr failure);

// A text the system gives (a path, strerror, dlerror), UTF-8, in the
// program's 8-bit text: the one place where such texts cross over.
std::string fromSystemText(std::string_view utf8);

}  // namespace platform
