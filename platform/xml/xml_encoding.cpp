#include "platform/xml/xml_encoding.h"

#include <cctype>
#include <cstddef>

#include "platform/core/cp1252.h"
#include "platform/xml/xml_chars.h"

namespace platform::xml::detail {

namespace {

bool equalsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

// The value of the encoding pseudo-attribute of the declaration at the start
// of `doc`; `declared` tells whether there is a declaration at all.
std::string declaredEncoding(std::string_view doc, bool& declared) {
    declared = doc.size() > 5 && doc.substr(0, 5) == "<?xml" && isXmlSpace(doc[5]);
    if (!declared) return {};
    const std::size_t end = doc.find("?>");
    const std::string_view decl = doc.substr(0, end);
    const std::size_t at = decl.find("encoding");
    if (at == std::string_view::npos) return {};
    std::size_t i = at + 8;
    while (i < decl.size() && isXmlSpace(decl[i])) ++i;
    if (i >= decl.size() || decl[i] != '=') return {};
    ++i;
    while (i < decl.size() && isXmlSpace(decl[i])) ++i;
    if (i >= decl.size() || (decl[i] != '"' && decl[i] != '\'')) return {};
    const char quote = decl[i++];
    const std::size_t close = decl.find(quote, i);
    if (close == std::string_view::npos) return {};
    return std::string(decl.substr(i, close - i));
}

// Length of the well-formed UTF-8 sequence at s[i], or 0.
std::size_t utf8SequenceLength(std::string_view s, std::size_t i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) return 1;
    std::size_t n;
    unsigned char low = 0x80, high = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) n = 2;
    else if (b >= 0xE0 && b <= 0xEF) {
        n = 3;
        if (b == 0xE0) low = 0xA0;
        if (b == 0xED) high = 0x9F;  // no surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
        n = 4;
        if (b == 0xF0) low = 0x90;
        if (b == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (i + n > s.size()) return 0;
    for (std::size_t k = 1; k < n; ++k) {
        const auto c = static_cast<unsigned char>(s[i + k]);
        if (c < (k == 1 ? low : 0x80) || c > (k == 1 ? high : 0xBF)) return 0;
    }
    return n;
}

// In raw mode every input byte was read as the code point of the same
// value, so those go back to their byte; anything above 255 can only come
// from a character reference and is mapped like any other Unicode text.
std::string rawFromExpat(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        int length = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : 4;
        if (i + length > utf8.size()) length = static_cast<int>(utf8.size() - i);
        if (length == 1) {
            out += static_cast<char>(b);
        } else if (length == 2 && b <= 0xC3) {
            out += static_cast<char>(((b & 0x1F) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3F));
        } else {
            out += utf8ToCp1252(utf8.substr(i, length));
        }
        i += length;
    }
    return out;
}

}  // namespace

bool readsAsUtf8(std::string_view document, bool bom) {
    bool declared = false;
    const std::string encoding = declaredEncoding(document, declared);
    const bool namesUtf8 = encoding.empty() || equalsNoCase(encoding, "UTF-8");
    return (declared || bom) && namesUtf8;
}

// A document said to be UTF-8 that is not (typically a Windows-1252 letter
// typed into it) would stop expat at the first such byte and lose every
// tuning after it; such bytes become the inverted question mark instead,
// as characters Windows-1252 lacks do.
std::string repairUtf8(std::string_view s) {
    std::string out;
    out.reserve(s.size() + 16);
    std::size_t copied = 0;  // bytes of s already in out
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t n = utf8SequenceLength(s, i);
        if (n > 0) {
            i += n;
            continue;
        }
        out.append(s.substr(copied, i - copied)).append("\xC2\xBF");
        copied = ++i;
    }
    return out.append(s.substr(copied));
}

std::string fromExpat(std::string_view text, bool utf8) { return utf8 ? utf8ToCp1252(text) : rawFromExpat(text); }

}  // namespace platform::xml::detail
