#include "platform/xml/xml_scanner.h"

#include <algorithm>
#include <fstream>
#include <system_error>

#include "platform/xml/markup_repair.h"
#include "platform/xml/part_splitter.h"
#include "platform/xml/xml_encoding.h"

namespace platform::xml {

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
    if (utf8) document = repaired;

    const detail::RepairedMarkup markup = detail::repairMarkup(document);
    const detail::RunEnd end = detail::splitParts(markup.text, utf8, parts_);
    wellFormed_ = end.wellFormed && !markup.repaired;
    errorText_ = !end.wellFormed ? end.message : markup.repaired ? "markup characters kept as text" : "";
}

bool XmlScanner::scan() {
    if (position_ < static_cast<long>(parts_.size())) ++position_;
    return position_ < static_cast<long>(parts_.size());
}

PartType XmlScanner::curPartType() const {
    return position_ >= 0 && position_ < static_cast<long>(parts_.size()) ? parts_[position_].type : ptNone;
}

const std::string& XmlScanner::curName() const {
    static const std::string none;
    return position_ >= 0 && position_ < static_cast<long>(parts_.size()) ? parts_[position_].name : none;
}

const std::string& XmlScanner::curContent() const {
    static const std::string none;
    return position_ >= 0 && position_ < static_cast<long>(parts_.size()) ? parts_[position_].content : none;
}

}  // namespace platform::xml
