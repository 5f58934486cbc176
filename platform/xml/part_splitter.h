#pragma once
// One expat run over a document, turning its events into the scanner's
// parts. Internal to platform/xml.

#include <string>
#include <string_view>
#include <vector>

#include "platform/xml/xml_scanner.h"

namespace platform::xml::detail {

struct RunEnd {
    bool wellFormed = false;
    std::string message;  // expat's, "" when well formed
};

// Parses `document` and appends its parts; on a fault, the parts before it
// (and the text in hand) are kept. `utf8`: expat reads the bytes as UTF-8,
// else as ISO-8859-1 so that each byte is its own code point.
RunEnd splitParts(std::string_view document, bool utf8, std::vector<XmlScanner::Part>& parts);

}  // namespace platform::xml::detail
