#pragma once
// Hand-typed slips that would stop expat, turned into the text the writer
// meant before expat reads the document. Internal to platform/xml.
//
// - An "&" that does not begin a well-formed reference becomes "&amp;": a
//   bare "&" ("Rock & Roll"), a character reference to no XML character
//   ("&#0;"), and, as long as no document type has come (so nothing can be
//   declared), a reference to any entity but amp, lt, gt, quot and apos
//   ("Viol&atilde;o" reads as typed).
// - A "<" that cannot begin markup (not followed by a name, "/", "!" or
//   "?"), and the "<" of a comment, CDATA section or processing instruction
//   that is never closed, becomes "&lt;". A comment is closed at its first
//   "--", and only if ">" follows; an instruction opens only with a target
//   name followed by a blank or "?>".
// Comments, CDATA sections and processing instructions are copied as they
// stand. Nothing a well-formed document's content says changes (only a
// literal of its document type could). Linear in the input.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace platform::xml::detail {

struct RepairedMarkup {
    std::string text;
    bool repaired = false;  // anything was escaped
    // Offsets in `text` of the start tags of the record element, outside
    // comments, CDATA sections and processing instructions; ascending.
    std::vector<std::size_t> recordStarts;
};

// `recordElement`: ASCII name of the element holding one record; "" for none.
RepairedMarkup repairMarkup(std::string_view document, std::string_view recordElement);

}  // namespace platform::xml::detail
