/*
 * Rewrites a document in one forward pass so that stray "&" and "<" become references expat
 * accepts, noting where record-element start tags land in the output. run copies plain text and
 * hands each "&" to ampersand and each "<" to lessThan, which return the index to go on from.
 * Comments, CDATA sections and processing instructions are copied whole, so nothing inside them is
 * escaped or counted as a record.
 */
#include "platform/xml/markup_repair.h"

#include <cstddef>
#include <cstdint>

#include "platform/xml/xml_chars.h"

namespace platform::xml::detail {

namespace {

constexpr auto npos = std::string_view::npos;

// Bytes from 0x80 on are taken as name characters: a UTF-8 letter and a
// Latin-1 one alike.
bool isNameStart(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' || c >= 0x80;
}
bool isNameChar(unsigned char c) { return isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; }

// XML 1.0's Char production: "&#0;" and "&#xD800;" fail.
bool isXmlChar(std::uint32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

bool isPredefined(std::string_view name) {
    return name == "amp" || name == "lt" || name == "gt" || name == "quot" || name == "apos";
}

// Length of the well-formed reference at doc[at] (an "&"), or 0. Scanning
// stops at the first byte that cannot continue it, so never past the next
// "&".
std::size_t referenceLength(std::string_view doc, std::size_t at, bool declaredEntitiesPossible) {
    std::size_t i = at + 1;
    if (i < doc.size() && doc[i] == '#') {
        // Only a lowercase "x" means hexadecimal; "&#X41;" then has no digits after the "#" and
        // gives 0.
        const bool hex = ++i < doc.size() && doc[i] == 'x';
        if (hex) ++i;
        const std::size_t digitsFrom = i;
        std::uint32_t value = 0;
        for (; i < doc.size(); ++i) {
            const char c = doc[i];
            int digit;
            if (c >= '0' && c <= '9') digit = c - '0';
            else if (hex && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
            else if (hex && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
            else break;
            // Past 0x10FFFF digits are still consumed but no longer added, so the value never
            // overflows and stays out of range.
            if (value <= 0x10FFFF) value = value * (hex ? 16 : 10) + static_cast<std::uint32_t>(digit);
        }
        // For "&#65;" at 0 the ";" is at 4, giving length 5.
        const bool ok = i > digitsFrom && i < doc.size() && doc[i] == ';' && isXmlChar(value);
        return ok ? i + 1 - at : 0;
    }
    if (i >= doc.size() || !isNameStart(static_cast<unsigned char>(doc[i]))) return 0;
    while (i < doc.size() && isNameChar(static_cast<unsigned char>(doc[i]))) ++i;
    if (i >= doc.size() || doc[i] != ';') return 0;
    // Before a document type only the five predefined names pass, so "&atilde;" is escaped; after
    // one, any name may have been declared and passes.
    if (!declaredEntitiesPossible && !isPredefined(doc.substr(at + 1, i - at - 1))) return 0;
    return i + 1 - at;
}

// The next occurrence of a needle at or after `from`, for `from` that never
// decreases: however many openers ask, each byte is searched once.
class ForwardFind {
public:
    ForwardFind(std::string_view doc, std::string_view needle) : doc_(doc), needle_(needle) {}
    std::size_t from(std::size_t at) {
        // A cached miss holds for any later start, and a cached hit at or after `at` is still the
        // first one there, as earlier starts were no larger.
        if (!searched_ || (found_ != npos && found_ < at)) {
            found_ = doc_.find(needle_, at);
            searched_ = true;
        }
        return found_;
    }

private:
    std::string_view doc_;
    std::string_view needle_;
    std::size_t found_ = npos;
    bool searched_ = false;
};

class Repair {
public:
    Repair(std::string_view doc, std::string_view recordElement)
        : doc_(doc), record_(recordElement), dashes_(doc, "--"), cdataEnd_(doc, "]]>"), piEnd_(doc, "?>") {
        out_.reserve(doc.size() + doc.size() / 16);
    }

    RepairedMarkup run() {
        std::size_t i = 0;
        while (i < doc_.size()) {
            std::size_t next = i;
            while (next < doc_.size() && doc_[next] != '&' && doc_[next] != '<') ++next;
            out_.append(doc_.substr(i, next - i));
            if (next == doc_.size()) break;
            i = doc_[next] == '&' ? ampersand(next) : lessThan(next);
        }
        return {std::move(out_), repaired_, std::move(recordStarts_)};
    }

private:
    // Resumes right after the one byte, so "<<a>" escapes the first "<" and keeps the tag.
    std::size_t escape(std::size_t at, std::string_view reference) {
        out_.append(reference);
        repaired_ = true;
        return at + 1;
    }

    bool startsWith(std::size_t at, std::string_view s) const { return doc_.substr(at, s.size()) == s; }

    bool isBlank(std::size_t at) const {
        return at < doc_.size() && isXmlSpace(doc_[at]);
    }

    // With record "row", "<rows>" is no record start: the name must end at the end of the
    // document, a blank, "/" or ">".
    bool isRecordStart(std::size_t at) const {
        if (record_.empty() || !startsWith(at + 1, record_)) return false;
        const std::size_t after = at + 1 + record_.size();
        return after == doc_.size() || isBlank(after) || doc_[after] == '/' || doc_[after] == '>';
    }

    // Copies doc_[at, end) when it closed, else escapes the "<" alone.
    std::size_t copyRegion(std::size_t at, std::size_t end) {
        // Only the "<" is escaped; what followed, record start tags included, is then read as
        // ordinary content.
        if (end == npos) return escape(at, "&lt;");
        out_.append(doc_.substr(at, end - at));
        return end;
    }

    std::size_t ampersand(std::size_t at) {
        const std::size_t length = referenceLength(doc_, at, sawDoctype_);
        if (length == 0) return escape(at, "&amp;");
        out_.append(doc_.substr(at, length));
        return at + length;
    }

    std::size_t lessThan(std::size_t at) {
        const auto c = at + 1 < doc_.size() ? static_cast<unsigned char>(doc_[at + 1]) : 0;
        // Only the "<" is copied, so attribute values still pass through ampersand; the offset
        // recorded is that of this "<" in out_.
        if (isNameStart(c)) {
            if (isRecordStart(at)) recordStarts_.push_back(out_.size());
            out_ += '<';
            return at + 1;
        }
        if (startsWith(at, "<!--")) {
            const std::size_t dashes = dashes_.from(at + 4);
            // In "<!-- a -- b -->" the first "--" is followed by a space, so the comment stays
            // unclosed and its "<" is escaped.
            const bool closed = dashes != npos && dashes + 2 < doc_.size() && doc_[dashes + 2] == '>';
            return copyRegion(at, closed ? dashes + 3 : npos);
        }
        if (startsWith(at, "<![CDATA[")) {
            const std::size_t end = cdataEnd_.from(at + 9);
            return copyRegion(at, end == npos ? npos : end + 3);
        }
        if (c == '?') {
            // Only a target name followed by a blank or "?>" opens an
            // instruction for expat; taking anything else for one would
            // hide the records up to some later "?>".
            std::size_t target = at + 2;
            while (target < doc_.size() && isNameChar(static_cast<unsigned char>(doc_[target]))) ++target;
            // "<?xml version" names a target; "<? x ?>" and "<?1a ?>" do not.
            const bool named = target > at + 2 && isNameStart(static_cast<unsigned char>(doc_[at + 2])) &&
                               (startsWith(target, "?>") || isBlank(target));
            const std::size_t end = named ? piEnd_.from(target) : npos;
            return copyRegion(at, end == npos ? npos : end + 2);
        }
        // Falls through: c is "!", so the "<" is copied and the declaration is scanned as content.
        if (startsWith(at, "<!DOCTYPE")) sawDoctype_ = true;
        // "a < b" and "<3" become "&lt;"; "</" and other "<!" forms are copied.
        if (c != '/' && c != '!') return escape(at, "&lt;");
        out_ += '<';
        return at + 1;
    }

    std::string_view doc_;
    std::string_view record_;
    std::string out_;
    std::vector<std::size_t> recordStarts_;
    ForwardFind dashes_;
    ForwardFind cdataEnd_;
    ForwardFind piEnd_;
    // Once set it stays, so only references after the declaration are widened.
    bool sawDoctype_ = false;
    bool repaired_ = false;
};

}  // namespace

RepairedMarkup repairMarkup(std::string_view document, std::string_view recordElement) {
    return Repair(document, recordElement).run();
}

}  // namespace platform::xml::detail
