#pragma once
// How a document's bytes reach expat and how expat's output comes back as
// Windows-1252. Internal to platform/xml.

#include <string>
#include <string_view>

namespace platform::xml::detail {

// Whether `document` (byte-order mark already removed, `bom` telling whether
// there was one) is read as UTF-8: its XML declaration names UTF-8 (any
// letter case) or no encoding, or there is a byte-order mark and no
// declaration naming another encoding. Otherwise its bytes stand as they are.
bool readsAsUtf8(std::string_view document, bool bom);

// `document` with every byte that is not part of a well-formed UTF-8
// sequence replaced by the inverted question mark (U+00BF).
std::string repairUtf8(std::string_view document);

// expat's UTF-8 output as Windows-1252, characters it lacks becoming 0xBF.
// With `utf8` false the document was read as ISO-8859-1, so every code
// point up to 255 goes back to the byte it came from.
std::string fromExpat(std::string_view text, bool utf8);

}  // namespace platform::xml::detail
