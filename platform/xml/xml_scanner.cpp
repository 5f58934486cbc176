/*
 * Loads a document into a flat list of parts and hands them out one at a time through a cursor.
 * loadFromBuffer drops a byte-order mark and leading white space, settles the encoding and repairs
 * bad UTF-8 and stray markup, then split runs expat, starting again at a later record start tag
 * after a fault. The cursor starts at -1, so scan must be called before the accessors see the
 * first part.
 */
#include "platform/xml/xml_scanner.h"

#include <algorithm>
#include <fstream>
#include <system_error>

#include "platform/xml/markup_repair.h"
#include "platform/xml/part_splitter.h"
#include "platform/xml/xml_encoding.h"

namespace platform::xml {

// False only if the size is unreadable or above maxFileSize, or the file won't open; a document
// that fails to parse still loads.
bool XmlScanner::loadFromFile(const std::filesystem::path& path) {
    parts_.clear();
    position_ = -1;
    wellFormed_ = false;
    errorText_.clear();
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec || size > maxFileSize) {
        errorText_ = ec ? ec.message() : "file too large";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        errorText_ = "cannot open file";
        return false;
    }
    std::string bytes(static_cast<std::size_t>(size), '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // gcount keeps only the bytes actually read if the file came up short of its reported size.
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    loadFromBuffer(bytes);
    return true;
}

void XmlScanner::loadFromBuffer(std::string_view document) {
    parts_.clear();
    position_ = -1;
    wellFormed_ = false;
    errorText_.clear();

    const bool bom = document.substr(0, 3) == "\xEF\xBB\xBF";
    if (bom) document.remove_prefix(3);
    // Blank lines typed above the declaration would make expat refuse the
    // whole file; before the root element they carry nothing.
    document.remove_prefix(std::min(document.size(), document.find_first_not_of(" \t\r\n")));
    const bool utf8 = detail::readsAsUtf8(document, bom);
    const std::string repaired = utf8 ? detail::repairUtf8(document) : std::string();
    // Only a UTF-8 document is rewritten; `repaired` owns the bytes the view now points at.
    if (utf8) document = repaired;

    const detail::RepairedMarkup markup = detail::repairMarkup(document, recordElement_);
    split(markup, utf8);
}

void XmlScanner::split(const detail::RepairedMarkup& markup, bool utf8) {
    detail::Document document{utf8, recordElement_};
    const std::string_view text = markup.text;
    const std::vector<std::size_t>& starts = markup.recordStarts;
    std::size_t from = 0;
    std::size_t next = 0;  // the first record start not yet passed
    for (bool first = true;; first = false) {
        const detail::RunEnd end = detail::splitParts(text.substr(from), document, parts_);
        if (first) {
            // Only the first run sets the verdict; an expat message outranks the repair note.
            wellFormed_ = end.message.empty() && !markup.repaired;
            errorText_ = !end.message.empty() ? end.message : markup.repaired ? "markup characters kept as text" : "";
        }
        if (!end.fault || end.fatal || recordElement_.empty()) return;
        // On at the next record after the fault, with a fresh parser: each
        // stretch is read once, and every resumption starts further on.
        const std::size_t faultAt = from + end.faultAt;
        while (next < starts.size() && (starts[next] < faultAt || starts[next] <= from)) ++next;
        // Passes starts before the fault and the run's own start: from 100 with a fault at offset
        // 0 gives faultAt 100, so the next start, say 250, is used.
        if (next == starts.size()) return;
        from = starts[next];
    }
}

bool XmlScanner::scan() {
    // position_ stops at the part count, so scan past the end keeps returning false.
    if (position_ < static_cast<long>(parts_.size())) ++position_;
    return position_ < static_cast<long>(parts_.size());
}

PartType XmlScanner::curPartType() const {
    return position_ >= 0 && position_ < static_cast<long>(parts_.size()) ? parts_[position_].type : ptNone;
}

const std::string& XmlScanner::curName() const {
    static const std::string none;
    // The reference points into parts_ and lasts until the next load clears it.
    return position_ >= 0 && position_ < static_cast<long>(parts_.size()) ? parts_[position_].name : none;
}

const std::string& XmlScanner::curContent() const {
    static const std::string none;
    return position_ >= 0 && position_ < static_cast<long>(parts_.size()) ? parts_[position_].content : none;
}

const std::string* XmlScanner::curAttribute(std::string_view name) const {
    if (position_ < 0 || position_ >= static_cast<long>(parts_.size())) return nullptr;
    // The first attribute of that name wins.
    for (const auto& [nome, valor] : parts_[position_].attributes)
        if (nome == name) return &valor;
    return nullptr;
}

}  // namespace platform::xml
