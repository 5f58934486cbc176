/*
 * Describes a captured exception by rethrowing it and catching each kind in turn; other type names
 * are demangled through the C++ ABI.
 */
#include "platform/core/exception_description.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "platform/core/cp1252.h"
#include "platform/core/exceptions.h"

namespace platform {
namespace {

std::string demangled(const std::type_info& type) {
    int status = 0;
    // __cxa_demangle returns a malloc'd buffer, hence std::free as the deleter. On failure the
    // mangled name is kept.
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                std::free);
    return status == 0 && name ? std::string(name.get()) : std::string(type.name());
}

}  // namespace

std::optional<ExceptionDescription> describeException(std::exception_ptr failure) {
    if (!failure) return std::nullopt;
    try {
        std::rethrow_exception(failure);
    } catch (const Exception& e) {
        return ExceptionDescription{e.className(), e.message()};
    } catch (const std::exception& e) {
        return ExceptionDescription{demangled(typeid(e)), fromSystemText(e.what())};
    } catch (...) {
        return std::nullopt;
    }
}

std::string fromSystemText(std::string_view utf8) { return utf8ToCp1252(utf8); }

}  // namespace platform
