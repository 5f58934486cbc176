#pragma once
// One expat run over a stretch of a document, read as a document of its
// own, turning its events into the scanner's parts. Internal to
// platform/xml.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/xml/xml_scanner.h"

namespace platform::xml::detail {

// What every run over one document shares.
struct Document {
    // expat reads the bytes as UTF-8, else as ISO-8859-1 so that each byte
    // is its own code point.
    bool utf8 = false;
    // ASCII name of the element holding one record; "" for none.
    std::string_view recordElement;
    // Learned from the document type in the first run: it has parts never
    // read, which may declare the entities it uses.
    bool notStandalone = false;
};

struct RunEnd {
    bool fault = false;       // expat stopped at a fault, at faultAt
    bool fatal = false;       // one after which nothing more may be read: entity-expansion limit, memory
    std::size_t faultAt = 0;  // offset in the stretch
    std::string message;      // of the fault or of an entity kept as text; "" when well formed
};

// Parses `stretch` and appends its parts. On a fault the parts before it
// are kept, except those of a record in progress (from the last start tag
// of the record element not yet followed by an end tag of it), which are
// taken back together with its text in hand.
RunEnd splitParts(std::string_view stretch, Document& document, std::vector<XmlScanner::Part>& parts);

}  // namespace platform::xml::detail
